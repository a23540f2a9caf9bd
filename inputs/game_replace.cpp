// Replacing a game's sound with one of the user's, and putting the original back. Only the
// override folder, which the game reads before its archives, and Skaldwick's backup folder are
// written; every file through a temporary one and a rename, and a step that fails takes back
// the steps before it.

#include "inputs/game_catalog_state.h"

#include "acm/encoder.h"
#include "archives/paths.h"
#include "base/files.h"
#include "base/reasons.h"
#include "inputs/game_folder.h"
#include "inputs/reasons.h"
#include "inputs/sound_conversion.h"
#include "inputs/sound_encoding.h"
#include "playback/replace_file.h"
#include "sources/open.h"

#include <cerrno>
#include <filesystem>

namespace inputs {
namespace {

namespace fs = std::filesystem;

// A folder below the game's, found in any letter case or made; made says whether it was.
base::Result<std::string> folderFor(const std::string &game, const char *name, bool &made) {
    made = false;
    if (const std::optional<std::string> found = findIgnoringCase(game, name)) {
        if (!paths::isDirectory(*found)) return base::Failure(base::systemError(ENOTDIR), *found);
        return *found;
    }
    const std::string path = paths::join(game, name);
    std::error_code error;
    if (!fs::create_directory(path, error))
        return base::Failure(base::systemError(error ? error.value() : EEXIST), path);
    made = true;
    return path;
}

// Takes back what a replacement made before it failed.
class Undo {
public:
    Undo() = default;
    Undo(const Undo &) = delete;
    Undo &operator=(const Undo &) = delete;
    ~Undo() {
        if (_kept) return;
        std::error_code ignored;
        for (auto it = _made.rbegin(); it != _made.rend(); ++it) fs::remove(*it, ignored);
    }
    void made(std::string path) { _made.push_back(std::move(path)); }
    void keep() { _kept = true; }

private:
    std::vector<std::string> _made; // files and folders, in the order they were made
    bool _kept = false;
};

// What a replacement is made of: a sound file read whole, a game's sound being a few seconds.
struct Samples {
    uint32_t rate = 0, channels = 0;
    std::vector<int16_t> interleaved;
};

base::Result<Samples> readWhole(const std::string &path) {
    base::Result<std::unique_ptr<SoundSource>> source = openSoundFile(path);
    if (!source) return source.failure();
    Samples sound{source->rate(), source->channels(), {}};
    std::vector<int16_t> piece(size_t{4096} * std::max(sound.channels, 1u));
    while (const size_t frames = source->readFrames(piece.data(), 4096))
        sound.interleaved.insert(sound.interleaved.end(), piece.begin(),
                                 piece.begin() +
                                     static_cast<std::ptrdiff_t>(frames * sound.channels));
    if (const base::Status read = source->readFailure(); !read) return read.failure();
    return sound;
}

// A resource name as a file name: refused when it would name another folder.
bool usableAsFileName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

} // namespace

base::Status GameCatalog::State::replace(size_t i, const std::string &soundFile,
                                         const ReplaceOptions &options) {
    Entry entry;
    {
        std::lock_guard guard(mutex);
        if (i >= items.size()) return base::Failure(reason("__NO_SUCH_SOUND__"));
        entry = entryOf(i);
    }
    if (entry.source == Source::Music)
        return base::Failure(reason("__PLAYLIST_NOT_REPLACEABLE__"), entry.file);
    if (!usableAsFileName(entry.name))
        return base::Failure(base::Text(reason("__NAME_NOT_A_FILE_NAME__"), {entry.name}));

    const base::Result<Samples> input = readWhole(soundFile);
    if (!input) return input.failure();
    // The rate and channels the game expects: those of the original, the sound it read before
    // any replacement (the sound file's own when that cannot be read).
    const std::optional<std::string> backup = findIgnoringCase(folder, kBackupFolder);
    const std::optional<std::string> kept =
        backup ? findIgnoringCase(*backup, entry.name + "." + kKeptExtension) : std::nullopt;
    base::Result<base::Bytes> original = base::Failure("no original");
    if (!entry.replaced) {
        original = soundBytes(i);
    } else if (kept) {
        if (base::Result<std::vector<uint8_t>> bytes = base::readFile(*kept))
            original = base::makeBytes(std::move(*bytes));
    } else if (entry.archive) {
        original = archivedBytes(entry);
    }
    uint32_t rate = input->rate, channels = input->channels;
    if (original) {
        if (const sources::Opened source = sources::open(original.value())) {
            rate = source->rate();
            channels = source->channels();
        }
    }
    rate = options.rate.value_or(rate);
    channels = options.channels.value_or(channels);

    const base::Result<std::vector<int16_t>> samples =
        convertSound(input->interleaved, input->rate, input->channels, rate, channels);
    if (!samples) return base::Failure(samples.failure().text, soundFile);
    ACMEncodeOptions encoding;
    encoding.wavc = true;
    encoding.lossless = options.lossless;
    encoding.bitrate = options.bitrate;
    const base::Result<ACMEncodedBytes> encoded = acm_encode(*samples, channels, rate, encoding);
    if (!encoded) return base::Failure(encoded.failure().text, soundFile);

    // The backup folder records what the game's folder held before each step changes it: that
    // there was no override folder, then what the game read from it.
    Undo undo;
    bool made = false;
    const bool makesOverride = !findIgnoringCase(folder, kOverrideFolder);
    std::string backups;
    if (makesOverride || !entry.replaced) {
        const base::Result<std::string> found = folderFor(folder, kBackupFolder, made);
        if (!found) return found.failure();
        if (made) undo.made(*found);
        backups = *found;
    }
    if (makesOverride && !findIgnoringCase(backups, kMadeOverrideRecord)) {
        const std::string record = paths::join(backups, kMadeOverrideRecord);
        if (const base::Status written = playback::replaceFile(record, {}); !written)
            return written.failure();
        undo.made(record);
    }
    const base::Result<std::string> overrides = folderFor(folder, kOverrideFolder, made);
    if (!overrides) return overrides.failure();
    if (made) undo.made(*overrides);
    const std::string target = entry.source == Source::Override
                                   ? entry.file
                                   : paths::join(*overrides, entry.name + ".wav");

    // The first replacement keeps what the game read from the override folder: the loose file,
    // or a record that there was none.
    if (!entry.replaced) {
        std::vector<uint8_t> keptBytes;
        std::string record = paths::join(backups, entry.name + "." + kNoneExtension);
        if (entry.source == Source::Override) {
            base::Result<std::vector<uint8_t>> loose = base::readFile(entry.file);
            if (!loose) return base::Failure(loose.failure().text, entry.file);
            keptBytes = std::move(*loose);
            record = paths::join(backups, entry.name + "." + kKeptExtension);
        }
        if (const base::Status written = playback::replaceFile(record, keptBytes); !written)
            return written.failure();
        undo.made(record);
    }
    if (const base::Status written = playback::replaceFile(target, encoded->bytes); !written)
        return written.failure();
    undo.keep();

    {
        std::lock_guard guard(mutex);
        Item &replaced = items[i];
        setLoose(i, target, encoded->bytes.size());
        replaced.source = Source::Override;
        replaced.replaced = true;
        ++generation;
    }
    notify();
    return {};
}

base::Status GameCatalog::State::restore(size_t i) {
    Entry entry;
    {
        std::lock_guard guard(mutex);
        if (i >= items.size()) return base::Failure(reason("__NO_SUCH_SOUND__"));
        entry = entryOf(i);
    }
    if (!entry.replaced)
        return base::Failure(base::Text(reason("__SOUND_NOT_REPLACED__"), {entry.name}));
    const std::optional<std::string> backup = findIgnoringCase(folder, kBackupFolder);
    const std::optional<std::string> kept =
        backup ? findIgnoringCase(*backup, entry.name + "." + kKeptExtension) : std::nullopt;
    const std::optional<std::string> none =
        backup ? findIgnoringCase(*backup, entry.name + "." + kNoneExtension) : std::nullopt;
    if (!kept && !none)
        return base::Failure(base::Text(reason("__BACKUP_HOLDS_NOTHING__"), {entry.name}),
                             backup.value_or(paths::join(folder, kBackupFolder)));

    std::error_code error;
    if (kept) {
        // The kept file takes the replacement's place in one step.
        fs::rename(*kept, entry.file, error);
        if (error) return base::Failure(base::systemError(error.value()), entry.file);
    } else {
        // Out of the game's sight first, so that a record that cannot go takes it back.
        const std::string aside = paths::join(*backup, "." + entry.name + ".restoring");
        fs::rename(entry.file, aside, error);
        if (error) return base::Failure(base::systemError(error.value()), entry.file);
        if (!fs::remove(*none, error)) {
            std::error_code ignored;
            fs::rename(aside, entry.file, ignored);
            return base::Failure(base::systemError(error ? error.value() : ENOENT), *none);
        }
        fs::remove(aside, error);
    }
    // An override folder that a replacement made goes with the last sound restored out of it,
    // and the backup folder once it holds nothing: the game's folder is as it was.
    if (const std::optional<std::string> made = findIgnoringCase(*backup, kMadeOverrideRecord)) {
        const std::optional<std::string> overrides = findIgnoringCase(folder, kOverrideFolder);
        if (!overrides || (fs::is_empty(*overrides, error) && fs::remove(*overrides, error)))
            fs::remove(*made, error);
    }
    if (fs::is_empty(*backup, error)) fs::remove(*backup, error);

    {
        std::lock_guard guard(mutex);
        Item &restored = items[i];
        restored.replaced = false;
        if (kept) {
            setLoose(i, entry.file, fs::file_size(entry.file, error));
        } else {
            restored.source = Source::Archive;
            dropLoose(i);
        }
        ++generation;
    }
    notify();
    return {};
}

} // namespace inputs
