/*
 * Lists a game's sounds from its key index, override folder and music folder, and answers for
 * their names, texts, sizes and bytes while a loader may still be filling them in. The loader
 * publishes the rows first, then their texts, then archive sizes one archive at a time, and
 * notifies the observer after each stage. The data lives in a State shared by the catalog and its
 * threads and guarded by one mutex, which is let go during disk reads. Tables of one-stream
 * archives come last, at idle priority. Names must not change once the rows are published, as the
 * loader keeps views of them outside the lock.
 */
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
#include <numeric>
#include <span>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace inputs {
namespace {

// A plain archive's header: its signature and version, the number of file entries at 8 and
// where their table lies at 16.
constexpr size_t kArchiveHeaderSize = 20;
// In 64 bits so that an entry count times this cannot wrap: 268435456 entries give 4294967296
// bytes, not 0.
constexpr uint64_t kFileEntrySize = 16;

// A file whose size cannot be had counts as 0 bytes, the same as an empty one, so a caller that
// must tell them apart has to read the file.
uint64_t fileSize(const std::string &path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The sizes are compared first so that files of different length are not read. Two files that
// cannot be read both have size 0 here, but the failed reads then make them differ.
bool sameBytes(const std::string &a, const std::string &b) {
    if (fileSize(a) != fileSize(b)) return false;
    const base::Result<std::vector<uint8_t>> first = base::readFile(a), second = base::readFile(b);
    return first && second && *first == *second;
}

// Folds A to Z alone, whatever the locale, and compares other bytes as they are. "Ab" and "aB" are
// equal here, and a name that begins another comes before it.
bool lessIgnoringCase(const std::string &a, const std::string &b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

// The regular files of a folder below the game's whose extension is ext in any letter case.
std::vector<std::string> filesOf(const std::string &folder, const char *dir, const char *ext) {
    // A missing folder gives an empty list, not a failure, and files that cannot be read are left
    // out. The order is that of sortedEntries.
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

// Entries whose bytes begin this close together have their first bytes read in one piece.
constexpr uint64_t kPieceBytes = 64 << 10;

// The sizes of an archive's sounds by file index, known before the archive is read whole.
struct KnownSizes {
    ArchiveSizes sizes;
    bool final = false; // what a read of the whole archive lists too
};

// A plain archive's sound entries from its header and table and the first four bytes of each (a
// RIFF wave file is none of its sounds), the rest unread; a block-compressed one's from its block
// headers and the blocks that hold its table, its wave files among them until it is read whole;
// none for an archive of one stream, whose table only a pass over the stream reaches
// (State::readStreamTables).
base::Result<std::optional<KnownSizes>> plainTable(const std::string &path) {
    const base::Result<std::vector<uint8_t>> header = base::readFile(path, kArchiveHeaderSize);
    if (!header) return base::Failure(header.failure().text, path);
    if (!BIFFData::hasSignature(*header))
        return base::Failure(archives::reason("__NOT_BIFF__"), path);
    // An accepted signature other than "BIFF" is left to the block reader. When that gives
    // nothing, the empty optional is a success without sizes: readTable then leaves the archive
    // Unread, where a failure would mark it Damaged.
    if (!std::equal(header->begin(), header->begin() + 4, "BIFF")) {
        std::optional<ArchiveSizes> block = blockArchiveTable(path);
        if (!block) return std::optional<KnownSizes>();
        return std::optional(KnownSizes{std::move(*block), false});
    }
    const auto count = base::readU32LE(*header, 8);
    const auto table = base::readU32LE(*header, 16);
    if (!count || !table) return base::Failure(archives::reason("__ARCHIVE_HEADER_CUT__"), path);
    const uint64_t size = fileSize(path);
    // With the table at 20 and 3 entries the end is 20 + 48 = 68, so 68 bytes are read. The read
    // is capped at the file's size, so that a header claiming a huge count does not ask for more
    // than there is.
    const uint64_t tableEnd = *table + kFileEntrySize * *count;
    const base::Result<std::vector<uint8_t>> head =
        base::readFile(path, static_cast<size_t>(std::min(tableEnd, size)));
    if (!head) return base::Failure(head.failure().text, path);
    const std::vector<BIFFFile> files = BIFFData::tableOf(*head, size);

    // Positions in the table, ordered by where the entries' bytes lie, so that neighbours can
    // share one read. The table itself keeps its order.
    std::vector<uint32_t> byOffset(files.size());
    std::iota(byOffset.begin(), byOffset.end(), 0u);
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [&](uint32_t a, uint32_t b) { return files[a].off() < files[b].off(); });
    std::vector<base::FilePiece> pieces;
    std::vector<size_t> firstOfPiece; // in byOffset
    // An entry joins the current piece if its four bytes end within 65536 of the piece's start.
    // For offsets 100, 5000 and 70000 the first piece starts at 100 and reaches 5004, a length of
    // 4904; 70004 is past 65636, so a second piece starts at 70000. As offsets ascend, the latest
    // entry sets the piece's length.
    for (size_t k = 0; k < byOffset.size(); ++k) {
        const uint64_t at = files[byOffset[k]].off();
        if (pieces.empty() || at + 4 > pieces.back().offset + kPieceBytes) {
            pieces.push_back({at, 0});
            firstOfPiece.push_back(k);
        }
        pieces.back().length = static_cast<size_t>(at + 4 - pieces.back().offset);
    }
    // An end mark, so that the last piece too finds its upper bound at p + 1 in the callback
    // below.
    firstOfPiece.push_back(byOffset.size());
    std::vector<bool> riff(files.size());
    const base::Status read =
        base::readPieces(path, pieces, [&](size_t p, std::span<const uint8_t> bytes) {
            for (size_t k = firstOfPiece[p]; k < firstOfPiece[p + 1]; ++k) {
                const uint64_t at = files[byOffset[k]].off() - pieces[p].offset;
                // The result is stored by table position, not by offset order. The bound is tested
                // first because subspan may not start past the end, which it would if a piece came
                // back short.
                riff[byOffset[k]] = at <= bytes.size() && BIFFData::isRIFF(bytes.subspan(at));
            }
        });
    if (!read) return base::Failure(read.failure().text, path);
    KnownSizes known{{}, true};
    // The low 14 bits of loc are the file index, so 0x4005 stands for index 5. Of two entries with
    // one index emplace keeps the first, which is also the one archivedBytes picks.
    for (size_t k = 0; k < files.size(); ++k)
        if (!riff[k]) known.sizes.emplace(files[k].loc() & 0x3fff, files[k].len());
    return std::optional(std::move(known));
}

// The rows' texts out of the string table: the bytes they lie in, each once however many rows
// share a text or how the table's entries overlap, and where each distinct text lies in them.
struct RowTexts {
    std::string bytes;
    // Sorted by place in the table and free of repeats; the offsets count from the start of bytes
    // above, not from the table's.
    std::vector<SearchIndex::Span> spans;
    std::vector<uint32_t> of; // each row's text, kNoText for none
};

// Finds each name's text in the table, reduces the spans to distinct ones, copies the intervals
// that cover them and shifts the spans to the copy. If texts at 100 and 105, ten bytes each, are
// covered by the interval 100 to 115 and it is copied first, they become offsets 0 and 5 in 15
// copied bytes.
RowTexts rowTexts(const TLKData &table, const std::vector<std::string_view> &names) {
    using Span = SearchIndex::Span;
    const std::string_view all = table.data();
    std::vector<std::optional<Span>> inTable(names.size());
    std::vector<Span> distinct;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::optional<uint32_t> n = table.indexOfResName(std::string(names[i]));
        if (const std::optional<std::string_view> text = n ? table.textAt(*n) : std::nullopt)
            inTable[i] = SearchIndex::spanIn(all, *text);
        if (inTable[i]) distinct.push_back(*inTable[i]);
    }
    // The order is needed twice: by the single pass that places texts in their intervals, and by
    // the binary search that gives rows their text numbers.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    RowTexts texts;
    const std::vector<Span> covering = SearchIndex::covering(distinct);
    size_t total = 0;
    for (const Span &interval : covering) total += interval.length;
    texts.bytes.reserve(total);
    texts.spans.resize(distinct.size());
    size_t next = 0;
    for (const Span &interval : covering) {
        // Taken before the append, so it is where this interval begins in the copy.
        const auto base = static_cast<uint32_t>(texts.bytes.size());
        texts.bytes.append(all.substr(interval.offset, interval.length));
        // next is not reset between intervals, since spans and intervals both go by ascending
        // offset. The bound includes the end so that an empty text lying there is placed too.
        for (; next < distinct.size() && distinct[next].offset <= interval.end(); ++next)
            texts.spans[next] = {base + (distinct[next].offset - interval.offset),
                                 distinct[next].length};
    }
    texts.of.assign(names.size(), kNoText);
    // The search finds an exact match, because the span of each row that has one was put into
    // distinct above. Rows without one keep kNoText.
    for (size_t i = 0; i < names.size(); ++i)
        if (inTable[i])
            texts.of[i] = static_cast<uint32_t>(
                std::lower_bound(distinct.begin(), distinct.end(), *inTable[i]) - distinct.begin());
    return texts;
}

// The search forms of rows named so, with the texts given.
std::unique_ptr<SearchIndex> formsOf(const std::vector<std::string_view> &names,
                                     std::string_view texts,
                                     const std::vector<SearchIndex::Span> &spans,
                                     const std::vector<uint32_t> &textOf) {
    // Entry i belongs to row i, so textOf needs an element for each name. The spans are offsets
    // into texts, and a row with kNoText leaves its entry's text as constructed.
    std::vector<SearchIndex::Entry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i].name = names[i];
        if (textOf[i] != kNoText) entries[i].text = spans[textOf[i]];
    }
    return std::make_unique<SearchIndex>(texts, entries);
}

