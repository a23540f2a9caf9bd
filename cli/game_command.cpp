// `skaldwick-cli game`: a whole game through its KEY index, as the game window shows it.

#include "browse/size_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/folder_export.h"
#include "cli/play_session.h"
#include "cli/playback_input.h"
#include "cli/text_table.h"
#include "event_loop/termination_signals.h"
#include "inputs/game_catalog.h"
#include "inputs/input_kind.h"
#include "playback/replace_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <set>

namespace cli {

namespace {

using inputs::GameCatalog;
using Source = GameCatalog::Source;
using ArchiveState = GameCatalog::ArchiveState;

const QString kGameDescription = "A game folder (the one holding its KEY index) or its KEY file.";

// The game read whole: its index, its table, its folders and every archive's table.
base::Result<std::unique_ptr<GameCatalog>> loadedGame(const QString &path, bool everyArchive) {
    // The steps build on each other: open() finds the game, load() fills the catalog, and only
    // then can the archives be gone through. Only the first step can fail here; what goes wrong
    // with a single archive is kept in that archive's failure and does not stop the game from
    // loading.
    GameCatalog::Opened game = GameCatalog::open(bytesOf(path));
    if (!game) return game.failure();
    game->load();
    if (everyArchive) game->readEveryArchive();
    return game;
}

// The game read as far as playing a sound of it needs, and its entry that the user names, exactly
// or regardless of letter case.
struct NamedEntry {
    // The entry is an index into this very catalog, so the two travel together and the struct owns
    // the game for as long as the index is used.
    std::unique_ptr<GameCatalog> game;
    size_t entry = 0;
};
base::Result<NamedEntry> namedEntry(const QString &path, const QString &name) {
    // The archives are not all read in advance for one sound, which is why everyArchive is false
    // here.
    base::Result<std::unique_ptr<GameCatalog>> game = loadedGame(path, false);
    if (!game) return game.failure();
    const std::optional<size_t> found = game->findName(bytesOf(name));
    if (!found) return failureAbout(path, "no sound or playlist named " + name);
    // Moving the catalog's owner leaves the catalog itself in place, so the index found just
    // before still holds.
    return NamedEntry{std::move(game).value(), *found};
}

// Fills the Archive column of the text listing. An entry from an archive shows that archive's
// name, or nothing when it has no archive index; a loose file shows "override", with ", replaced"
// added when the entry is marked as replaced.
QString sourceText(const GameCatalog &game, const GameCatalog::Entry &entry) {
    switch (entry.source) {
    case Source::Archive:
        return entry.archive ? textOf(game.archives()[*entry.archive].name) : QString();
    case Source::Override:
        return entry.replaced ? "override, replaced" : "override";
    case Source::Music:
        return "music";
    }
    // Each source named above returns from the switch. This line gives the function a value for
    // anything else, and the cell is then empty.
    return {};
}

// These words are the "state" values of the JSON listing, so changing one changes what scripts
// read.
QString stateKey(ArchiveState state) {
    switch (state) {
    case ArchiveState::Unread:
        return "unread";
    case ArchiveState::Readable:
        return "readable";
    case ArchiveState::Missing:
        return "missing";
    case ArchiveState::Damaged:
        return "damaged";
    }
    return {};
}

// A missing text becomes JSON null and not an empty string, so a reader can tell "no text" from "a
// text that is empty".
QJsonValue optionalJson(const std::optional<std::string> &text) {
    return text ? QJsonValue(textOf(*text)) : QJsonValue(QJsonValue::Null);
}

QJsonValue sizeJson(const std::optional<uint64_t> &size) {
    // QJsonValue has no constructor for an unsigned 64-bit number, so the size is cast to the
    // signed type it does take.
    return size ? QJsonValue(static_cast<qint64>(*size)) : QJsonValue(QJsonValue::Null);
}

QString sizeText(const std::optional<uint64_t> &size) {
    if (!size) return "-";
    // browse::sizeText takes 32 bits, so a larger size is held at the maximum and does not wrap
    // around: 5,000,000,000 bytes is passed as 4,294,967,295, where a bare cast would give
    // 705,032,704.
    return QString::fromStdString(browse::sizeText(
        static_cast<uint32_t>(std::min<uint64_t>(*size, std::numeric_limits<uint32_t>::max()))));
}

// Builds the `--json` document. Its archives are listed whatever the search says, while its
// entries are the rows the catalog currently shows, so the search text must be set before this is
// called.
QJsonObject listJson(const QString &path, const GameCatalog &game) {
    // The list is taken once and serves both the "archives" array and the lookup of each entry's
    // archive name by index.
    const std::vector<GameCatalog::Archive> archives = game.archives();
    QJsonArray archiveList;
    for (const GameCatalog::Archive &archive : archives) {
        QJsonObject object{{"name", textOf(archive.name)},
                           {"path", textOf(archive.path)},
                           {"state", stateKey(archive.state)}};
        // The "error" key is present only for an archive with a failure. Entries differ: theirs is
        // there every time, and null when the entry is readable.
        if (archive.failure) object["error"] = textOf(archive.failure->reason);
        archiveList.append(object);
    }
    QJsonArray entries;
    for (size_t row = 0; row < game.rowCount(); ++row) {
        // A row is a position in the shown list and an entry is an index into the whole catalog.
        // Everything but entryOfRow takes the entry index, so the two must not be mixed up.
        const size_t i = game.entryOfRow(row);
        const GameCatalog::Entry e = game.entry(i);
        // Indexed by the numeric value of Source, so the words must stay in the order of its
        // enumerators. A new source needs its word here as well as a case in sourceText.
        static const char *const kSources[] = {"archive", "override", "music"};
        // The entry is held in a local for the whole pass, so this reference stays valid until the
        // object has been built.
        const std::optional<base::Failure> &failure = e.failure();
        // Every entry gets the same keys, with null where a value does not apply. "archive" and
        // "index" are null together, since a position within an archive means nothing without the
        // archive.
        entries.append(QJsonObject{
            {"name", textOf(e.name)},
            {"source", kSources[static_cast<size_t>(e.source)]},
            {"archive", e.archive ? QJsonValue(textOf(archives[*e.archive].name))
                                  : QJsonValue(QJsonValue::Null)},
            {"index", e.archive ? QJsonValue(static_cast<qint64>(e.fileIndex))
                                : QJsonValue(QJsonValue::Null)},
            {"file", e.file.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(textOf(e.file))},
            {"size", sizeJson(e.size)},
            {"archived_size", sizeJson(e.archivedSize)},
            {"text", optionalJson(game.text(i))},
            {"hides_archived", e.hidesArchived()},
            {"replaced", e.replaced},
            {"readable", !failure.has_value()},
            {"error", failure ? QJsonValue(textOf(failure->reason)) : QJsonValue(QJsonValue::Null)},
        });
    }
    return QJsonObject{{"game", path},
                       {"key", textOf(game.keyPath())},
                       {"archives", archiveList},
                       {"entries", entries}};
}

// Name, where the game reads it from, size and text; then the archives that cannot be read.
QString listText(const GameCatalog &game) {
    // The first row holds the column headings; one row for each shown entry follows, in the
    // catalog's row order.
    std::vector<std::vector<QString>> rows{{"Name", "Archive", "Size", "Text"}};
    for (size_t row = 0; row < game.rowCount(); ++row) {
        const size_t i = game.entryOfRow(row);
        const GameCatalog::Entry e = game.entry(i);
        const std::optional<std::string> text = game.text(i);
        // An entry with a failure shows "unreadable" where its size would be. The text goes
        // through simplified(), which turns line breaks and runs of spaces into single spaces, so
        // a subtitle of several lines still fits on one table row.
        rows.push_back({textOf(e.name), sourceText(game, e),
                        e.failure() ? QString("unreadable") : sizeText(e.size),
                        text ? textOf(*text).simplified() : QString()});
    }
    // Names and archives line up on the left and sizes on the right, so that the digits can be
    // compared down the column.
    QString out = textTable(rows, {Align::Left, Align::Left, Align::Right});
    // This goes over all archives and not just those of the shown rows, so a search that finds
    // nothing still reports the archives that failed.
    for (const GameCatalog::Archive &archive : game.archives())
        if (archive.failure)
            out += "\n" + textOf(archive.name) + ": " + textOf(archive.failure->reason) +
                   "; its sounds cannot be read\n";
    return out;
}

// Adds GAME and reads the command line: the game, none when the help was printed, or why the
// command line is wrong.
base::Result<std::optional<QString>> readGame(CommandParser &parser, const QStringList &arguments,
                                              const QString &word) {
    // The caller must have added its own options by now, because this function also parses. An
    // option added afterwards would be rejected as unknown.
    parser.addPositional("game", kGameDescription, "GAME");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    // An empty optional inside a successful result tells the caller to stop without an error,
    // which it does by returning done().
    if (!*proceed) return std::optional<QString>();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("game " + word + " takes one GAME");
    return std::optional(rest.front());
}

Parsed gameList(const QStringList &arguments) {
    CommandParser parser({"game", "list"},
                         "List every sound of a game as the game window shows it: the sounds its "
                         "KEY index names across its archives, the loose ones of its override "
                         "folder (which hide the archived sounds of their names) and the "
                         "playlists of its music folder, with the archive, size and subtitle "
                         "text of each. Archives that are missing or damaged are named, with "
                         "why, and their sounds marked unreadable.");
    const QCommandLineOption json("json", "Print one JSON document.");
    const QCommandLineOption search = searchOption("sounds");
    parser.addOption(json);
    parser.addOption(search);
    // The outer result says whether the command line was right, the inner optional whether there
    // is a game to work on. Both are checked before the path is taken out with *game.value().
    const base::Result<std::optional<QString>> game = readGame(parser, arguments, "list");
    if (!game) return game.failure();
    if (!game.value()) return done();

    return Action([path = *game.value(), text = parser.value(search),
                   asJson = parser.isSet(json)]() -> base::Result<int> {
        // The listing reports the state of each archive and marks the sounds it cannot read, so
        // this command asks for every archive to be read. The other game commands pass false.
        base::Result<std::unique_ptr<GameCatalog>> game = loadedGame(path, true);
        if (!game) return game.failure();
        // Set before either listing is built, since both ask the catalog for its rows. Without
        // --search the text is the option's default value.
        game->setSearchText(bytesOf(text));
        if (asJson)
            printOut(QString::fromUtf8(QJsonDocument(listJson(path, *game)).toJson()));
        else
            printOut(listText(*game));
        // Damaged or missing archives are part of the listing and do not make the command fail;
        // only a game that cannot be opened does.
        return ExitSuccess;
    });
}

// What plays for an entry: its sound, or its playlist.
base::Result<PlaybackInput> playbackOf(GameCatalog &game, const QString &gamePath, size_t i) {
    // The label, such as "GAME: NAME", goes into the result and into the failures of an archived
    // or loose sound, so that a message names both the game and the sound.
    const GameCatalog::Entry entry = game.entry(i);
    const QString label = gamePath + ": " + textOf(entry.name);
    if (entry.source == Source::Music) {
        // A playlist is opened from its path on disk, with its kind given outright because the
        // entry's source already settles it. A sound takes the other way: its bytes come from the
        // catalog, which knows where they are kept, and are decoded from memory.
        base::Result<inputs::PlaybackInput> opened =
            inputs::openPlayback(entry.file, inputs::InputKind::Playlist, {});
        if (!opened) return opened.failure();
        return PlaybackInput{label, std::move(*opened)};
    }
    base::Result<base::Bytes> bytes = game.soundBytes(i);
    if (!bytes) return failureAbout(label, textOf(bytes.failure().message()));
    ACMRenderer::Made renderer = ACMRenderer::initWithData(bytes.value());
    if (!renderer) return failureAbout(label, textOf(renderer.failure().reason));
    inputs::PlaybackInput opened;
    // openPlayback is not used for a single sound, so its result is put together by hand: one
    // entry and its renderer.
    opened.entries = 1;
    opened.renderer = std::move(renderer).value();
    return PlaybackInput{label, std::move(opened)};
}

Parsed gameExport(const QStringList &arguments) {
    CommandParser parser({"game", "export"},
                         "Export every sound of a game, or those a search finds, into a folder, "
                         "each as NAME.aiff; a playlist is written as it plays.");
    const QCommandLineOption search = searchOption("sounds");
    FolderExportOptions folder;
    folder.addTo(parser);
    parser.addOption(search);
    const base::Result<std::optional<QString>> game = readGame(parser, arguments, "export");
    if (!game) return game.failure();
    if (!game.value()) return done();
    // Read after readGame, which does the parsing; before that neither --all nor --format would
    // have a value.
    if (const base::Status read = folder.read(parser, "game export needs --all DIR"); !read)
        return read.failure();

    return Action(
        [path = *game.value(), folder, text = parser.value(search)]() -> base::Result<int> {
            base::Result<std::unique_ptr<GameCatalog>> opened = loadedGame(path, false);
            if (!opened) return opened.failure();
            GameCatalog &game = *opened;
            // The search has to be set before FolderExport is made, because rowCount() gives the
            // total for the progress bar. If a search leaves 12 sounds, the label counts from 1/12
            // to 12/12.
            game.setSearchText(bytesOf(text));
            FolderExport exporting(folder, path, game.rowCount());
            if (const base::Status made = exporting.begin(); !made) return made.failure();
            for (size_t row = 0; row < game.rowCount(); ++row) {
                const size_t i = game.entryOfRow(row);
                // Each entry is opened just before it is written, so the whole game is not decoded
                // or held open at once.
                base::Result<PlaybackInput> input = playbackOf(game, path, i);
                const QString name = textOf(game.entry(i).name);
                // An entry that cannot be opened is still handed over, carrying its failure in
                // place of a renderer. write() then prints and counts it, which keeps the number
                // of calls equal to the count given above. "_" is the file name to fall back on.
                exporting.write(name, "_", path + ": " + name,
                                input ? ACMRenderer::Made(std::move(input->opened.renderer))
                                      : ACMRenderer::Made(base::Failure(input.failure().reason)));
            }
            return exporting.finish();
        });
}

// A command on one sound or playlist of a game, named on the command line after the game.
using OnNamed = base::Result<int> (*)(NamedEntry &named, const QString &path);
// Shared by `play` and `restore`: parses GAME and NAME, then returns an Action that opens the
// game, finds the entry and calls act. Since act is a plain function pointer, the lambda passed in
// cannot capture anything and gets what it needs as arguments.
Parsed onNamedEntry(const QStringList &arguments, const QString &word, const QString &description,
                    const QString &nameDescription, OnNamed act) {
    CommandParser parser({"game", word}, description);
    parser.addPositional("game", kGameDescription, "GAME");
    parser.addPositional("name", nameDescription, "NAME");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 2) return parser.usage("game " + word + " takes GAME and NAME");
    return Action([path = rest[0], name = rest[1], act]() -> base::Result<int> {
        // This local owns the catalog while act runs, so act may use the reference it gets but
        // must not keep it.
        base::Result<NamedEntry> named = namedEntry(path, name);
        if (!named) return named.failure();
        return act(*named, path);
    });
}

Parsed gamePlay(const QStringList &arguments) {
    return onNamedEntry(
        arguments, "play",
        "Play one sound or playlist of a game, found by its name, as the game reads it: a loose "
        "file of the override folder before the archived sound of its name.",
        "The sound's or playlist's name (any letter case).",
        [](NamedEntry &named, const QString &path) -> base::Result<int> {
            // The session takes over the opened input, while the catalog it came from stays alive
            // in the caller until run() returns.
            base::Result<PlaybackInput> input = playbackOf(*named.game, path, named.entry);
            if (!input) return input.failure();
            PlaySession session(std::move(*input), PlayOptions{});
            return session.run();
        });
}

Parsed gameReplace(const QStringList &arguments) {
    CommandParser parser(
        {"game", "replace"},
        "Replace a sound of a game with a sound file of your own (anything libsndfile reads): it "
        "is encoded as the game expects the sound, a WAVC stream at the original's rate and "
        "channels, and written into the game's override folder under the sound's name. The "
        "archives and the KEY index are never written; a loose file the replacement takes the "
        "place of is kept in the game's skaldwick-backup folder, and 'game restore' puts it back.");
    const QCommandLineOption bitrate(
        "bitrate", "The average bit rate in kbit/s (default: the encoder's, a quarter of 16 bits).",
        "KBPS");
    const QCommandLineOption lossless("lossless", "Decode to exactly the sound file's samples.");
    parser.addOption(bitrate);
    parser.addOption(lossless);
    parser.addPositional("game", kGameDescription, "GAME");
    parser.addPositional("name", "The sound's name (any letter case).", "NAME");
    parser.addPositional("soundfile", "The sound file to put in its place.", "SOUNDFILE");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 3) return parser.usage("game replace takes GAME, NAME and SOUNDFILE");
    // The clash is checked before the bit rate's value, so giving both options reports the clash
    // even when the number is wrong too.
    if (parser.isSet(bitrate) && parser.isSet(lossless))
        return parser.usage("--bitrate and --lossless each choose the stream; give one of them");
    GameCatalog::ReplaceOptions options;
    // An option that is not given leaves the default of ReplaceOptions in place, which is how the
    // encoder's own bit rate is kept.
    options.lossless = parser.isSet(lossless);
    if (parser.isSet(bitrate)) {
        bool ok = false;
        options.bitrate = parser.value(bitrate).toUInt(&ok);
        // toUInt clears ok for text that is no whole number, such as "12.5", and for one too large
        // for 32 bits, such as "4294967296". Zero converts without trouble, so it needs a test of
        // its own.
        if (!ok || options.bitrate == 0)
            return parser.usage("--bitrate takes a whole number of kbit/s, not '" +
                                parser.value(bitrate) + "'");
    }

