/*
 * Finds the KEY file that serves an archive path, parses it into a map from archive path to file
 * index to resource name, and answers lookups from that map. A registry keyed by directory shares
 * one index per game folder. The parse first settles the path of each archive, swapping in a
 * localized file where one exists, and then files each sound resource under the archive its
 * locator points to. The object's lock is taken per resource, so lookups can run beside the parse.
 */
#include "archives/key_data.h"

#include "archives/paths.h"
#include "archives/reasons.h"
#include "archives/utf8.h"
#include "base/files.h"
#include "base/languages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <vector>

namespace {

// Directory of an archive below the KEY file's directory, by the highest set location bit.
constexpr std::array<const char *, 8> kLocationDirs = {"",    "cache/data", "cd1", "cd2",
                                                       "cd3", "cd4",        "cd5", "cd6"};

// Archive names are short relative paths; a longer "name" is damage, and refusing it keeps a
// table of entries pointing into one long unterminated run from costing memory per entry.
constexpr size_t kMaxArchiveNameLength = 256;

constexpr uint16_t kSoundType = 4;
constexpr size_t kArchiveEntrySize = 12;
constexpr size_t kResourceEntrySize = 14;

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<KEYData>> objects;
};

// Never destroyed: a loader thread may still be parsing while the process exits.
Registry &gKEYData() {
    static Registry *registry = new Registry;
    return *registry;
}

// The NUL-terminated name at off, ending at the end of the data when it has no NUL.
std::optional<std::string> archiveName(std::span<const uint8_t> d, uint32_t off) {
    if (off >= d.size()) return std::nullopt;
    // One byte more than the limit is searched, which tells a full name from an overlong one: 256
    // characters and a NUL give length 256 and pass, while 257 bytes without a NUL give 257 and
    // are refused.
    const size_t avail = std::min(d.size() - off, kMaxArchiveNameLength + 1);
    const auto *start = reinterpret_cast<const char *>(d.data() + off);
    const auto *nul = static_cast<const char *>(std::memchr(start, 0, avail));
    const size_t len = nul ? static_cast<size_t>(nul - start) : avail;
    if (len > kMaxArchiveNameLength) return std::nullopt;
    std::string name(start, len);
    if (!isValidUTF8(name)) return std::nullopt;
    // The Mac releases separate directories with ':', the PC releases with '\\'.
    const auto separator = [](char c) { return c == ':' || c == '\\'; };
    std::replace_if(name.begin(), name.end(), separator, '/');
    return name;
}

// An eight-byte field padded with NULs; eight characters have none.
std::string_view fixedName(std::span<const uint8_t> d, size_t off) {
    // Nothing is checked here: the caller must know that eight bytes lie at off. setData does,
    // having already read the locator at bytes 10 to 13 of the same entry.
    const auto *start = reinterpret_cast<const char *>(d.data() + off);
    const auto *nul = static_cast<const char *>(std::memchr(start, 0, 8));
    return {start, nul ? static_cast<size_t>(nul - start) : 8};
}

// Flags 0x0005 have bits 0 and 2 set and give 2, hence cd1. Bits above 7 have no directory, so
// 0x0100 gives -1 and the archive is skipped.
int highestLocationBit(uint16_t flags) {
    for (int bit = 7; bit >= 0; --bit)
        if (flags & (1u << bit)) return bit;
    return -1;
}

} // namespace

// Registered directories are tried on the whole climb before the disk is touched, so an index held
// for /game also answers for /game/data/x.bif. The mutex is held through the reading and any
// parse, which keeps two threads from making an index for the same directory.
KEYData *KEYData::KEYDataForFile(const std::string &path, bool loading) {
    Registry &registry = gKEYData();
    std::lock_guard guard(registry.mutex);
    for (std::string level = path;;) {
        if (auto it = registry.objects.find(level); it != registry.objects.end())
            return it->second.get();
        std::string up = paths::parent(level);
        if (up == level) break;
        level = std::move(up);
    }
    for (std::string level = path;;) {
        if (paths::isDirectory(level)) {
            for (const std::string &name : paths::sortedEntries(level)) {
                if (paths::extension(name) != "key") continue;
                // The first climb found no entry for this level, so the slot is new and no pointer
                // handed out earlier is lost.
                auto &slot = registry.objects[level];
                slot = initWithPath(paths::join(level, name), loading);
                return slot.get();
            }
        }
        std::string up = paths::parent(level);
        if (up == level) return nullptr;
        level = std::move(up);
    }
}

