// Game folders on disk: the input lays out a fresh folder (KEY indexes, string tables, archives,
// other files, folders, named pipes and symbolic links, under names in other letter cases and
// files where folders are expected), then asks for archives in it as the archive browser does:
// the KEY index that serves each (KEYDataForFile), the string table (TLKDataForFile), the
// localized lookups, and the name and text of every entry of the archive.
//
// Input: every choice is one byte, words index the lists of game_layout.h.
//   languages: a count (mod 4), then the preferred-language identifiers
//   nodes: a count (mod 25); each a kind, a depth (mod 3, plus 1) and the path's components, then
//     Key:     archives (count mod 7: name, location flags), resources (count mod 13: name,
//              type (2 when divisible by 4, else 4), archive index mod 8, file index mod 6)
//     Tlk:     entries (count mod 7: sound (none when 5 mod 6), text)
//     Archive: entries (count mod 6: archive index mod 4, file index mod 6, type (1 when
//              divisible by 5, else 4))
//     Junk:    a length (mod 48) and the bytes
//     Symlink: the target's depth (mod 3) and components (depth 0: the folder itself)
//   queries: a count (mod 4, plus 1); each a depth (mod 3, plus 1) and the components, then
//     two localized lookups (base name, extension)
//
// A model of the folder predicts every answer from the layout: which KEY file serves an archive
// and whether it reads, the localized directory and files, every name of a KEY built here, which
// table serves an archive (shared or new) and what it holds, and each entry's name and text.
// Registries are process-wide: each input starts with empty ones and a folder of its own.

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "base/languages.h"
#include "base/log.h"
#include "fuzz/check.h"
#include "fuzz/game_layout.h"
#include "tests/support/archive_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace fuzz::game;

namespace {

using fuzz::require;
using Bytes = std::vector<uint8_t>;
using Names = std::map<std::string, std::map<uint32_t, std::string>>;

std::string gBase;
std::string gRoot; // gBase + "/g", laid out anew for each input
// A dialog.tlk above the game folder (the machine's own) may serve what the folder does not.
bool gOutsideTable = false;

const char *const kLocationDirs[] = {"", "cache/data", "cd1", "cd2", "cd3", "cd4", "cd5", "cd6"};

struct Input {
    const uint8_t *p;
    size_t n;

    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    template <size_t N> std::string word(const std::string_view (&words)[N]) {
        return std::string(words[byte() % N]);
    }
    std::vector<std::string> components(size_t depth) {
        std::vector<std::string> parts;
        for (size_t i = 0; i < depth; ++i) parts.push_back(word(kComponents));
        return parts;
    }
};

// Path texts, written here from their definitions so the readers' own are not their oracle.
char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
std::string lower(std::string s) {
    for (char &c : s) c = lowerChar(c);
    return s;
}
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
bool sameIgnoringCase(const std::string &a, const std::string &b) {
    return lower(a) == lower(b);
}
std::string parentOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}
std::string lastOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string extensionOf(const std::string &path) {
    const std::string last = lastOf(path);
    const size_t dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : last.substr(dot + 1);
}
std::string stemOf(const std::string &path) {
    const std::string last = lastOf(path);
    const size_t dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}
std::string joined(const std::string &dir, const std::string &name) {
    return name.empty() ? dir : dir + "/" + name;
}
std::vector<std::string> split(const std::string &relative) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
std::string inRoot(const std::vector<std::string> &parts) {
    std::string path = gRoot;
    for (const std::string &part : parts) path += "/" + part;
    return path;
}

struct KeySpec {
    std::vector<support::KeyArchive> archives;
    std::vector<support::KeyResource> resources;
};

struct Node {
    Kind kind = Kind::Dir;
    Bytes bytes;                // files
    std::optional<KeySpec> key; // a KEY index written from a spec: its names are predictable
    std::string target;         // symbolic links: the full path they point to
    std::map<std::string, std::unique_ptr<Node>> children; // folders, by name

    bool isFile() const { return kind != Kind::Dir && kind != Kind::Fifo && kind != Kind::Symlink; }
};

// The folder as the input laid it out, and what the lookups should find in it.
class Model {
public:
    std::vector<std::string> languages;

