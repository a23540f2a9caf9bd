// The KEY index on arbitrary bytes: parse, then name lookups.
//
// KEYData reads its file from a path, so each input is written to "chitin.key" in a private game
// folder made once per process. The folder has a localized directory (lang/en_US, preferred
// language "en") holding a few files, so archive names beginning with "loc" are looked up there.
//
// When every archive name is a plain relative path (letters, digits, "_", "-", "." and single
// ":" between components), the names a lookup must give are predicted from the bytes: the last
// resource of type 4 for each archive path and file index, an archive whose file name begins
// with "loc" taking the path of the localized file of its base name and extension. Otherwise
// lookups are only run.

#include "archives/key_data.h"
#include "base/languages.h"
#include "base/log.h"
#include "fuzz/check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fuzz::require;

std::string gDir;
std::string gKey;

const char *const kLocationDirs[] = {"", "cache/data", "cd1", "cd2", "cd3", "cd4", "cd5", "cd6"};

uint32_t u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool plainName(const std::string &name) {
    if (name.empty() || name.front() == ':' || name.back() == ':' ||
        name.find("::") != std::string::npos)
        return false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find(':', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    });
}

// The base name and extension of a file name: around its last dot, unless that is the first.
std::pair<std::string, std::string> stemAndExtension(const std::string &name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The localized directory's entries in the order its walk visits them (each level by name,
// folders entered after their own name): the first whose base name and extension match the
// archive's file name, apart from case.
std::optional<std::string> localizedFile(const std::string &archiveName) {
    const auto [stem, ext] = stemAndExtension(archiveName);
    for (const char *entry : {"dialog.tlk", "locsound.bif", "sub", "sub/LOCALE.BIF"}) {
        const std::string r = entry;
        const auto [s, e] = stemAndExtension(r.substr(r.rfind('/') + 1));
        if (lower(s) == lower(stem) && lower(e) == lower(ext)) return gDir + "/lang/en_US/" + r;
    }
    return std::nullopt;
}

struct Archive {
    std::string path; // empty: no location
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en-US", "de"}; });
    char tmpl[] = "/tmp/fuzz_key.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make the game folder");
    gDir = tmpl;
    gKey = gDir + "/chitin.key";
    fs::create_directories(gDir + "/lang/en_US/sub");
    for (const char *name : {"lang/en_US/locsound.bif", "lang/en_US/sub/LOCALE.BIF",
                             "lang/en_US/dialog.tlk", "data/x.bif"}) {
        fs::create_directories(fs::path(gDir + "/" + name).parent_path());
        std::ofstream(gDir + "/" + name).put('x');
    }
    std::atexit([] { fs::remove_all(gDir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 4ull << 20);
    {
        std::ofstream out(gKey, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
        require(bool(out), "cannot write the KEY file");
    }
    std::unique_ptr<KEYData> key = KEYData::initWithPath(gKey, false);
    require(key->loaded() == 0.0, "a new index is not unparsed");
    key->setData();
    require(key->loaded() == 1.0, "a parsed index is not loaded");
    key->setData();

    // Archive entries run until the first one that does not fit in the file.
    std::vector<Archive> archives;
    bool predictable = size >= 24;
    if (predictable) {
        const uint32_t count = u32(data + 8), table = u32(data + 16);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = table + 12 * uint64_t{i};
            if (at + 12 > size) break;
            const uint32_t nameOffset = u32(data + at + 4);
            const uint16_t flags = data[at + 10] | data[at + 11] << 8;
            Archive archive;
            int bit = 7;
            while (bit >= 0 && !(flags & (1 << bit))) --bit;
            // A name that starts past the end, or runs on for more than 256 bytes, is none.
            if (bit >= 0 && nameOffset < size) {
                const char *raw = reinterpret_cast<const char *>(data + nameOffset);
                std::string name(raw, strnlen(raw, size - nameOffset));
                if (name.size() <= 256) {
                    if (!plainName(name)) {
                        predictable = false;
                        break;
                    }
                    std::replace(name.begin(), name.end(), ':', '/');
                    archive.path =
                        gDir + (bit ? "/" + std::string(kLocationDirs[bit]) : "") + "/" + name;
                    const std::string last = name.substr(name.rfind('/') + 1);
                    if (lower(last).rfind("loc", 0) == 0)
                        if (auto localized = localizedFile(last)) archive.path = *localized;
                }
            }
            archives.push_back(std::move(archive));
        }
    }

    // Resource entries likewise; a lower-cased path belongs to its last archive.
    std::map<std::string, size_t> owner;
    for (size_t i = 0; i < archives.size(); ++i)
        if (!archives[i].path.empty()) owner[lower(archives[i].path)] = i;
    std::map<std::pair<size_t, uint32_t>, std::string> expected;
    std::vector<std::pair<size_t, uint32_t>> asked;
    if (size >= 24) {
        const uint32_t count = u32(data + 12), table = u32(data + 20);
        for (uint64_t j = 0; j < count; ++j) {
            const uint64_t at = table + 14 * uint64_t{j};
            if (at + 14 > size) break;
            const uint16_t type = data[at + 8] | data[at + 9] << 8;
            const uint32_t locator = u32(data + at + 10);
            const size_t archive = locator >> 20;
            if (type != 4 || archive >= archives.size() || archives[archive].path.empty()) continue;
            const char *raw = reinterpret_cast<const char *>(data + at);
            const std::string name(raw, strnlen(raw, 8));
            if (asked.size() < 4096) asked.emplace_back(archive, locator & 0x3fff);
            if (owner[lower(archives[archive].path)] == archive && fuzz::validUTF8(name))
                expected[{archive, locator & 0x3fff}] = name;
        }
    }

    for (const auto &[archive, index] : asked) {
        const std::string &path = archives[archive].path;
        const std::optional<std::string> name = key->resourceNameForPath(path, index);
        require(name == key->resourceNameForPath(upper(path), index), "lookup depends on case");
        if (name) require(name->size() <= 8 && fuzz::validUTF8(*name), "a malformed name");
        if (!predictable) continue;
        // Every archive with this path answers with the names of the path's last archive.
        const auto want = expected.find({owner[lower(path)], index});
        if (want == expected.end())
            require(!name, "a name for a resource not listed");
        else
            require(name == want->second, "the name of an archive entry");
    }
    // Every archive path lies below gDir + "/".
    require(!key->resourceNameForPath(gDir + "x/none.bif", 0), "a name for an unknown archive");
    require(key->pathForLocalizedFileName(std::nullopt, std::string("tlk")) ==
                gDir + "/lang/en_US/dialog.tlk",
            "the localized table");
    return 0;
}
