/*
 * Implements the biff command, which lists an archive's sound entries or exports them all into a
 * folder. runBiff picks the subcommand and hands on the whole argument list; the subcommand then
 * parses it, checks its options and opens an ArchiveTable. The listing filters positions first and
 * renders their rows as an aligned table or as JSON. The export visits the positions in order,
 * derives a unique file name for each, and carries on past sounds that fail, which show up in the
 * exit code.
 */
#include "browse/size_text.h"
#include "cli/archive_table.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/sound_export.h"
#include "file_names/file_names.h"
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

// JSON null marks a missing string, so a reader can tell it from an empty one.
QJsonValue optionalJson(const std::optional<std::string> &text) {
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

// Table cells are one line each.
QString cellText(const std::optional<std::string> &text) {
    // A missing text becomes an empty cell; simplified() turns line breaks and runs of blanks into
    // single spaces.
    if (!text) return {};
    return QString::fromStdString(*text).simplified();
}

// Builds all cells as text first, because a column's width is known only after its longest cell
// has been seen.
QString tableText(const ArchiveTable &table, const std::vector<size_t> &positions) {
    struct Line {
        QString position, index, size, bytes, name, text;
    };
    // The headings are an ordinary line, so they count towards the widths too.
    std::vector<Line> lines{{"#", "Index", "Size", "Bytes", "Name", "Text"}};
    for (size_t position : positions) {
        const ArchiveRow row = table.row(position);
        lines.push_back({QString::number(row.position), QString::number(row.index),
                         QString::fromStdString(browse::sizeText(row.length)),
                         QString::number(row.length), cellText(row.name), cellText(row.text)});
    }
    // Five widths for six columns: the text comes last and needs no padding.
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
        // Numbers align right and names left. An empty last cell would leave the padding before it
        // at the line's end, so trailing blanks are chopped off.
        QString line = l.position.rightJustified(w[0]) + "  " + l.index.rightJustified(w[1]) +
                       "  " + l.size.rightJustified(w[2]) + "  " + l.bytes.rightJustified(w[3]) +
                       "  " + l.name.leftJustified(w[4]) + "  " + l.text;
        while (line.endsWith(u' ')) line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QJsonObject listJson(const ArchiveTable &table, const std::vector<size_t> &positions) {
    QJsonArray entries;
    for (size_t position : positions) {
        const ArchiveRow row = table.row(position);
        // qint64 holds the full uint32_t range, so 4294967295 stays positive.
        entries.append(QJsonObject{{"position", static_cast<qint64>(row.position)},
                                   {"index", static_cast<qint64>(row.index)},
                                   {"locator", static_cast<qint64>(row.locator)},
                                   {"offset", static_cast<qint64>(row.offset)},
                                   {"length", static_cast<qint64>(row.length)},
                                   {"size", QString::fromStdString(browse::sizeText(row.length))},
                                   {"name", optionalJson(row.name)},
                                   {"text", optionalJson(row.text)}});
    }
    return QJsonObject{{"archive", table.path()}, {"entries", entries}};
}

int runList(const QStringList &arguments) {
    CommandParser parser({"biff", "list"},
                         "List the sound entries of a game archive as the archive browser shows "
                         "them: position, file index, size, bytes, name and subtitle text.");
    const QCommandLineOption json("json", "Print one JSON document.");
    const QCommandLineOption search(
        "search", "Only the entries whose name or text contains TEXT (ignoring case and accents).",
        "TEXT");
    parser.addOption(json);
    parser.addOption(search);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    // When parse returns false there is nothing left to do, and the command ends as a success
    // before touching the archive.
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) throw parser.usage("biff list takes one ARCHIVE");

    const ArchiveTable table(rest.front());
    // An empty search text keeps all entries, unnamed ones included.
    const std::vector<size_t> positions = table.search(parser.value(search));
    if (parser.isSet(json))
        printOut(QString::fromUtf8(QJsonDocument(listJson(table, positions)).toJson()));
    else
        printOut(tableText(table, positions));
    return ExitSuccess;
}

// A file name from a game's resource name that stays inside the folder it is written to.
QString safeFileStem(const std::optional<std::string> &name, uint32_t index) {
    // "../x" first becomes ".._x" and then "_._x", so neither a separator nor a leading dot
    // survives.
    QString stem = name ? QString::fromStdString(*name) : QString();
    for (QChar &c : stem)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    // A leading ':' would make Qt take the name for an absolute resource path.
    if (stem.startsWith(u'.') || stem.startsWith(u':')) stem[0] = u'_';
    // Checked last, for a missing, empty or blank name; the file index stands in.
    if (stem.trimmed().isEmpty()) stem = QString::number(index);
    return stem;
}

int runBiffExport(const QStringList &arguments) {
    CommandParser parser({"biff", "export"},
                         "Export every sound entry of a game archive into a folder, each as "
                         "NAME.aiff (the file index when it has no name).");
    const QCommandLineOption all("all", "The folder to write into (made when missing).", "DIR");
    const QCommandLineOption format("format", "aiff (the default), wav, flac or acm.", "FORMAT");
    parser.addOption(all);
    parser.addOption(format);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    if (!parser.parse(arguments)) return ExitSuccess;
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) throw parser.usage("biff export takes one ARCHIVE");
    if (!parser.isSet(all))
        throw parser.usage("biff export needs --all DIR; for one sound use "
                           "'skaldwick-cli export ARCHIVE OUTPUT --entry N'");
    ExportFormat exportFormat = ExportFormat::AIFF;
    if (parser.isSet(format)) {
        // The lookup works on a path, so "WAV" is passed as "x.wav".
        std::optional<ExportFormat> chosen =
            exportFormatForPath("x." + parser.value(format).toLower());
        if (!chosen) throw parser.usage("unknown --format '" + parser.value(format) + "'");
        exportFormat = *chosen;
    }

    // Opened before the folder is made, so an archive that fails to load leaves no new directory
    // behind.
    const ArchiveTable table(rest.front());
    const QDir dir(parser.value(all));
    // Given an error code, create_directories reports a failure here rather than throwing; a
    // folder that already exists is no error.
    std::error_code made;
    std::filesystem::create_directories(file_names::toBytes(dir.path()), made);
    if (made)
        throw inputError(dir.path() +
                         ": cannot make the folder: " + file_names::fromBytes(made.message()));

    ProgressBar progress("Exporting " + QFileInfo(table.path()).fileName());
    // Holds lower-cased stems, so "Foo" and "foo" do not share a file where the file system
    // ignores case.
    std::set<QString> used;
    int failures = 0;
    for (size_t position = 1; position <= table.size(); ++position) {
        const ArchiveRow row = table.row(position);
        // With index 7 and "foo" taken, the loop below tries "foo-7", then "foo-7-7"; the stem
        // grows each time, so a free one is reached.
        QString stem = safeFileStem(row.name, row.index);
        // Two entries may carry one name; the later ones add their file index.
        while (used.count(stem.toLower())) stem += QString("-%1").arg(row.index);
        used.insert(stem.toLower());
        const QString output = dir.filePath(stem + "." + exportFormatSuffix(exportFormat));
        progress.setLabel(
            QString("Exporting %1 (%2/%3)").arg(stem).arg(position).arg(table.size()));

        const base::Bytes bytes = table.bytes(position);
        // Stays empty on success; whichever step fails puts its reason here.
        std::optional<QString> failure;
        if (ACMRenderer::Made renderer = ACMRenderer::initWithData(bytes); !renderer) {
            failure = file_names::fromBytes(renderer.failure().reason);
        } else {
            const base::Status exported = exportSound(*renderer, output, exportFormat, nullptr);
            // A sound that stops decoding early says more than the export's own sentence.
            if (!exported && exported.failure().cause)
                failure = file_names::fromBytes(exported.failure().cause->reason) +
                          "; nothing was written";
            else if (!exported)
                failure = file_names::fromBytes(exported.failure().reason);
        }
        if (failure) {
            // One bad sound does not stop the others: it is reported and counted, and the loop
            // goes on.
            ++failures;
            printError(QString("%1 entry %2: %3").arg(table.path()).arg(position).arg(*failure));
        }
        // Advances for failed entries as well, so the last position reports 1.0.
        progress.update(static_cast<double>(position) / static_cast<double>(table.size()));
    }
    progress.finish();
    // A single failure decides the exit code, even when other files were written.
    if (failures) return ExitInputFailed;
    return ExitSuccess;
}

} // namespace

int runBiff(const QStringList &arguments) {
    // value() yields an empty string when no subcommand was given, where plain indexing would be
    // out of range; the throw at the end turns that into a usage error.
    const QString sub = arguments.value(2);
    if (sub == "list") return runList(arguments);
    if (sub == "export") return runBiffExport(arguments);
    if (sub == "-h" || sub == "--help") {
        printOut("Usage: skaldwick-cli biff list ARCHIVE [--search TEXT] [--json]\n"
                 "       skaldwick-cli biff export ARCHIVE --all DIR [--format FORMAT]\n");
        return ExitSuccess;
    }
    throw usageError((sub.isEmpty() ? QString("biff needs list or export")
                                    : "unknown biff command '" + sub + "'") +
                     "\nTry 'skaldwick-cli biff --help'.");
}

} // namespace cli
