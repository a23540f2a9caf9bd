#include "inputs/game_catalog_state.h"

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/paths.h"
#include "archives/reasons.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "base/reasons.h"
#include "inputs/compressed_table.h"
#include "inputs/game_folder.h"
#include "inputs/reasons.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace inputs {
namespace {

// A plain archive's header: its signature and version, the number of file entries at 8 and
// where their table lies at 16.
constexpr size_t kArchiveHeaderSize = 20;
constexpr uint64_t kFileEntrySize = 16;

uint64_t fileSize(const std::string &path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

bool lessIgnoringCase(const std::string &a, const std::string &b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

// The regular files of a folder below the game's whose extension is ext in any letter case.
std::vector<std::string> filesOf(const std::string &folder, const char *dir, const char *ext) {
    std::vector<std::string> files;
    const std::optional<std::string> found = findIgnoringCase(folder, dir);
    if (!found || !paths::isDirectory(*found)) return files;
    for (const std::string &name : paths::sortedEntries(*found)) {
        const std::string path = paths::join(*found, name);
        if (paths::equalsIgnoringCase(paths::extension(name), ext) && base::checkReadableFile(path))
            files.push_back(path);
    }
    return files;
}

// The sound entries' sizes by file index, from a plain archive's header and table alone, or a
// block-compressed one's block headers and the blocks that hold its table; none for an archive of
// one stream, whose table only a pass over the stream reaches (State::readStreamTables).
base::Result<std::optional<std::map<uint32_t, uint32_t>>> plainTable(const std::string &path) {
    const base::Result<std::vector<uint8_t>> header = base::readFile(path, kArchiveHeaderSize);
    if (!header) return base::Failure(header.failure().text, path);
    if (!BIFFData::hasSignature(*header))
        return base::Failure(archives::reason("__NOT_BIFF__"), path);
    if (!std::equal(header->begin(), header->begin() + 4, "BIFF")) return blockArchiveTable(path);
    const auto count = base::readU32LE(*header, 8);
    const auto table = base::readU32LE(*header, 16);
    if (!count || !table) return base::Failure(archives::reason("__ARCHIVE_HEADER_CUT__"), path);
    const uint64_t size = fileSize(path);
    const uint64_t tableEnd = *table + kFileEntrySize * *count;
    const base::Result<std::vector<uint8_t>> head =
        base::readFile(path, static_cast<size_t>(std::min(tableEnd, size)));
    if (!head) return base::Failure(head.failure().text, path);
    std::map<uint32_t, uint32_t> sizes;
    for (const BIFFFile &file : BIFFData::tableOf(*head, size))
        sizes.emplace(file.loc() & 0x3fff, file.len());
    return std::optional(std::move(sizes));
}

base::Failure noEntry(uint32_t fileIndex) {
    return base::Failure(base::Text(reason("__NO_SOUND_AT_ENTRY__"), {std::to_string(fileIndex)}));
}

} // namespace

GameCatalog::Opened GameCatalog::open(const std::string &path) {
    const std::optional<std::string> key = findKeyFile(path);
    if (!key) {
        if (!paths::isDirectory(path) && !paths::isNonDirectory(path))
            return base::Failure(base::systemError(ENOENT), path);
        return base::Failure(reason("__NO_KEY_INDEX__"), path);
    }
    if (const base::Status readable = base::checkReadableFile(*key); !readable)
        return base::Failure(readable.failure().text, *key);
    return std::unique_ptr<GameCatalog>(new GameCatalog(paths::parent(*key), *key));
}

GameCatalog::GameCatalog(std::string folder, std::string keyPath)
    : _folder(std::move(folder)), _keyPath(std::move(keyPath)),
      _state(std::make_shared<State>(_folder, _keyPath)) {}

GameCatalog::~GameCatalog() {
    _state->closed = true;
    std::lock_guard guard(_state->observerMutex);
    _state->changed = nullptr;
}

void GameCatalog::startLoading(Observer changed) {
    if (_loaderStarted) return;
    _loaderStarted = true;
    _state->changed = std::move(changed);
    _loaderEnded = _state->ended.get_future().share();
    std::thread([state = _state] {
        state->load();
        state->ended.set_value();
        // What is left yields to everything else on the machine.
        const sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        state->readStreamTables();
    }).detach();
}

void GameCatalog::load() {
    if (_loaderStarted) {
        _loaderEnded.wait();
        return;
    }
    _loaderStarted = true;
    _loaderEnded = _state->ended.get_future().share();
    _state->load();
    _state->ended.set_value();
}

double GameCatalog::progress() const {
    std::lock_guard guard(_state->mutex);
    return _state->steps ? static_cast<double>(_state->stepsDone) / _state->steps : 0.0;
}

std::optional<base::Failure> GameCatalog::indexFailure() const {
    std::lock_guard guard(_state->mutex);
    return _state->indexFailure;
}

void GameCatalog::readEveryArchive() {
    const std::vector<Archive> all = archives();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].state == ArchiveState::Unread) (void)_state->openArchive(i);
}