    // Adds a node where the layout allows one: below folders only, under a new name.
    bool add(const std::vector<std::string> &parts, std::unique_ptr<Node> node) {
        const Node *at = &_root;
        for (size_t i = 0; at && i < parts.size(); ++i) {
            auto it = at->children.find(parts[i]);
            if (it == at->children.end()) break;
            if (i + 1 == parts.size() || it->second->kind != Kind::Dir) return false;
            at = it->second.get();
        }
        Node *dir = &_root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            auto &child = dir->children[parts[i]];
            if (!child) child = std::make_unique<Node>();
            dir = child.get();
        }
        dir->children[parts.back()] = std::move(node);
        return true;
    }

    // The node at a full path, through symbolic links (the last one too when follow); none for a
    // path that names nothing, passes through a file or loops, and for paths outside the folder.
    const Node *find(const std::string &path, bool follow = true) const {
        if (path == gRoot) return &_root;
        if (path.rfind(gRoot + "/", 0) != 0) return nullptr;
        return walkTo(split(path.substr(gRoot.size() + 1)), follow, 0);
    }
    bool isDirectory(const std::string &path) const {
        const Node *n = find(path);
        return n && n->kind == Kind::Dir;
    }
    std::optional<Bytes> read(const std::string &path) const {
        const Node *n = find(path);
        if (!n || !n->isFile()) return std::nullopt;
        return n->bytes;
    }

    // Everything below a folder, depth first, each level by name; links are not entered.
    bool walk(const std::string &dir, const std::function<bool(const std::string &)> &visit) const {
        const Node *n = find(dir);
        return n && n->kind == Kind::Dir && walkNode(*n, "", visit);
    }

    // The KEY index that serves the archive at path: a registered one at the path or above, else
    // the first "*.key" entry climbing up. Empty: none inside the folder.
    std::string keyFor(const std::string &path) {
        for (std::string level = path;; level = parentOf(level)) {
            if (auto it = _keyRegistry.find(level); it != _keyRegistry.end()) return it->second;
            if (level == gRoot) break;
        }
        for (std::string level = path;; level = parentOf(level)) {
            const Node *n = find(level);
            if (n && n->kind == Kind::Dir)
                for (const auto &[name, child] : n->children)
                    if (extensionOf(name) == "key") return _keyRegistry[level] = level + "/" + name;
            if (level == gRoot) return {};
        }
    }

    // The localized directory of the KEY index at keyPath, once settled.
    const std::optional<std::string> &localizedDirectory(const std::string &keyPath) {
        const auto [it, fresh] = _locDirs.try_emplace(keyPath);
        if (!fresh) return it->second;
        std::optional<std::string> &found = it->second;
        const std::string langDir = parentOf(keyPath) + "/lang";
        if (!isDirectory(langDir)) return found;
        for (const std::string &identifier : languages) {
            const std::string code = identifier.substr(0, identifier.find('-'));
            if (code.empty()) continue;
            walk(langDir, [&](const std::string &r) {
                const std::string full = langDir + "/" + r;
                if (!sameIgnoringCase(r.substr(0, r.find('_')), code) || !isDirectory(full))
                    return false;
                found = full;
                return true;
            });
            if (found) break;
        }
        return found;
    }

    std::optional<std::string> localizedFile(const std::string &keyPath,
                                             const std::optional<std::string> &base,
                                             const std::optional<std::string> &ext) {
        const std::optional<std::string> dir = localizedDirectory(keyPath);
        if (!dir || !isDirectory(*dir)) return std::nullopt;
        std::optional<std::string> match;
        walk(*dir, [&](const std::string &r) {
            if ((ext && !sameIgnoringCase(extensionOf(r), *ext)) ||
                (base && !sameIgnoringCase(stemOf(r), *base)))
                return false;
            match = *dir + "/" + r;
            return true;
        });
        return match;
    }

    // Every name of a KEY index written from spec, by lower-cased archive path and file index.
    Names names(const std::string &keyPath, const KeySpec &spec) {
        const std::string dir = parentOf(keyPath);
        std::map<std::string, size_t> archives;
        for (size_t i = 0; i < spec.archives.size(); ++i) {
            std::string name = spec.archives[i].name;
            for (char &c : name)
                if (c == ':' || c == '\\') c = '/';
            int bit = 7;
            while (bit >= 0 && !(spec.archives[i].flags & (1 << bit))) --bit;
            if (bit < 0) continue;
            std::string path = joined(joined(dir, kLocationDirs[bit]), name);
            const std::string last = lastOf(path);
            if (lower(last).rfind("loc", 0) == 0)
                if (auto localized = localizedFile(keyPath, stemOf(last), extensionOf(name)))
                    path = *localized;
            archives[lower(path)] = i;
        }
        Names out;
        for (const support::KeyResource &r : spec.resources) {
            const size_t archive = r.locator >> 20;
            if (r.type != 4) continue;
            for (const auto &[path, index] : archives)
                if (index == archive) out[path][r.locator & 0x3fff] = r.name.substr(0, 8);
        }
        return out;
    }

    // The table that serves the archive at path, as an index into tables; -1: none in the folder.
    int tableFor(const std::string &path, const std::string &keyPath) {
        if (!keyPath.empty())
            if (auto localized = localizedFile(keyPath, std::nullopt, std::string("tlk"))) {
                tables.push_back(read(*localized));
                return _tableRegistry[path] = int(tables.size() - 1);
            }
        for (std::string dir = parentOf(path);; dir = parentOf(dir)) {
            if (auto it = _tableRegistry.find(dir); it != _tableRegistry.end()) return it->second;
            if (const Node *n = find(dir + "/dialog.tlk"); n && n->kind != Kind::Dir) {
                tables.push_back(read(dir + "/dialog.tlk"));
                return _tableRegistry[dir] = int(tables.size() - 1);
            }
            if (dir == gRoot) return -1;
        }
    }
    std::vector<std::optional<Bytes>> tables; // the bytes each table was made from