// Shared by entryOf and archivedBytes, so that a row shows the same reason that reading its sound
// would give.
base::Failure noEntry(uint32_t fileIndex) {
    return base::Failure(base::Text(reason("__NO_SOUND_AT_ENTRY__"), {std::to_string(fileIndex)}));
}

} // namespace

// Finds the key file and checks that it can be read, but does not parse it: a bad index shows
// later, in indexFailure. Nothing is listed until load or startLoading is called. The game folder
// is the one that holds the key file.
GameCatalog::Opened GameCatalog::open(const std::string &path) {
    const std::optional<std::string> key = findKeyFile(path);
    if (!key) {
        // Neither a folder nor anything else means that nothing is there, which is told apart from
        // a place without a key index.
        if (!paths::isDirectory(path) && !paths::isNonDirectory(path))
            return base::Failure(base::systemError(ENOENT), path);
        return base::Failure(reason("__NO_KEY_INDEX__"), path);
    }
    if (const base::Status readable = base::checkReadableFile(*key); !readable)
        return base::Failure(readable.failure().text, *key);
    return std::unique_ptr<GameCatalog>(new GameCatalog(paths::parent(*key), *key));
}

// The parameters are moved from, so State is built from the members; _folder and _keyPath must
// therefore be declared before _state.
GameCatalog::GameCatalog(std::string folder, std::string keyPath)
    : _folder(std::move(folder)), _keyPath(std::move(keyPath)),
      _state(std::make_shared<State>(_folder, _keyPath)) {}