std::vector<GameCatalog::Archive> GameCatalog::archives() const {
    std::lock_guard guard(_state->mutex);
    return _state->archives;
}

size_t GameCatalog::size() const {
    std::lock_guard guard(_state->mutex);
    return _state->items.size();
}

GameCatalog::Entry GameCatalog::entry(size_t i) const {
    std::lock_guard guard(_state->mutex);
    return _state->entryOf(i);
}

std::optional<std::string> GameCatalog::text(size_t i) const {
    std::shared_ptr<TLKData> tlk;
    std::string name;
    {
        std::lock_guard guard(_state->mutex);
        tlk = _state->tlk;
        name = _state->items.at(i).name;
    }
    if (!tlk) return std::nullopt;
    const std::optional<uint32_t> n = tlk->indexOfResName(name);
    return n ? tlk->stringAtIndex(*n) : std::nullopt;
}

std::optional<size_t> GameCatalog::findName(std::string_view wanted) const {
    std::lock_guard guard(_state->mutex);
    const std::vector<State::Item> &items = _state->items;
    std::optional<size_t> found;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == wanted) return i;
        if (!found && paths::equalsIgnoringCase(items[i].name, wanted)) found = i;
    }
    return found;
}

std::vector<RowChange> GameCatalog::setSearchText(std::string_view text) {
    std::shared_ptr<TLKData> tlk;
    std::vector<std::string> names;
    uint64_t generation = 0;
    bool final = false;
    size_t count = 0;
    // An empty text shows every row and needs no search forms: the first paint folds nothing.
    const bool fold = !text.empty();
    {
        std::lock_guard guard(_state->mutex);
        generation = _state->textGeneration;
        final = _state->textsFinal;
        count = _state->items.size();
        if (fold && generation != _searchedGeneration) {
            if (_state->forms && final) {
                // What the loader folded: the first search costs no more than a keystroke.
                _rows.forms() = std::move(*_state->forms);
                _state->forms.reset();
                _searchedGeneration = generation;
            } else {
                tlk = _state->tlk;
                names.reserve(count);
                for (const State::Item &item : _state->items) names.push_back(item.name);
            }
        }
    }
    if (fold && generation != _searchedGeneration) {
        State::fold(_rows.forms(), names, tlk);
        _searchedGeneration = generation;
    }
    return _rows.search(text, count, final && generation == _searchedGeneration);
}

std::vector<RowChange> GameCatalog::update() {
    return setSearchText(std::string(_rows.text()));
}

void GameCatalog::fetchSound(size_t i, std::function<void(base::Result<base::Bytes>)> done) {
    std::thread([state = _state, i, done = std::move(done)] {
        done(state->soundBytes(i));
    }).detach();
}

base::Result<base::Bytes> GameCatalog::soundBytes(size_t i) {
    return _state->soundBytes(i);
}

base::Status GameCatalog::replace(size_t i, const std::string &soundFile,
                                  const ReplaceOptions &options) {
    return _state->replace(i, soundFile, options);
}

