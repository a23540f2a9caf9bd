#include "cli/folder_export.h"

#include "cli/sound_export.h"
#include "file_names/file_names.h"
#include "playback/export_format.h"

#include <QFileInfo>

#include <filesystem>

namespace cli {

namespace {

// A file name from a game's resource name that stays inside the folder it is written to.
QString safeFileStem(const QString &name, const QString &fallback) {
    QString stem = name;
    for (QChar &c : stem)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    // A leading ':' would make Qt take the name for an absolute resource path.
    if (stem.startsWith(u'.') || stem.startsWith(u':')) stem[0] = u'_';
    if (stem.trimmed().isEmpty()) stem = fallback;
    return stem;
}

} // namespace

void FolderExportOptions::addTo(CommandParser &parser) const {
    parser.addOption(_all);
    parser.addOption(_formatOption);
}

base::Status FolderExportOptions::read(const CommandParser &parser, const QString &hint) {
    if (!parser.isSet(_all)) return parser.usage(hint);
    _dir = parser.value(_all);
    if (parser.isSet(_formatOption)) {
        const std::optional<ExportFormat> chosen =
            playback::exportFormatForPath(file_names::toBytes("x." + parser.value(_formatOption)));
        if (!chosen) return parser.usage("unknown --format '" + parser.value(_formatOption) + "'");
        _format = *chosen;
    }
    return {};
}

FolderExport::FolderExport(const FolderExportOptions &options, const QString &what, size_t count)
    : _dir(options.dir()), _format(options.format()), _count(count),
      _progress("Exporting " + QFileInfo(what).fileName()) {}

base::Status FolderExport::begin() const {
    std::error_code made;
    std::filesystem::create_directories(bytesOf(_dir.path()), made);
    if (made) return failureAbout(_dir.path(), "cannot make the folder: " + textOf(made.message()));
    return {};
}

void FolderExport::write(const QString &name, const QString &fallback, const QString &suffix,
                         const QString &label, ACMRenderer::Made renderer) {
    QString stem = safeFileStem(name, fallback);
    // Two sounds may carry one name; the later ones add their suffix.
    while (_used.count(stem.toLower())) stem += "-" + suffix;
    _used.insert(stem.toLower());
    const QString output = _dir.filePath(stem + "." + playback::exportFormatSuffix(_format));
    _progress.setLabel(QString("Exporting %1 (%2/%3)").arg(stem).arg(_done + 1).arg(_count));

    std::optional<QString> failure;
    if (!renderer) {
        failure = textOf(renderer.failure().reason);
    } else {
        const base::Status exported = exportSound(*renderer, output, _format, nullptr);
        // A sound that stops decoding early says more than the export's own sentence.
        if (!exported && exported.failure().cause)
            failure = textOf(exported.failure().cause->reason) + "; nothing was written";
        else if (!exported)
            failure = textOf(exported.failure().reason);
    }
    if (failure) {
        ++_failures;
        printError(label + ": " + *failure);
    }
    ++_done;
    _progress.update(static_cast<double>(_done) / static_cast<double>(_count));
}

int FolderExport::finish() {
    _progress.finish();
    return _failures ? ExitInputFailed : ExitSuccess;
}

} // namespace cli