// Setting closed ends the pass over stream archives. Taking observerMutex waits for an observer
// call in progress, and clearing changed prevents later ones, so none reaches a destroyed owner.
// The loader's thread is not joined: its own reference keeps the State alive. The observer itself
// must not destroy the catalog, as notify holds that mutex during the call.
GameCatalog::~GameCatalog() {
    _state->closed = true;
    std::lock_guard guard(_state->observerMutex);
    _state->changed = nullptr;
}

// Loading happens once per catalog. A call after load or an earlier startLoading does nothing, and
// its observer is dropped.
void GameCatalog::startLoading(Observer changed) {
    if (_loaderStarted) return;
    _loaderStarted = true;
    // Set before the thread exists, so that the loader's first notification finds it.
    _state->changed = std::move(changed);
    _loaderEnded = _state->ended.get_future().share();
    std::thread([state = _state] {
        state->load();
        // Signalled before the stream archives are read, so that a caller waiting in load is not
        // held up by that slow, low-priority pass.
        state->ended.set_value();
        // What is left yields to everything else on the machine.
        const sched_param idle{};
        // SCHED_IDLE requires priority 0, which the empty sched_param gives. The result is
        // ignored: if the change is refused, the pass runs at the thread's former priority.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        state->readStreamTables();
    }).detach();
}