base::Status GameCatalog::restore(size_t i) {
    return _state->restore(i);
}

// The state's loader and readers.

GameCatalog::State::State(std::string folder, std::string keyPath)
    : folder(std::move(folder)), keyPath(std::move(keyPath)) {}

GameCatalog::Entry GameCatalog::State::entryOf(size_t i) const {
    const Item &item = items.at(i);
    Entry entry;
    entry.name = item.name;
    entry.source = item.source;
    if (item.archive != Item::kNone) entry.archive = item.archive;
    entry.fileIndex = item.fileIndex;
    if (item.loose != Item::kNone) {
        entry.file = looseFiles[item.loose].path;
        entry.size = looseFiles[item.loose].size;
    }
    if (item.archivedSizeKnown) entry.archivedSize = item.archivedSize;
    if (item.source == Source::Archive) entry.size = entry.archivedSize;
    entry.replaced = item.replaced;
    if (entry.archive && archives[*entry.archive].failure)
        entry.archivedFailure = archives[*entry.archive].failure;
    else if (item.notInArchive)
        entry.archivedFailure = noEntry(item.fileIndex);
    return entry;
}

void GameCatalog::State::fold(SearchIndex &forms, const std::vector<std::string> &names,
                              const std::shared_ptr<TLKData> &table) {
    forms.resize(names.size());
    const auto readText = [&table](uint32_t n) { return table->stringAtIndex(n); };
    for (size_t i = 0; i < names.size(); ++i) {
        const std::optional<uint32_t> n = table ? table->indexOfResName(names[i]) : std::nullopt;
        forms.update(i, names[i], n, readText);
    }
}

void GameCatalog::State::notify() {
    std::lock_guard guard(observerMutex);
    if (changed) changed();
}

