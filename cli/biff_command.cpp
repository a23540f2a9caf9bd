#include "browse/size_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/playback_input.h"
#include "cli/progress_bar.h"
#include "cli/sound_export.h"
#include "inputs/archive_catalog.h"
#include "playback/renderer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <set>

namespace cli {

namespace {

using inputs::ArchiveCatalog;

QJsonValue optionalJson(const std::optional<std::string> &text) {
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

// The catalog of the archive, with every name and text loaded.
base::Result<std::unique_ptr<ArchiveCatalog>> loadedCatalog(const QString &path) {
    ArchiveCatalog::Opened catalog = ArchiveCatalog::open(bytesOf(path));
    if (!catalog) return catalog.failure();
    catalog->load();
    return catalog;
}

// Table cells are one line each.
QString cellText(const std::optional<std::string> &text) {
    if (!text) return {};
    return QString::fromStdString(*text).simplified();
}

// The rows the catalog shows: position (from 1), file index, size, bytes, name and text.
QString tableText(const ArchiveCatalog &catalog) {
    struct Line {
        QString position, index, size, bytes, name, text;
    };
    std::vector<Line> lines{{"#", "Index", "Size", "Bytes", "Name", "Text"}};
    for (size_t row = 0; row < catalog.rowCount(); ++row) {
        const size_t i = catalog.entryOfRow(row);
        const ArchiveCatalog::Entry entry = catalog.entry(i);
        lines.push_back({QString::number(i + 1), QString::number(entry.fileIndex()),
                         QString::fromStdString(browse::sizeText(entry.length)),
                         QString::number(entry.length), cellText(catalog.name(i)),
                         cellText(catalog.text(i))});
    }
    qsizetype w[5] = {};
    for (const Line &l : lines) {
        w[0] = std::max(w[0], l.position.size());
        w[1] = std::max(w[1], l.index.size());
        w[2] = std::max(w[2], l.size.size());
        w[3] = std::max(w[3], l.bytes.size());
        w[4] = std::max(w[4], l.name.size());
    }
    QString text;
    for (const Line &l : lines) {
        QString line = l.position.rightJustified(w[0]) + "  " + l.index.rightJustified(w[1]) +
                       "  " + l.size.rightJustified(w[2]) + "  " + l.bytes.rightJustified(w[3]) +
                       "  " + l.name.leftJustified(w[4]) + "  " + l.text;
        while (line.endsWith(u' ')) line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QJsonObject listJson(const QString &path, const ArchiveCatalog &catalog) {
    QJsonArray entries;
    for (size_t row = 0; row < catalog.rowCount(); ++row) {
        const size_t i = catalog.entryOfRow(row);
        const ArchiveCatalog::Entry entry = catalog.entry(i);
        entries.append(QJsonObject{{"position", static_cast<qint64>(i + 1)},
                                   {"index", static_cast<qint64>(entry.fileIndex())},
                                   {"locator", static_cast<qint64>(entry.locator)},
                                   {"offset", static_cast<qint64>(entry.offset)},
                                   {"length", static_cast<qint64>(entry.length)},
                                   {"size", QString::fromStdString(browse::sizeText(entry.length))},
                                   {"name", optionalJson(catalog.name(i))},
                                   {"text", optionalJson(catalog.text(i))}});
    }
    return QJsonObject{{"archive", path}, {"entries", entries}};
}

Parsed parseList(const QStringList &arguments) {
    CommandParser parser({"biff", "list"},
                         "List the sound entries of a game archive with the archive browser's "
                         "columns (position, file index, size, name and subtitle text) and each "
                         "entry's size in bytes.");
    const QCommandLineOption json("json", "Print one JSON document.");
    const QCommandLineOption search(
        "search", "Only the entries whose name or text contains TEXT (ignoring case and accents).",
        "TEXT");
    parser.addOption(json);
    parser.addOption(search);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("biff list takes one ARCHIVE");

    return Action([path = rest.front(), text = parser.value(search),
                   asJson = parser.isSet(json)]() -> base::Result<int> {
        base::Result<std::unique_ptr<ArchiveCatalog>> catalog = loadedCatalog(path);
        if (!catalog) return catalog.failure();
        catalog->setSearchText(bytesOf(text));
        if (asJson)
            printOut(QString::fromUtf8(QJsonDocument(listJson(path, *catalog)).toJson()));
        else
            printOut(tableText(*catalog));
        return ExitSuccess;
    });
}

// A file name from a game's resource name that stays inside the folder it is written to.
QString safeFileStem(const std::optional<std::string> &name, uint32_t index) {
    QString stem = name ? QString::fromStdString(*name) : QString();
    for (QChar &c : stem)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    // A leading ':' would make Qt take the name for an absolute resource path.
    if (stem.startsWith(u'.') || stem.startsWith(u':')) stem[0] = u'_';
    if (stem.trimmed().isEmpty()) stem = QString::number(index);
    return stem;
}

Parsed parseBiffExport(const QStringList &arguments) {
    CommandParser parser({"biff", "export"},
                         "Export every sound entry of a game archive into a folder, each as "
                         "NAME.aiff (the file index when it has no name).");
    const QCommandLineOption all("all", "The folder to write into (made when missing).", "DIR");
    const QCommandLineOption format("format", "aiff (the default), wav, flac or acm.", "FORMAT");
    parser.addOption(all);
    parser.addOption(format);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("biff export takes one ARCHIVE");
    if (!parser.isSet(all))
        return parser.usage("biff export needs --all DIR; for one sound use "
                            "'skaldwick-cli export ARCHIVE OUTPUT --entry N'");
    ExportFormat exportFormat = ExportFormat::AIFF;
    if (parser.isSet(format)) {
        std::optional<ExportFormat> chosen =
            exportFormatForPath("x." + parser.value(format).toLower());
        if (!chosen) return parser.usage("unknown --format '" + parser.value(format) + "'");
        exportFormat = *chosen;
    }

    return Action([path = rest.front(), dir = QDir(parser.value(all)),
                   exportFormat]() -> base::Result<int> {
        base::Result<std::unique_ptr<ArchiveCatalog>> opened = loadedCatalog(path);
        if (!opened) return opened.failure();
        const ArchiveCatalog &catalog = *opened;
        std::error_code made;
        std::filesystem::create_directories(bytesOf(dir.path()), made);
        if (made)
            return failureAbout(dir.path(), "cannot make the folder: " + textOf(made.message()));

        ProgressBar progress("Exporting " + QFileInfo(path).fileName());
        std::set<QString> used;
        int failures = 0;
        for (size_t i = 0; i < catalog.size(); ++i) {
            const uint32_t index = catalog.entry(i).fileIndex();
            const std::optional<std::string> name = catalog.name(i);
            QString stem = safeFileStem(name, index);
            // Two entries may carry one name; the later ones add their file index.
            while (used.count(stem.toLower())) stem += QString("-%1").arg(index);
            used.insert(stem.toLower());
            const QString output = dir.filePath(stem + "." + exportFormatSuffix(exportFormat));
            progress.setLabel(
                QString("Exporting %1 (%2/%3)").arg(stem).arg(i + 1).arg(catalog.size()));

            std::optional<QString> failure;
            if (ACMRenderer::Made renderer = ACMRenderer::initWithData(catalog.bytes(i));
                !renderer) {
                failure = textOf(renderer.failure().reason);
            } else {
                const base::Status exported = exportSound(*renderer, output, exportFormat, nullptr);
                // A sound that stops decoding early says more than the export's own sentence.
                if (!exported && exported.failure().cause)
                    failure = textOf(exported.failure().cause->reason) + "; nothing was written";
                else if (!exported)
                    failure = textOf(exported.failure().reason);
            }
            if (failure) {
                ++failures;
                printError(entryLabel(path, i + 1, index, name) + ": " + *failure);
            }
            progress.update(static_cast<double>(i + 1) / static_cast<double>(catalog.size()));
        }
        progress.finish();
        return failures ? ExitInputFailed : ExitSuccess;
    });
}

} // namespace

Parsed parseBiff(const QStringList &arguments) {
    const QString sub = arguments.value(2);
    if (sub == "list") return parseList(arguments);
    if (sub == "export") return parseBiffExport(arguments);
    if (sub == "-h" || sub == "--help") {
        printOut("Usage: skaldwick-cli biff list ARCHIVE [--search TEXT] [--json]\n"
                 "       skaldwick-cli biff export ARCHIVE --all DIR [--format FORMAT]\n");
        return done();
    }
    return usageError((sub.isEmpty() ? QString("biff needs list or export")
                                     : "unknown biff command '" + sub + "'") +
                      "\nTry 'skaldwick-cli biff --help'.");
}

} // namespace cli