// Waits for a loader already started, or else does the work on the calling thread. That second way
// does not read the tables of stream archives, which stay Unread until one is opened. Calling it
// again returns once the first load has ended.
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

// With three archives there are 2 + 3 = 5 steps: 0.2 once the names are there, 0.4 with the texts,
// then 0.2 more for each archive. It is 0 before the rows are published, and the pass over stream
// archives is not counted.
double GameCatalog::progress() const {
    std::lock_guard guard(_state->mutex);
    return _state->steps ? static_cast<double>(_state->stepsDone) / _state->steps : 0.0;
}

std::optional<base::Failure> GameCatalog::indexFailure() const {
    std::lock_guard guard(_state->mutex);
    return _state->indexFailure;
}

// Works from a copy, because openArchive takes the mutex itself. Failures are recorded in the
// archives, so the results can be dropped, and the bytes go with them unless someone else holds
// the archive.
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

// An index past the end throws std::out_of_range, unlike soundBytes, which returns a failure.
GameCatalog::Entry GameCatalog::entry(size_t i) const {
    std::lock_guard guard(_state->mutex);
    return _state->entryOf(i);
}

// Returns a copy, since a view into texts would outlive the lock that guards it.
std::optional<std::string> GameCatalog::text(size_t i) const {
    std::lock_guard guard(_state->mutex);
    const uint32_t text = _state->items.at(i).text;
    if (text == kNoText) return std::nullopt;
    const SearchIndex::Span span = _state->textSpans[text];
    return _state->texts.substr(span.offset, span.length);
}

// An exact match wins over an earlier one that differs in case: with rows "Hello" and "hello",
// wanting "hello" gives the second. Without an exact match the first row equal in any case is
// taken, after a walk through the whole list.
std::optional<size_t> GameCatalog::findName(std::string_view wanted) const {
    std::lock_guard guard(_state->mutex);
    std::optional<size_t> found;
    for (size_t i = 0; i < _state->items.size(); ++i) {
        const std::string_view name = _state->nameOf(i);
        if (name == wanted) return i;
        if (!found && paths::equalsIgnoringCase(name, wanted)) found = i;
    }
    return found;
}

std::vector<RowChange> GameCatalog::setSearchText(std::string_view text) {
    uint64_t generation = 0;
    bool final = false;
    size_t count = 0;
    // An empty text shows every row and needs no search forms: the first paint folds nothing.
    const bool fold = !text.empty();
    {
        std::lock_guard guard(_state->mutex);
        // These three are taken under one lock so that they describe the same moment. The search
        // below runs without the lock, and the loader may publish more meanwhile; the next call
        // picks that up by the changed generation.
        generation = _state->textGeneration;
        final = _state->textsFinal;
        count = _state->items.size();
        // Forms are replaced only when names or texts have changed. A search at generation 1 folds
        // the names; once the texts make it 2, the next search with a text takes the loader's
        // forms, and later keystrokes reuse them.
        if (fold && generation != _searchedGeneration) {
            // What the loader folded once every text is there: the first search costs no more
            // than a keystroke. Before, the names alone, folded here.
            std::unique_ptr<SearchIndex> forms =
                _state->forms && final ? std::move(_state->forms) : _state->searchForms();
            _rows.forms() = std::move(*forms);
            _searchedGeneration = generation;
        }
    }
    // The last argument is true only if the forms in use were made from the final texts. It stays
    // false for an empty text before a first fold.
    return _rows.search(text, count, final && generation == _searchedGeneration);
}