void GameCatalog::State::load() {
    std::unique_ptr<KEYData> key = KEYData::initWithPath(keyPath, false);
    const base::Status parsed = key->setData();

    // The index's names, by the path each archive's entry resolves to (lower-cased).
    std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> byArchive;
    key->forEachName([&](const std::string &archive, uint32_t index, const std::string &name) {
        byArchive[archive].emplace_back(index, name);
    });
    const std::string lowerFolder = paths::lowerASCII(folder);
    FolderListings listings;
    std::vector<Archive> found;
    std::vector<Item> listed;
    for (auto &[lowerPath, names] : byArchive) {
        // Below the game folder, each component spelled as the disk has it.
        std::string relative = lowerPath.starts_with(lowerFolder + "/")
                                   ? lowerPath.substr(lowerFolder.size() + 1)
                                   : lowerPath;
        Archive archive;
        archive.name = relative;
        archive.path = paths::join(folder, relative);
        if (const std::optional<std::string> onDisk = findIgnoringCase(folder, relative, &listings);
            onDisk && paths::isNonDirectory(*onDisk)) {
            archive.path = *onDisk;
            archive.name = onDisk->substr(folder.size() + 1);
        } else {
            archive.state = ArchiveState::Missing;
            archive.failure = base::Failure(base::systemError(ENOENT), archive.path);
        }
        std::sort(names.begin(), names.end());
        for (auto &[index, name] : names) {
            Item item;
            item.name = std::move(name);
            item.archive = static_cast<uint32_t>(found.size());
            item.fileIndex = index;
            listed.push_back(std::move(item));
        }
        found.push_back(std::move(archive));
    }

    // The override folder's loose sounds stand in for the archived ones of their names.
    std::vector<LooseFile> loose;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < listed.size(); ++i) byName.emplace(paths::lowerASCII(listed[i].name), i);
    const std::set<std::string> replaced = replacedNames();
    for (const std::string &file : filesOf(folder, kOverrideFolder, "wav")) {
        const std::string name = paths::stem(file);
        Item *item = nullptr;
        if (auto at = byName.find(paths::lowerASCII(name)); at != byName.end()) {
            item = &listed[at->second];
        } else {
            listed.emplace_back();
            item = &listed.back();
            item->name = name;
        }
        item->source = Source::Override;
        item->loose = static_cast<uint32_t>(loose.size());
        item->replaced = replaced.count(paths::lowerASCII(item->name)) > 0;
        loose.push_back({file, fileSize(file)});
    }
    for (const std::string &file : filesOf(folder, kMusicFolder, "mus")) {
        Item item;
        item.name = paths::stem(file);
        item.source = Source::Music;
        item.loose = static_cast<uint32_t>(loose.size());
        loose.push_back({file, fileSize(file)});
        listed.push_back(std::move(item));
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Item &a, const Item &b) { return lessIgnoringCase(a.name, b.name); });

    {
        std::lock_guard guard(mutex);
        if (!parsed) indexFailure = parsed.failure();
        archives = std::move(found);
        items = std::move(listed);
        itemsOfArchive.assign(archives.size(), {});
        for (uint32_t i = 0; i < items.size(); ++i)
            if (items[i].archive != Item::kNone) itemsOfArchive[items[i].archive].push_back(i);
        looseFiles = std::move(loose);
        open.resize(archives.size());
        opening.clear();
        for (size_t i = 0; i < archives.size(); ++i)
            opening.push_back(std::make_unique<std::mutex>());
        steps = 2 + archives.size();
        stepsDone = 1;
        ++generation;
        ++textGeneration;
    }
    notify();

    // The localized table first, then the game's own.
    std::optional<std::string> table = key->pathForLocalizedFileName(std::nullopt, "tlk");
    if (!table) table = findIgnoringCase(folder, "dialog.tlk");
    std::shared_ptr<TLKData> tlk;
    if (table) {
        base::Result<std::vector<uint8_t>> bytes = base::readFile(*table);
        tlk = TLKData::initWithData(bytes ? base::makeBytes(std::move(*bytes)) : nullptr);
        (void)tlk->setData();
    }
    std::vector<std::string> names;
    {
        std::lock_guard guard(mutex);
        names.reserve(items.size());
        for (const Item &item : items) names.push_back(item.name);
    }
    auto folded = std::make_unique<SearchIndex>();
    fold(*folded, names, tlk);
    {
        std::lock_guard guard(mutex);
        this->tlk = std::move(tlk);
        forms = std::move(folded);
        textsFinal = true;
        ++stepsDone;
        ++generation;
        ++textGeneration;
    }
    notify();

    const size_t count = archiveCount();
    for (size_t i = 0; i < count; ++i) {
        readTable(i);
        {
            std::lock_guard guard(mutex);
            ++stepsDone;
        }
        notify();
    }
}

size_t GameCatalog::State::archiveCount() const {
    std::lock_guard guard(mutex);
    return archives.size();
}

std::set<std::string> GameCatalog::State::replacedNames() const {
    std::set<std::string> names;
    const std::optional<std::string> backup = findIgnoringCase(folder, kBackupFolder);
    if (!backup) return names;
    for (const std::string &name : paths::sortedEntries(*backup))
        if (paths::extension(name) == kKeptExtension || paths::extension(name) == kNoneExtension)
            names.insert(paths::lowerASCII(paths::stem(name)));
    return names;
}

void GameCatalog::State::readTable(size_t i) {
    std::string path;
    {
        std::lock_guard guard(mutex);
        if (archives[i].state != ArchiveState::Unread) return;
        path = archives[i].path;
    }
    const auto table = plainTable(path);
    std::lock_guard guard(mutex);
    if (!table) {
        markArchive(i, table.failure());
    } else if (table.value()) {
        setSizes(i, *table.value());
    }
}

void GameCatalog::State::readStreamTables() {
    for (size_t i = 0; i < archiveCount() && !closed; ++i) {
        std::string path;
        {
            std::lock_guard guard(mutex);
            if (archives[i].state != ArchiveState::Unread) continue;
            path = archives[i].path;
        }
        const std::optional<ArchiveSizes> sizes =
            streamArchiveTable(path, [this] { return closed.load(); });
        if (!sizes) continue;
        {
            std::lock_guard guard(mutex);
            if (archives[i].state != ArchiveState::Unread) continue; // read meanwhile
            setSizes(i, *sizes);
        }
        notify();
    }
}