void KEYData::forgetRegistered() {
    Registry &registry = gKEYData();
    std::lock_guard guard(registry.mutex);
    registry.objects.clear();
}

KEYData::KEYData(std::string path) : _path(std::move(path)) {}

std::unique_ptr<KEYData> KEYData::initWithPath(const std::string &path, bool loading) {
    std::unique_ptr<KEYData> key(new KEYData(path));
    if (auto bytes = base::readFile(path))
        key->_data = base::makeBytes(std::move(*bytes));
    else
        key->_readFailure = base::Failure(bytes.failure().text, path);
    if (loading) key->setData();
    return key;
}

// A read failure is kept and returned on every call, whereas a cut header is reported only by the
// call that does the parsing.
base::Status KEYData::setData() {
    base::Bytes data;
    {
        std::lock_guard guard(lock());
        if (_readFailure) return *_readFailure;
        if (!_data || !claimParse()) return {};
        data = _data;
    }
    const std::span<const uint8_t> d(*data);
    const std::string dir = paths::parent(_path);
    const auto archiveCount = base::readU32LE(d, 8);
    const auto resourceCount = base::readU32LE(d, 12);
    const auto archiveTable = base::readU32LE(d, 16);
    const auto resourceTable = base::readU32LE(d, 20);

    if (archiveCount && resourceCount && archiveTable && resourceTable) {
        // Lower-cased path -> archive index; a later archive with the same path replaces one.
        std::unordered_map<std::string, uint32_t> archives;
        uint32_t archivesRead = 0;
        for (uint32_t i = 0; i < *archiveCount; ++i) {
            // The product is taken in 64 bits: with a damaged count it could otherwise wrap the
            // position back into the file and keep the loop going.
            const uint64_t at = *archiveTable + uint64_t{kArchiveEntrySize} * i;
            const auto nameOffset = base::readU32LE(d, at + 4);
            const auto flags = base::readU16LE(d, at + 10);
            if (!nameOffset || !flags) break;
            // Counted before the skips below, so a refused archive keeps its number and later
            // locators still point to the right one.
            archivesRead = i + 1;
            const int bit = highestLocationBit(*flags);
            auto name = archiveName(d, *nameOffset);
            if (bit < 0 || !name) continue;
            std::string path = paths::join(paths::join(dir, kLocationDirs[bit]), *name);
            if (path.empty()) continue;
            // An archive whose name starts with loc is taken from the localized directory when
            // that holds a file of the same stem and extension; otherwise the ordinary path stays.
            if (std::string last = paths::lastComponent(path);
                paths::startsWithIgnoringCase(last, "loc")) {
                if (auto localized =
                        pathForLocalizedFileName(paths::stem(last), paths::extension(*name)))
                    path = std::move(*localized);
            }
            archives[paths::lowerASCII(path)] = i;
        }

        // Archive index -> its path (at most one, the duplicates dropped above), so each resource
        // finds its archive at once rather than by a walk over every path.
        std::vector<const std::string *> pathOfArchive(archivesRead, nullptr);
        // The key addresses hold because the map is not changed after this. If archives 0 and 3
        // share a path, only 3 gets a pointer, and resources of 0 are left out.
        for (const auto &[path, index] : archives) pathOfArchive[index] = &path;
        std::vector<std::unordered_map<uint32_t, std::string> *> namesOfArchive(archivesRead,
                                                                                nullptr);

        const double n = *resourceCount;
        for (uint32_t j = 0; j < *resourceCount; ++j) {
            const uint64_t at = *resourceTable + uint64_t{kResourceEntrySize} * j;
            const auto type = base::readU16LE(d, at + 8);
            const auto locator = base::readU32LE(d, at + 10);
            if (!type || !locator) break;
            // The top 12 bits number the archive and the low 14 the file: 0x00300005 is file 5 of
            // archive 3.
            const uint32_t archive = *locator >> 20;
            const bool named =
                *type == kSoundType && archive < archivesRead && pathOfArchive[archive];
            const std::string_view name = named ? fixedName(d, at) : std::string_view{};
            // Name and progress change under one hold of the lock, so an observer called from
            // setLoaded already finds the name.
            std::lock_guard guard(lock());
            if (named && isValidUTF8(name)) {
                auto *&names = namesOfArchive[archive];
                if (!names) names = &_biffs[*pathOfArchive[archive]];
                (*names)[*locator & 0x3fff] = std::string(name);
            }
            // Four resources publish 0, 0.25, 0.5 and 0.75; 1.0 is left for the end of the parse.
            setLoaded(j / n);
        }
    }

    std::lock_guard guard(lock());
    setLoaded(1.0);
    _data.reset();
    // The resource table offset is the last header field read, at bytes 20 to 23, so its presence
    // implies the other three.
    if (!resourceTable) return base::Failure(archives::reason("__INDEX_HEADER_CUT__"), _path);
    return {};
}