private:
    const Node *walkTo(std::vector<std::string> parts, bool follow, int links) const {
        const Node *at = &_root;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (at->kind != Kind::Dir) return nullptr;
            auto it = at->children.find(parts[i]);
            if (it == at->children.end()) return nullptr;
            const Node *next = it->second.get();
            if (next->kind == Kind::Symlink && (follow || i + 1 < parts.size())) {
                // The system gives up after 40 links.
                if (++links > 40) return nullptr;
                std::vector<std::string> rest = next->target == gRoot
                                                    ? std::vector<std::string>()
                                                    : split(next->target.substr(gRoot.size() + 1));
                rest.insert(rest.end(), parts.begin() + long(i) + 1, parts.end());
                return walkTo(std::move(rest), follow, links);
            }
            at = next;
        }
        return at;
    }
    bool walkNode(const Node &dir, const std::string &prefix,
                  const std::function<bool(const std::string &)> &visit) const {
        for (const auto &[name, child] : dir.children) {
            const std::string r = prefix.empty() ? name : prefix + "/" + name;
            if (visit(r)) return true;
            if (child->kind == Kind::Dir && walkNode(*child, r, visit)) return true;
        }
        return false;
    }

    Node _root;
    std::map<std::string, std::string> _keyRegistry;
    std::map<std::string, std::optional<std::string>> _locDirs;
    std::map<std::string, int> _tableRegistry;
};

std::unique_ptr<Node> readNode(Input &in, Kind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    switch (kind) {
    case Kind::Key: {
        KeySpec spec;
        for (int i = in.byte() % 7; i > 0; --i) {
            const std::string name = in.word(kArchiveNames);
            spec.archives.push_back({name, in.byte()});
        }
        for (int i = in.byte() % 13; i > 0; --i) {
            const std::string name = in.word(kSoundNames);
            const uint16_t type = in.byte() % 4 == 0 ? 2 : 4;
            const uint32_t archive = in.byte() % 8;
            spec.resources.push_back({name, type, support::makeLocator(archive, in.byte() % 6)});
        }
        node->bytes = support::buildKey(spec.archives, spec.resources);
        node->key = std::move(spec);
        break;
    }
    case Kind::Tlk: {
        std::vector<support::TlkEntry> entries;
        for (int i = in.byte() % 7; i > 0; --i) {
            const uint8_t sound = in.byte();
            entries.push_back(
                {sound % 6 == 5 ? "" : std::string(kSoundNames[sound % 5]), in.word(kTexts)});
        }
        node->bytes = support::buildTlk(entries);
        break;
    }
    case Kind::Archive: {
        std::vector<support::BiffEntry> entries;
        for (int i = in.byte() % 6; i > 0; --i) {
            const uint32_t archive = in.byte() % 4, file = in.byte() % 6;
            const uint16_t type = in.byte() % 5 == 0 ? 1 : 4;
            entries.push_back({support::makeLocator(archive, file), type,
                               support::bytesOf("acm " + std::to_string(i))});
        }
        node->bytes = support::buildBiff(entries);
        break;
    }
    case Kind::Junk:
        for (int i = in.byte() % 48; i > 0; --i) node->bytes.push_back(in.byte());
        break;
    case Kind::Symlink:
        node->target = inRoot(in.components(in.byte() % 3));
        break;
    default:
        break;
    }
    return node;
}