    return Action([path = rest[0], name = rest[1], file = rest[2], options]() -> base::Result<int> {
        // Ended meanwhile, the tool leaves no temporary file in the game's folders.
        const event_loop::CleanupOnTerminationSignals cleanup({SIGTERM, SIGINT, SIGHUP},
                                                              playback::removeTemporaryFiles);
        // Looked up after the signal cleanup is set up. That object is declared first and so
        // destroyed last, which keeps it in force through the loading and the whole replacement.
        base::Result<NamedEntry> named = namedEntry(path, name);
        if (!named) return named.failure();
        const base::Status replaced = named->game->replace(named->entry, bytesOf(file), options);
        if (!replaced) return replaced.failure();
        return ExitSuccess;
    });
}

Parsed gameRestore(const QStringList &arguments) {
    return onNamedEntry(arguments, "restore",
                        "Take a replacement back: the loose file it took the place of comes back, "
                        "or the game reads the archived sound again.",
                        "The sound's name (any letter case).",
                        [](NamedEntry &named, const QString &) -> base::Result<int> {
                            const base::Status restored = named.game->restore(named.entry);
                            if (!restored) return restored.failure();
                            return ExitSuccess;
                        });
}

} // namespace

// Picks the subcommand's parser by its word. A new subcommand needs a row in this table and a line
// in the usage text, which is written by hand and not derived from the table.
Parsed parseGame(const QStringList &arguments) {
    return parseSubcommand(
        arguments,
        {{"list", gameList},
         {"export", gameExport},
         {"play", gamePlay},
         {"replace", gameReplace},
         {"restore", gameRestore}},
        "Usage: skaldwick-cli game list GAME [--search TEXT] [--json]\n"
        "       skaldwick-cli game export GAME --all DIR [--search TEXT] [--format F]\n"
        "       skaldwick-cli game play GAME NAME\n"
        "       skaldwick-cli game replace GAME NAME SOUNDFILE [--bitrate KBPS | --lossless]\n"
        "       skaldwick-cli game restore GAME NAME\n");
}

} // namespace cli