void GameCatalog::State::markArchive(size_t i, const base::Failure &failure) {
    archives[i].state = ArchiveState::Damaged;
    archives[i].failure = failure;
    ++generation;
}

void GameCatalog::State::setSizes(size_t i, const std::map<uint32_t, uint32_t> &sizes) {
    archives[i].state = ArchiveState::Readable;
    archives[i].failure.reset();
    for (uint32_t at : itemsOfArchive[i]) {
        Item &item = items[at];
        const auto size = sizes.find(item.fileIndex);
        item.notInArchive = size == sizes.end();
        item.archivedSizeKnown = !item.notInArchive;
        item.archivedSize = item.notInArchive ? 0 : size->second;
    }
    ++generation;
}

base::Result<std::shared_ptr<BIFFData>> GameCatalog::State::openArchive(size_t i) {
    std::mutex *once = nullptr;
    std::string path;
    {
        std::lock_guard guard(mutex);
        if (i >= archives.size()) return base::Failure(reason("__NO_SUCH_ARCHIVE__"));
        if (std::shared_ptr<BIFFData> held = open[i].lock()) return held;
        if (archives[i].state == ArchiveState::Missing) return *archives[i].failure;
        once = opening[i].get();
        path = archives[i].path;
    }
    // One read at a time per archive: a second request waits for the first and takes its result.
    std::unique_lock reading(*once);
    {
        std::lock_guard guard(mutex);
        if (std::shared_ptr<BIFFData> held = open[i].lock()) return held;
    }
    base::Result<std::vector<uint8_t>> bytes = base::readFile(path);
    auto archive = std::make_shared<BIFFData>();
    const base::Status read = bytes ? archive->setData(base::makeBytes(std::move(*bytes)))
                                    : base::Status(bytes.failure());
    base::Result<std::shared_ptr<BIFFData>> opened = archive;
    {
        std::lock_guard guard(mutex);
        if (!read) {
            markArchive(i, base::Failure(read.failure().text, path));
            opened = *archives[i].failure;
        } else {
            std::map<uint32_t, uint32_t> sizes;
            for (const BIFFFile &file : archive->strings())
                sizes.emplace(file.loc() & 0x3fff, file.len());
            setSizes(i, sizes);
            open[i] = archive;
        }
    }
    reading.unlock();
    notify();
    return opened;
}

base::Result<base::Bytes> GameCatalog::State::soundBytes(size_t i) {
    Entry entry;
    {
        std::lock_guard guard(mutex);
        if (i >= items.size()) return base::Failure(reason("__NO_SUCH_SOUND__"));
        entry = entryOf(i);
    }
    if (entry.source != Source::Archive) {
        base::Result<std::vector<uint8_t>> bytes = base::readFile(entry.file);
        if (!bytes) return base::Failure(bytes.failure().text, entry.file);
        return base::makeBytes(std::move(*bytes));
    }
    return archivedBytes(entry);
}

base::Result<base::Bytes> GameCatalog::State::archivedBytes(const Entry &entry) {
    if (!entry.archive)
        return base::Failure(base::Text(reason("__NO_ARCHIVE_HOLDS__"), {entry.name}));
    base::Result<std::shared_ptr<BIFFData>> archive = openArchive(*entry.archive);
    if (!archive) return archive.failure();
    const std::vector<BIFFFile> &files = archive->strings();
    for (uint32_t j = 0; j < files.size(); ++j) {
        if ((files[j].loc() & 0x3fff) != entry.fileIndex) continue;
        // The bytes keep the archive open, so that the next sound of it needs no second read.
        struct Held {
            std::shared_ptr<BIFFData> archive;
            base::Bytes slice;
        };
        auto held = std::make_shared<Held>(Held{archive.value(), archive->dataAtIndex(j)});
        return base::Bytes(held, held->slice.get());
    }
    return noEntry(entry.fileIndex);
}

} // namespace inputs
