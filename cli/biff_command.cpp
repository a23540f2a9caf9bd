/*
 * Lists a game archive's sound entries or exports them all to a folder. parseBiff hands the
 * command line to parseList or parseBiffExport, and each checks it completely before returning an
 * Action. The archive is opened only when that Action runs, so a bad archive is an input failure
 * and not a usage error. Both actions get their catalog from loadedCatalog. Listing walks the rows
 * left by the search, while exporting walks the entries themselves, so row numbers and entry
 * numbers must not be mixed.
 */
#include "browse/size_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/folder_export.h"
#include "cli/playback_input.h"
#include "cli/text_table.h"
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

// A missing name or text becomes JSON null, which keeps it distinct from one that is present but
// empty.
QJsonValue optionalJson(const std::optional<std::string> &text) {
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

// The catalog of the archive, with every name and text loaded.
base::Result<std::unique_ptr<ArchiveCatalog>> loadedCatalog(const QString &path) {
    ArchiveCatalog::Opened catalog = ArchiveCatalog::open(bytesOf(path));
    if (!catalog) return catalog.failure();
    // Loading here, before the catalog is handed back, means neither command has to remember to do
    // it before asking for names or texts.
    catalog->load();
    return catalog;
}

// Table cells are one line each.
QString cellText(const std::optional<std::string> &text) {
    // A missing text gives an empty cell. simplified() trims the ends and turns each run of
    // whitespace, line breaks included, into one space, so "a\n  b" becomes "a b".
    if (!text) return {};
    return QString::fromStdString(*text).simplified();
}

// The rows the catalog shows: position (from 1), file index, size, bytes, name and text.
QString tableText(const ArchiveCatalog &catalog) {
    std::vector<std::vector<QString>> rows{{"#", "Index", "Size", "Bytes", "Name", "Text"}};
    for (size_t row = 0; row < catalog.rowCount(); ++row) {
        // A row counts only what the search left, while name(), text() and entry() take the
        // entry's own number. The position printed is that number plus one, so a filtered list
        // keeps the archive's numbering: if row 0 is entry 4, it prints 5.
        const size_t i = catalog.entryOfRow(row);
        const ArchiveCatalog::Entry entry = catalog.entry(i);
        rows.push_back({QString::number(i + 1), QString::number(entry.fileIndex()),
                        QString::fromStdString(browse::sizeText(entry.length)),
                        QString::number(entry.length), cellText(catalog.name(i)),
                        cellText(catalog.text(i))});
    }
    return textTable(rows, {Align::Right, Align::Right, Align::Right, Align::Right, Align::Left});
}

// Covers the same rows as tableText and adds locator and offset. Names and texts go in
// unsimplified, with their line breaks.
QJsonObject listJson(const QString &path, const ArchiveCatalog &catalog) {
    QJsonArray entries;
    for (size_t row = 0; row < catalog.rowCount(); ++row) {
        const size_t i = catalog.entryOfRow(row);
        const ArchiveCatalog::Entry entry = catalog.entry(i);
        // The casts are needed because QJsonValue has constructors for int, qint64, double and
        // bool, among which an unsigned argument is ambiguous; qint64 holds every uint32_t.
        // QJsonObject sorts its keys, so the order written here is not the order printed.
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
    const QCommandLineOption search = searchOption("entries");
    parser.addOption(json);
    parser.addOption(search);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    // False means that --help has already been printed, so this ends in success before the missing
    // ARCHIVE can be reported as an error.
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("biff list takes one ARCHIVE");

    // The action runs after this function has returned, when the parser and its options are gone,
    // so it captures copies of the values it needs.
    return Action([path = rest.front(), text = parser.value(search),
                   asJson = parser.isSet(json)]() -> base::Result<int> {
        base::Result<std::unique_ptr<ArchiveCatalog>> catalog = loadedCatalog(path);
        if (!catalog) return catalog.failure();
        // The search has to be set before either listing is built, since both ask the catalog for
        // its rows. Without --search the value is empty and is passed all the same.
        catalog->setSearchText(bytesOf(text));
        if (asJson)
            printOut(QString::fromUtf8(QJsonDocument(listJson(path, *catalog)).toJson()));
        else
            printOut(tableText(*catalog));
        return ExitSuccess;
    });
}

Parsed parseBiffExport(const QStringList &arguments) {
    CommandParser parser({"biff", "export"},
                         "Export every sound entry of a game archive into a folder, each as "
                         "NAME.aiff (the file index when it has no name).");
    FolderExportOptions folder;
    folder.addTo(parser);
    parser.addPositional("archive", "A BIFF archive of a game.", "ARCHIVE");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("biff export takes one ARCHIVE");
    // Checked while the command line is still being read, so a mistake in the folder options is a
    // usage error and nothing has been opened yet.
    if (const base::Status read = folder.read(parser, "biff export needs --all DIR; for one sound "
                                                      "use 'skaldwick-cli export ARCHIVE OUTPUT "
                                                      "--entry N'");
        !read)
        return read.failure();

    return Action([path = rest.front(), folder]() -> base::Result<int> {
        base::Result<std::unique_ptr<ArchiveCatalog>> opened = loadedCatalog(path);
        if (!opened) return opened.failure();
        const ArchiveCatalog &catalog = *opened;
        // The total is the number of entries, not of rows: no search is set here, and the loop
        // below writes once for each entry.
        FolderExport exporting(folder, path, catalog.size());
        // A failure to begin ends the command before any entry is decoded or written.
        if (const base::Status made = exporting.begin(); !made) return made.failure();
        for (size_t i = 0; i < catalog.size(); ++i) {
            const uint32_t index = catalog.entry(i).fileIndex();
            const std::optional<std::string> name = catalog.name(i);
            // An entry without a name passes a null string, with its file index beside it as the
            // other candidate for the file name. The label uses the position from 1, as the
            // listing does.
            exporting.write(name ? textOf(*name) : QString(), QString::number(index),
                            entryLabel(path, i + 1, index, name),
                            ACMRenderer::initWithData(catalog.bytes(i)));
        }
        // The loop does not stop on a single entry; the exit status or failure of the whole export
        // comes from here.
        return exporting.finish();
    });
}

} // namespace

Parsed parseBiff(const QStringList &arguments) {
    return parseSubcommand(
        arguments, {{"list", parseList}, {"export", parseBiffExport}},
        "Usage: skaldwick-cli biff list ARCHIVE [--search TEXT] [--json]\n"
        "       skaldwick-cli biff export ARCHIVE --all DIR [--format FORMAT]\n");
}

} // namespace cli