// Runs the current search again over what has been loaded since. The text is copied so that the
// view passed on does not point into _rows while it is being searched.
std::vector<RowChange> GameCatalog::update() {
    return setSearchText(std::string(_rows.text()));
}

// Each call has its own thread, and done runs on it. The thread holds the State, not the catalog,
// so done can come after the catalog is gone and must not rely on it.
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

// The caller holds the mutex. A row overridden by a loose file reports that file's size as size
// and, when known, the archive's as archivedSize.
GameCatalog::Entry GameCatalog::State::entryOf(size_t i) const {
    const Item &item = items.at(i);
    Entry entry;
    entry.name = nameOf(i);
    entry.source = item.source;
    if (item.archive != kNoArchive) entry.archive = item.archive;
    entry.fileIndex = item.fileIndex;
    if (const LooseFile *loose = looseOf(i)) {
        entry.file = loose->path;
        entry.size = loose->size;
    }
    if (item.archivedSizeKnown) entry.archivedSize = item.archivedSize;
    // After archivedSize is set, since an archived row's size is that same value, absent until its
    // archive's table is known.
    if (item.source == Source::Archive) entry.size = entry.archivedSize;
    entry.replaced = item.replaced;
    // The archive's own failure goes before a missing entry, which can only be judged from a table
    // that was read.
    if (entry.archive && archives[*entry.archive].failure)
        entry.archivedFailure = archives[*entry.archive].failure;
    else if (item.notInArchive)
        entry.archivedFailure = noEntry(item.fileIndex);
    return entry;
}

// A view into names, without a range check. The caller holds the mutex or, as the loader does,
// relies on names no longer changing after the rows are published.
std::string_view GameCatalog::State::nameOf(size_t i) const {
    return std::string_view(names).substr(items[i].name, items[i].nameLength);
}

// Binary search, which needs looseFiles ordered by item. The pointer holds until setLoose or
// dropLoose changes the vector, so it is to be used under the same lock.
const GameCatalog::State::LooseFile *GameCatalog::State::looseOf(size_t i) const {
    const auto at = std::lower_bound(looseFiles.begin(), looseFiles.end(), i,
                                     [](const LooseFile &f, size_t item) { return f.item < item; });
    return at != looseFiles.end() && at->item == i ? &*at : nullptr;
}

// Overwrites the row's loose file or inserts one at its sorted place, keeping the order that
// looseOf searches by.
void GameCatalog::State::setLoose(size_t i, std::string path, uint64_t size) {
    const auto at = std::lower_bound(looseFiles.begin(), looseFiles.end(), i,
                                     [](const LooseFile &f, size_t item) { return f.item < item; });
    LooseFile file{static_cast<uint32_t>(i), std::move(path), size};
    if (at != looseFiles.end() && at->item == i)
        *at = std::move(file);
    else
        looseFiles.insert(at, std::move(file));
}

void GameCatalog::State::dropLoose(size_t i) {
    std::erase_if(looseFiles, [i](const LooseFile &f) { return f.item == i; });
}

std::unique_ptr<SearchIndex> GameCatalog::State::searchForms() const {
    std::vector<std::string_view> rowNames(items.size());
    std::vector<uint32_t> textOf(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        rowNames[i] = nameOf(i);
        textOf[i] = items[i].text;
    }
    return formsOf(rowNames, texts, textSpans, textOf);
}

// Must be called without the State's mutex held, so that the observer can call the catalog's
// methods, which lock it. It runs on the loader's thread or on whichever thread opened an archive.
void GameCatalog::State::notify() {
    std::lock_guard guard(observerMutex);
    if (changed) changed();
}