std::optional<std::string> KEYData::resourceNameForPath(const std::string &path,
                                                        uint32_t index) const {
    std::lock_guard guard(lock());
    auto archive = _biffs.find(paths::lowerASCII(path));
    if (archive == _biffs.end()) return std::nullopt;
    auto name = archive->second.find(index);
    if (name == archive->second.end()) return std::nullopt;
    return name->second;
}

void KEYData::forEachName(
    const std::function<void(const std::string &, uint32_t, const std::string &)> &visit) const {
    std::lock_guard guard(lock());
    for (const auto &[archive, names] : _biffs)
        for (const auto &[index, name] : names) visit(archive, index, name);
}

void KEYData::findLocalizedDirectory() {
    {
        std::lock_guard guard(lock());
        if (_locDir || _noLoc) return;
    }
    // The walk runs without the lock so that readers of the tables are not held up by disk work.
    std::optional<std::string> found;
    const std::string langDir = paths::join(paths::parent(_path), "lang");
    if (paths::isDirectory(langDir)) {
        for (const std::string &identifier : base::preferredLanguages()) {
            // en-US is cut to en; an identifier without a hyphen is kept whole.
            const std::string code = identifier.substr(0, identifier.find('-'));
            if (code.empty()) continue;
            paths::walkSorted(langDir, [&](const std::string &relative) {
                std::string full = paths::join(langDir, relative);
                if (!paths::equalsIgnoringCase(relative.substr(0, relative.find('_')), code) ||
                    !paths::isDirectory(full))
                    return false;
                found = std::move(full);
                return true;
            });
            if (found) break;
        }
    }
    std::lock_guard guard(lock());
    // Another thread may have finished the same walk first; its answer stays, so a directory once
    // published does not change.
    if (_locDir || _noLoc) return;
    _locDir = std::move(found);
    // A fruitless search is remembered too, so it is not repeated.
    _noLoc = !_locDir;
}

std::optional<std::string> KEYData::localizedDirectory() const {
    std::lock_guard guard(lock());
    return _locDir;
}

std::optional<std::string>
KEYData::pathForLocalizedFileName(const std::optional<std::string> &base,
                                  const std::optional<std::string> &ext) {
    findLocalizedDirectory();
    const std::optional<std::string> dir = localizedDirectory();
    // The directory is remembered for the object's life, so it may have gone from the disk since.
    if (!dir || !paths::isDirectory(*dir)) return std::nullopt;
    std::optional<std::string> match;
    paths::walkSorted(*dir, [&](const std::string &relative) {
        if ((ext && !paths::equalsIgnoringCase(paths::extension(relative), *ext)) ||
            (base && !paths::equalsIgnoringCase(paths::stem(relative), *base)))
            return false;
        match = paths::join(*dir, relative);
        return true;
    });
    return match;
}
