/*
 * Writes a run of sounds into one folder and carries on past those that fail. The options are
 * registered with the parser, read back once it has parsed, and handed to FolderExport. Its
 * begin() has to succeed before the first write(), which is called once per sound, and finish()
 * comes last. The calls share the name generator and the counts of sounds done and failed, which
 * drive the progress bar and the exit status.
 */
#include "cli/folder_export.h"

#include "cli/sound_export.h"
#include "file_names/file_names.h"
#include "playback/export_format.h"

#include <QFileInfo>

#include <filesystem>

namespace cli {

void FolderExportOptions::addTo(CommandParser &parser) const {
    parser.addOption(_all);
    parser.addOption(_formatOption);
}

base::Status FolderExportOptions::read(const CommandParser &parser, const QString &hint) {
    if (!parser.isSet(_all)) return parser.usage(hint);
    _dir = parser.value(_all);
    if (parser.isSet(_formatOption)) {
        // The format lookup takes a path, so the option's value is made into one: `--format wav`
        // is looked up as "x.wav". The accepted words are therefore the extensions `export`
        // accepts.
        const std::optional<ExportFormat> chosen =
            playback::exportFormatForPath(file_names::toBytes("x." + parser.value(_formatOption)));
        if (!chosen) return parser.usage("unknown --format '" + parser.value(_formatOption) + "'");
        _format = *chosen;
    }
    return {};
}

FolderExport::FolderExport(const FolderExportOptions &options, const QString &what, size_t count)
    : _dir(options.dir()), _format(options.format()), _count(count), _names(_format),
      _progress("Exporting " + QFileInfo(what).fileName()) {}

base::Status FolderExport::begin() const {
    std::error_code made;
    std::filesystem::create_directories(bytesOf(_dir.path()), made);
    if (made) return failureAbout(_dir.path(), "cannot make the folder: " + textOf(made.message()));
    return {};
}

void FolderExport::write(const QString &name, const QString &fallback, const QString &label,
                         ACMRenderer::Made renderer) {
    // The name is taken even when the renderer holds a failure, so a sound that cannot be opened
    // still uses up its turn in _names.
    const QString file = textOf(_names.next(bytesOf(name), bytesOf(fallback)));
    const QString output = _dir.filePath(file);
    _progress.setLabel(QString("Exporting %1 (%2/%3)")
                           .arg(QFileInfo(file).completeBaseName())
                           .arg(_done + 1)
                           .arg(_count));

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
    // A failure is printed and counted, not returned, so the caller's loop goes on to the next
    // sound.
    if (failure) {
        ++_failures;
        printError(label + ": " + *failure);
    }
    // Failed sounds count as done too. After the third of four sounds the bar stands at 3 / 4 =
    // 0.75, whether or not all three were written.
    ++_done;
    _progress.update(static_cast<double>(_done) / static_cast<double>(_count));
}

int FolderExport::finish() {
    _progress.finish();
    return _failures ? ExitInputFailed : ExitSuccess;
}

} // namespace cli