// Gathers into locals without the lock and publishes under it, so that readers do not wait for the
// disk. It appends to names, items and looseFiles, so it may run only once.
void GameCatalog::State::load() {
    // An entry while the loader gathers them: its name apart, and its loose file by number.
    struct Listed {
        std::string name;
        Item item;
        // An index into the local list of loose files, as row numbers are not known until the sort
        // below.
        std::optional<size_t> loose;
    };
    std::vector<Archive> found;
    std::vector<Listed> listed;
    std::optional<std::string> table;
    const base::Status parsed = [&] {
        std::unique_ptr<KEYData> key = KEYData::initWithPath(keyPath, false);
        // A failed parse does not end the load: the names the index did give are still listed, the
        // override and music folders are still read, and the status becomes indexFailure.
        base::Status status = key->setData();
        // The localized table first, then the game's own.
        table = key->pathForLocalizedFileName(std::nullopt, "tlk");
        if (!table) table = findIgnoringCase(folder, "dialog.tlk");

        // The index's names, by the path each archive's entry resolves to (lower-cased).
        std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> byArchive;
        key->forEachName([&](const std::string &archive, uint32_t index, const std::string &name) {
            byArchive[archive].emplace_back(index, name);
        });
        // The names have been copied out, so the index's data can go before the folders are
        // searched.
        key.reset();
        const std::string lowerFolder = paths::lowerASCII(folder);
        FolderListings listings;
        // An archive's place in this loop is its number from now on: Item::archive,
        // itemsOfArchive, open and opening all use it.
        for (auto &[lowerPath, names] : byArchive) {
            // Below the game folder, each component spelled as the disk has it.
            std::string relative = lowerPath.starts_with(lowerFolder + "/")
                                       ? lowerPath.substr(lowerFolder.size() + 1)
                                       : lowerPath;
            Archive archive;
            // In the folder /Games/One, the entry /games/one/data/a.bif gives data/a.bif here; if
            // the disk has Data/A.bif, both name and path take that spelling below.
            archive.name = relative;
            archive.path = paths::join(folder, relative);
            if (const std::optional<std::string> onDisk =
                    findIgnoringCase(folder, relative, &listings);
                onDisk && paths::isNonDirectory(*onDisk)) {
                archive.path = *onDisk;
                archive.name = onDisk->substr(folder.size() + 1);
            } else {
                // A missing archive keeps its rows. Its failure must be set along with the state,
                // as openArchive returns it without checking that it is there.
                archive.state = ArchiveState::Missing;
                archive.failure = base::Failure(base::systemError(ENOENT), archive.path);
            }
            std::sort(names.begin(), names.end());
            for (auto &[index, name] : names) {
                Listed entry{std::move(name), {}, std::nullopt};
                entry.item.archive = static_cast<uint16_t>(found.size());
                entry.item.fileIndex = static_cast<uint16_t>(index);
                listed.push_back(std::move(entry));
            }
            found.push_back(std::move(archive));
        }
        return status;
    }();

    // The override folder's loose sounds stand in for the archived ones of their names.
    std::vector<LooseFile> loose;
    {
        std::map<std::string, size_t> byName;
        // Of several archived sounds with one name emplace keeps the first, so that is the one an
        // override file stands in for.
        for (size_t i = 0; i < listed.size(); ++i)
            byName.emplace(paths::lowerASCII(listed[i].name), i);
        const std::map<std::string, std::string> records = replacementRecords();
        for (const std::string &file : filesOf(folder, kOverrideFolder, "wav")) {
            std::string name = paths::stem(file);
            // A position rather than a reference, because adding an entry may move the whole list.
            size_t at = listed.size();
            if (auto same = byName.find(paths::lowerASCII(name)); same != byName.end())
                at = same->second;
            else
                listed.emplace_back().name = std::move(name);
            Listed &entry = listed[at];
            entry.item.source = Source::Override;
            const auto record = records.find(paths::lowerASCII(entry.name));
            // A row counts as replaced if there is a record for its name, unless the record is a
            // kept file with the same bytes as the one in the override folder. A record with the
            // other extension is not compared.
            entry.item.replaced =
                record != records.end() && !(paths::extension(record->second) == kKeptExtension &&
                                             sameBytes(record->second, file));
            entry.loose = loose.size();
            // The item number 0 is a placeholder until the sorted rows are numbered.
            loose.push_back({0, file, fileSize(file)});
        }
    }
    for (const std::string &file : filesOf(folder, kMusicFolder, "mus")) {
        // Music gets a row of its own even if a sound has the same name.
        Listed entry{paths::stem(file), {}, loose.size()};
        entry.item.source = Source::Music;
        loose.push_back({0, file, fileSize(file)});
        listed.push_back(std::move(entry));
    }
    // Stable, so that rows of equal name keep the order they were gathered in: archived sounds by
    // archive and file index, then override files without an archived sound, then music.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        return lessIgnoringCase(a.name, b.name);
    });

    {
        std::lock_guard guard(mutex);
        if (!parsed) indexFailure = parsed.failure();
        archives = std::move(found);
        size_t nameBytes = 0;
        for (const Listed &entry : listed) nameBytes += entry.name.size();
        names.reserve(nameBytes);
        items.reserve(listed.size());
        itemsOfArchive.assign(archives.size(), {});
        for (Listed &entry : listed) {
            const auto i = static_cast<uint32_t>(items.size());
            entry.item.name = static_cast<uint32_t>(names.size());
            entry.item.nameLength = static_cast<uint16_t>(entry.name.size());
            names += entry.name;
            items.push_back(entry.item);
            if (entry.item.archive != kNoArchive) itemsOfArchive[entry.item.archive].push_back(i);
            if (entry.loose) {
                // Rows are numbered in ascending order here, so looseFiles comes out sorted by
                // item without a sort.
                loose[*entry.loose].item = i;
                looseFiles.push_back(std::move(loose[*entry.loose]));
            }
        }
        for (std::vector<uint32_t> &ofArchive : itemsOfArchive) ofArchive.shrink_to_fit();
        open.resize(archives.size());
        opening.clear();
        // Behind pointers because a mutex cannot be moved, and so that openArchive can keep the
        // address after letting the State's mutex go.
        for (size_t i = 0; i < archives.size(); ++i)
            opening.push_back(std::make_unique<std::mutex>());
        // One step for the names, done now, one for the texts and one for each archive.
        steps = 2 + archives.size();
        stepsDone = 1;
        // generation counts every change to the rows or archives, textGeneration those to names
        // and texts alone, so that new sizes do not make a search fold again.
        ++generation;
        ++textGeneration;
    }
    listed.clear();
    listed.shrink_to_fit();
    notify();

    // The texts of the rows' names, taken out of the table, which then goes.
    std::vector<std::string_view> rowNames;
    {
        // The names stay as they are from now on.
        std::lock_guard guard(mutex);
        rowNames.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) rowNames.push_back(nameOf(i));
    }
    RowTexts rowText;
    if (table) {
        base::Result<std::vector<uint8_t>> bytes = base::readFile(*table);
        // The status is dropped: a table that cannot be read or parsed is not reported, and
        // indexFailure is left as it was.
        const std::unique_ptr<TLKData> tlk =
            TLKData::initWithData(bytes ? base::makeBytes(std::move(*bytes)) : nullptr);
        (void)tlk->setData();
        rowText = rowTexts(*tlk, rowNames);
    } else {
        rowText.of.assign(rowNames.size(), kNoText);
    }
    std::unique_ptr<SearchIndex> folded =
        formsOf(rowNames, rowText.bytes, rowText.spans, rowText.of);
    {
        // The texts, their spans and the rows' text numbers change under one lock, so that no
        // reader finds a number without its span.
        std::lock_guard guard(mutex);
        texts = std::move(rowText.bytes);
        textSpans = std::move(rowText.spans);
        for (size_t i = 0; i < items.size(); ++i) items[i].text = rowText.of[i];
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
            // Counted even when the table gave no sizes or failed, so that progress still reaches
            // 1.
            ++stepsDone;
        }
        notify();
    }
}