void create(const std::string &path, const Node &node) {
    std::error_code ec;
    fs::create_directories(parentOf(path), ec);
    require(!ec, "cannot make a folder of the layout");
    bool made = true;
    switch (node.kind) {
    case Kind::Dir:
        made = fs::create_directory(path, ec);
        break;
    case Kind::Fifo:
        made = mkfifo(path.c_str(), 0600) == 0;
        break;
    case Kind::Symlink:
        fs::create_symlink(node.target, path, ec);
        made = !ec;
        break;
    default: {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(node.bytes.data()),
                  std::streamsize(node.bytes.size()));
        made = bool(out);
    }
    }
    require(made, "cannot lay out a node");
}

// The table from these bytes, read as the registry reads a file.
std::unique_ptr<TLKData> tableOf(const std::optional<Bytes> &bytes) {
    auto table = TLKData::initWithData(bytes ? base::makeBytes(*bytes) : nullptr);
    table->setData();
    return table;
}

void checkTable(const TLKData &got, const TLKData &want) {
    require(got.loaded() == 1.0, "a table from the registry is not parsed");
    require(got.strings().size() == want.strings().size(), "the table read another file");
    for (uint32_t i = 0; i < want.strings().size(); ++i)
        require(got.strings()[i].snd() == want.strings()[i].snd() &&
                    got.stringAtIndex(i) == want.stringAtIndex(i),
                "an entry of the table");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    char tmpl[] = "/tmp/fuzz_game_dir.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make a private folder");
    gBase = tmpl;
    gRoot = gBase + "/g";
    std::atexit([] { fs::remove_all(gBase); });
    // The model compares names exactly, as this system's file systems do.
    std::ofstream(gBase + "/case").put('x');
    require(!fs::exists(gBase + "/CASE"), "the temporary folder ignores letter case");
    fs::remove(gBase + "/case");
    for (std::string dir = gBase;; dir = parentOf(dir)) {
        std::error_code ec;
        if (fs::exists(dir + "/dialog.tlk", ec)) gOutsideTable = true;
        if (dir == "/") break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 8ull << 20);
    KEYData::forgetRegistered();
    TLKData::forgetRegistered();
    fs::remove_all(gRoot);
    fs::create_directory(gRoot);

    Input in{data, size};
    Model model;
    for (int i = in.byte() % 4; i > 0; --i) model.languages.push_back(in.word(kLanguages));
    const std::vector<std::string> languages = model.languages;
    base::setPreferredLanguagesProvider([languages] { return languages; });

    for (int i = in.byte() % 25; i > 0; --i) {
        const auto kind = Kind(in.byte() % uint8_t(Kind::Count));
        const std::vector<std::string> parts = in.components(in.byte() % 3 + 1);
        std::unique_ptr<Node> node = readNode(in, kind);
        const Node &placed = *node;
        if (model.add(parts, std::move(node))) create(inRoot(parts), placed);
    }

    std::map<std::string, KEYData *> keys;        // by the path predicted
    std::vector<std::shared_ptr<TLKData>> tables; // by the model's index
    for (int q = in.byte() % 4 + 1; q > 0; --q) {
        const std::string archive = inRoot(in.components(in.byte() % 3 + 1));
        const uint8_t lookups[] = {in.byte(), in.byte(), in.byte(), in.byte()};

        KEYData *key = KEYData::KEYDataForFile(archive, true);
        const std::string keyPath = model.keyFor(archive);
        // Above the folder the machine's own files decide; nothing more is predicted.
        if (keyPath.empty() && key) {
            require(key->path().rfind(gRoot + "/", 0) != 0, "a KEY index the folder does not hold");
            break;
        }
        require(!keyPath.empty() == bool(key), "whether a KEY index serves the archive");
        if (key) {
            require(key->path() == keyPath, "the KEY index that serves the archive");
            auto [known, fresh] = keys.try_emplace(keyPath, key);
            require(known->second == key, "one KEY index, two objects");
            const Node *file = model.find(keyPath);
            const bool reads = file && file->isFile();
            require(key->loaded() == (reads ? 1.0 : 0.0), "a KEY index parsed or not");
            if (fresh && file && file->key) {
                const Names names = model.names(keyPath, *file->key);
                for (const auto &[path, entries] : names)
                    for (uint32_t index = 0; index < 6; ++index) {
                        const auto want = entries.find(index);
                        require(key->resourceNameForPath(path, index) ==
                                    (want == entries.end() ? std::nullopt
                                                           : std::optional(want->second)),
                                "a name of the KEY index");
                    }
            }
        }

        const std::shared_ptr<TLKData> tlk = TLKData::TLKDataForFile(archive, true, key);
        const int table = model.tableFor(archive, keyPath);
        if (table < 0) {
            require(!tlk || gOutsideTable, "a table the folder does not hold");
        } else {
            require(tlk != nullptr, "no table where the folder holds one");
            if (size_t(table) < tables.size()) {
                require(tables[size_t(table)] == tlk, "a registered table was not shared");
            } else {
                for (const auto &other : tables) require(other != tlk, "a table shared wrongly");
                tables.resize(size_t(table) + 1);
                tables[size_t(table)] = tlk;
                checkTable(*tlk, *tableOf(model.tables[size_t(table)]));
            }
        }

        if (key) {
            for (int i = 0; i < 2; ++i) {
                static const std::optional<std::string> kBases[] = {
                    std::nullopt, "locsound", "LOCSOUND", "dialog", "x", "sub"};
                static const std::optional<std::string> kExtensions[] = {std::nullopt, "tlk", "BIF",
                                                                         "bif", ""};
                const uint8_t b = lookups[2 * i], e = lookups[2 * i + 1];
                const auto &base = kBases[b % std::size(kBases)];
                const auto &ext = kExtensions[e % std::size(kExtensions)];
                require(key->pathForLocalizedFileName(base, ext) ==
                            model.localizedFile(keyPath, base, ext),
                        "a localized file");
            }
            require(key->localizedDirectory() == model.localizedDirectory(keyPath),
                    "the localized directory");
        }

        // The archive's entries, named and subtitled as the browser shows them.
        const base::Result<Bytes> bytes = base::readFile(archive);
        require(bool(bytes) == bool(model.read(archive)) &&
                    (!bytes || *bytes == *model.read(archive)),
                "the archive's file is not the layout's");
        if (!bytes) continue;
        BIFFData biff;
        (void)biff.setData(base::makeBytes(*bytes));
        const Node *keyFile = key ? model.find(keyPath) : nullptr;
        const std::optional<Names> names = keyFile && keyFile->key
                                               ? std::optional(model.names(keyPath, *keyFile->key))
                                               : std::nullopt;
        const std::unique_ptr<TLKData> want =
            table >= 0 ? tableOf(model.tables[size_t(table)]) : nullptr;
        for (const BIFFFile &entry : biff.strings()) {
            const uint32_t index = entry.loc() & 0x3fff;
            const std::optional<std::string> name =
                key ? key->resourceNameForPath(archive, index) : std::nullopt;
            require(name == (key ? key->resourceNameForPath(upper(archive), index) : std::nullopt),
                    "an entry's name depends on the letter case of its archive's path");
            if (names) {
                const auto path = names->find(lower(archive));
                const auto found = path == names->end() ? std::nullopt : [&] {
                    const auto it = path->second.find(index);
                    return it == path->second.end() ? std::nullopt : std::optional(it->second);
                }();
                require(name == found, "an entry's name");
            }
            if (!tlk || !name || !want) continue;
            const std::optional<uint32_t> at = tlk->indexOfResName(name);
            require(at == want->indexOfResName(name), "the table entry an entry's name finds");
            if (at) require(tlk->stringAtIndex(*at) == want->stringAtIndex(*at), "an entry's text");
        }
    }
    fs::remove_all(gRoot);
    return 0;
}