size_t GameCatalog::State::archiveCount() const {
    std::lock_guard guard(mutex);
    return archives.size();
}

// Maps a lower-cased sound name to its record in the backup folder. If a name has files with both
// extensions, the first in sorted order is used. No backup folder means no records.
std::map<std::string, std::string> GameCatalog::State::replacementRecords() const {
    std::map<std::string, std::string> records;
    const std::optional<std::string> backup = findIgnoringCase(folder, kBackupFolder);
    if (!backup) return records;
    for (const std::string &name : paths::sortedEntries(*backup))
        if (paths::extension(name) == kKeptExtension || paths::extension(name) == kNoneExtension)
            records.emplace(paths::lowerASCII(paths::stem(name)), paths::join(*backup, name));
    return records;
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
        // The third outcome, a success without sizes, changes nothing: the archive stays Unread,
        // which is what readStreamTables looks for.
        markArchive(i, table.failure());
    } else if (table.value()) {
        setSizes(i, table.value()->sizes, table.value()->final);
    }
}

// The mutex is free during the long pass over a stream, so the state is checked again afterwards
// and a whole read made meanwhile is kept. An archive that gives no sizes stays Unread. closed is
// checked between archives and, through the callback, within a stream.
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
            setSizes(i, *sizes, false);
        }
        notify();
    }
}

// The caller holds the mutex. Sizes that the rows already have are left as they are.
void GameCatalog::State::markArchive(size_t i, const base::Failure &failure) {
    archives[i].state = ArchiveState::Damaged;
    archives[i].failure = failure;
    ++generation;
}

// The caller holds the mutex. If the table has index 5 with 1200 bytes and rows ask for 5 and 6,
// the first gets 1200 and the second is marked as not in the archive, with no known size. An
// earlier failure is cleared.
void GameCatalog::State::setSizes(size_t i, const ArchiveSizes &sizes, bool final) {
    archives[i].state = ArchiveState::Readable;
    archives[i].failure.reset();
    for (uint32_t at : itemsOfArchive[i]) {
        Item &item = items[at];
        const auto size = sizes.find(item.fileIndex);
        item.notInArchive = size == sizes.end();
        item.archivedSizeKnown = !item.notInArchive;
        item.archivedSize = item.notInArchive ? 0 : size->second;
    }
    // Swapping with an empty vector frees its memory, which clear would not. With the list empty,
    // later calls leave these rows' sizes alone, so a provisional table cannot replace final
    // sizes.
    if (final) std::vector<uint32_t>().swap(itemsOfArchive[i]);
    ++generation;
}

// Gives the whole archive in memory, shared with whoever holds it already. The archive's own mutex
// is taken without the State's held, and the State's is then taken inside it; the reverse order
// could deadlock. A Damaged archive is read again, so it recovers once its file is good.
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
        // Looked up again because another thread may have finished the read while this one waited.
        // Only a success is held, so after a failed read the waiter tries for itself.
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
            // A non-empty list means that the sizes so far are provisional or unknown. Once final
            // ones are in, a later read leaves them alone.
            if (archives[i].state != ArchiveState::Readable || !itemsOfArchive[i].empty()) {
                ArchiveSizes sizes;
                for (const BIFFFile &file : archive->strings())
                    sizes.emplace(file.loc() & 0x3fff, file.len());
                setSizes(i, sizes, true);
            }
            // Held weakly: the archive leaves memory when the last caller or sound that uses it
            // lets go.
            open[i] = archive;
        }
    }
    // Before notify, so that the observer can open this same archive without waiting on a mutex
    // held by its own thread.
    reading.unlock();
    notify();
    return opened;
}

// The entry is copied under the lock and the disk read without it. A loose file is read afresh
// each time, while archived sounds go through openArchive.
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

// Ignores the entry's source, so it can give the archived sound even where an override file stands
// in for it. It works from a copied entry, and the caller must not hold the mutex, which
// openArchive takes.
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
        // The aliasing constructor: the pointer leads to the sound's bytes but owns Held, and with
        // it the archive.
        return base::Bytes(held, held->slice.get());
    }
    return noEntry(entry.fileIndex);
}

} // namespace inputs
