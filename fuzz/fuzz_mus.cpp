// The MUS runner's C++ side: what the playlist script prints becomes the playlist and the renderer
// the documents and the command-line tool make. A stand-in script among the resources (run by
// /bin/sh in the interpreter's place) prints the input's output, error text and exit status; the
// MUS path is the input's bytes.
//
// Input:
//   byte 0: bits 0-1 the exit status (0, 0, 1, 3); bit 2: the run goes through the script
//           (else the output is read in place); bit 3: a renderer is made of the playlist
//   then the MUS path (a length byte, the bytes: any bytes, relative or not), the error text
//   (likewise), and the script's output
//
// Checks: the script is handed the MUS file's full path, "." and ".." resolved, as the bytes the
// path names; whatever its exit status, a run gives what its output and error text read in place
// give: the playlist when the output lists files, else a refusal of the MUS file by its bytes
// with the refusal the output holds, the last line the script said, or what is wrong with the
// output. Every path of the playlist names the bytes libplist itself reads there (data as it is,
// strings as UTF-8). The renderer holds the files that open, and the loop index when it names
// one of them.

#include "base/log.h"
#include "file_names/file_names.h"
#include "fuzz/check.h"
#include "mus/playlist.h"
#include "mus/script.h"
#include "playback/audio_output.h"
#include "playback/renderer.h"
#include "sources/open.h"
#include "tests/support/acm_writer.h"
#include "tests/support/manual_audio_output.h"
#include "tests/support/signals.h"
#include "tests/support/vorbis_writer.h"

#include <plist/plist.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fuzz::require;
using Bytes = std::string;

std::string gDir; // the working directory: the sounds a playlist may name by relative paths
std::string gScriptDir;

void writeFile(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    require(bool(out), "cannot write a file of the input");
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The full path of a name, "." and ".." resolved textually, as the system takes the bytes. An
// empty name names nothing and stays empty.
std::string absoluteBytes(const std::string &name) {
    if (name.empty()) return name;
    const std::string path = !name.empty() && name[0] == '/' ? name : gDir + "/" + name;
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string &part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// A path as libplist itself reads it: data as it is, or a string as UTF-8.
struct Name {
    bool data = false;
    Bytes bytes;
};

// The items of the array at key in the root dictionary, as libplist reads them; none for an item
// that is neither data nor a string.
std::optional<std::vector<std::optional<Name>>> namesByLibplist(const std::string &xml,
                                                                const char *key) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    if (!root) return std::nullopt;
    std::optional<std::vector<std::optional<Name>>> out;
    plist_t array =
        plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, key) : nullptr;
    if (array && plist_get_node_type(array) == PLIST_ARRAY) {
        out.emplace();
        for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
            plist_t item = plist_array_get_item(array, i);
            std::optional<Name> name;
            // By pointer and length: a string may hold a NUL, which plist_get_string_val
            // asserts against.
            uint64_t n = 0;
            if (plist_get_node_type(item) == PLIST_STRING) {
                const char *s = plist_get_string_ptr(item, &n);
                name = Name{false, s ? Bytes(s, size_t(n)) : Bytes()};
            } else if (plist_get_node_type(item) == PLIST_DATA) {
                const char *d = plist_get_data_ptr(item, &n);
                name = Name{true, d ? Bytes(d, size_t(n)) : Bytes()};
            }
            out->push_back(std::move(name));
        }
    }
    plist_free(root);
    return out;
}

// Each path names the bytes libplist reads for it: data exactly, a string of valid UTF-8 exactly.
void checkPaths(const std::vector<std::string> &bytes,
                const std::optional<std::vector<std::optional<Name>>> &read, const char *what) {
    require(read && read->size() == bytes.size(), what);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::optional<Name> &name = (*read)[i];
        require(name.has_value(), "a path where the list holds no name");
        if (name->data || fuzz::validUTF8(name->bytes)) require(bytes[i] == name->bytes, what);
    }
}

bool samePlaylist(const mus::Playlist &a, const mus::Playlist &b) {
    return a.files == b.files && a.epilogues == b.epilogues && a.loop == b.loop &&
           a.epiloguesWellFormed == b.epiloguesWellFormed;
}

void checkRenderer(const mus::Playlist &playlist) {
    const std::vector<std::string> &files = *playlist.files;
    size_t opened = 0;
    for (const std::string &file : files)
        if (sources::open(file)) ++opened;
    std::optional<std::vector<std::string>> epilogues;
    if (!playlist.epilogues.empty()) epilogues = playlist.epilogues;
    ACMRenderer::Made renderer = ACMRenderer::initWithPlaylist(files, epilogues);
    require(bool(renderer) == (opened > 0), "a renderer without sounds, or none with them");
    if (!renderer) {
        require(!renderer.failure().reason.empty(), "a renderer refused without a reason");
        return;
    }
    if (playlist.loop != 0) renderer->setLoopIndex(static_cast<uint64_t>(playlist.loop));
    const bool names = playlist.loop > 0 && uint64_t(playlist.loop) < opened;
    require(renderer->loopIndex() == (names ? uint64_t(playlist.loop) : 0),
            "the loop index of the playlist");
    const double loop = renderer->loopPct();
    require(loop >= 0.0 && loop <= 1.0, "a loop point outside the whole");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    playback::setAudioOutputFactory([] { return std::make_unique<support::ManualAudioOutput>(); });
    char tmpl[] = "/tmp/fuzz_mus.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make a private folder");
    gDir = tmpl;
    std::atexit([] { fs::remove_all(gDir); });
    require(chdir(gDir.c_str()) == 0, "cannot enter the private folder");

    // Sounds a playlist may name: by plain names, under a name that is not UTF-8, in a folder.
    const auto stereo = support::makeSignal(support::Signal::Tone, 22050, 2, 300).samples;
    const auto mono = support::makeSignal(support::Signal::Tone, 22050, 1, 200).samples;
    auto asText = [](const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); };
    writeFile(gDir + "/a.acm", asText(support::encodeLosslessACM(stereo, 2, 22050, false, 64)));
    writeFile(gDir + "/b.wav", asText(support::encodeLosslessACM(mono, 1, 22050, true, 64)));
    writeFile(gDir + "/c.ogg", asText(support::writeVorbis(
                                   support::makeSignal(support::Signal::Tone, 11025, 1, 500))));
    writeFile(gDir + "/\xe9t\xe9.acm", readFile(gDir + "/a.acm"));
    fs::create_directories(gDir + "/music");
    writeFile(gDir + "/music/end.acm", readFile(gDir + "/b.wav"));

    // The stand-in for the playlist script: says what the input chose.
    gScriptDir = gDir + "/resources";
    fs::create_directories(gScriptDir);
    const std::string script = gScriptDir + "/mus.py";
    writeFile(script, "d=$(dirname \"$0\")\n"
                      "cat >\"$d/stdin\"\n"
                      "cat \"$d/stdout\"\n"
                      "cat \"$d/stderr\" >&2\n"
                      "exit $(cat \"$d/status\")\n");
    mus::setScriptInterpreter(QStringLiteral("/bin/sh"));
    setenv("SKALD_RESOURCE_DIR", gScriptDir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 8ull << 20);
    if (size < 1) return 0;
    static const int kStatuses[] = {0, 0, 1, 3};
    const uint8_t flags = data[0];
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    size_t at = 1;
    // A length byte, then that many bytes (as many as there are).
    auto text = [&] {
        if (at >= size) return std::string();
        const size_t length = std::min<size_t>(uint8_t(bytes[at]), size - at - 1);
        std::string s = bytes.substr(at + 1, length);
        at += length + 1;
        return s;
    };
    const std::string musBytes = text();
    const std::string errorText = text();
    const std::string output = at < size ? bytes.substr(at) : std::string();
    const QString musPath = file_names::fromBytes(musBytes);
    require(file_names::toBytes(musPath) == musBytes, "a name's bytes lost through its text");

    const base::Result<mus::Playlist> inPlace =
        mus::playlistFromScriptOutput(output, errorText, musBytes);
    if (!inPlace) require(inPlace.failure().file == musBytes, "a refusal that names another file");
    // A refusal the script printed and the phrases word comes first, then its last line.
    const base::Result<mus::Playlist> printed = mus::readPlaylist(output);
    if (!inPlace && printed && printed->refusal)
        require(inPlace.failure().reason == printed->refusal->english(),
                "a refusal's reason is not the one the script printed");
    else if (!inPlace && !file_names::fromBytes(errorText).trimmed().isEmpty())
        require(inPlace.failure().reason ==
                    file_names::toBytes(
                        file_names::fromBytes(errorText).trimmed().section(u'\n', -1).trimmed()),
                "a refusal's reason is not the script's last line");

    if (flags & 4) {
        const int status = kStatuses[flags & 3];
        writeFile(gScriptDir + "/stdout", output);
        writeFile(gScriptDir + "/stderr", errorText);
        writeFile(gScriptDir + "/status", std::to_string(status));
        const base::Result<mus::Playlist> run = mus::resolvePlaylist(musBytes);
        // A run of slashes names what one does (libstdc++ keeps a leading "//" as written).
        std::string handed = readFile(gScriptDir + "/stdin");
        handed.erase(std::unique(handed.begin(), handed.end(),
                                 [](char a, char b) { return a == '/' && b == '/'; }),
                     handed.end());
        require(handed == absoluteBytes(musBytes),
                "the script was not handed the MUS file's full path");
        require(bool(run) == bool(inPlace) && (!run || samePlaylist(*run, *inPlace)),
                "the script's outcome read otherwise than in place");
        if (!run)
            require(run.failure().reason == inPlace.failure().reason &&
                        run.failure().file == musBytes,
                    "a refusal's reason");
    }

    // What the documents read: every playlist with files, well-formed endings or not.
    const base::Result<mus::Playlist> read = mus::readPlaylist(output);
    if (!read || !read->files) return 0;
    checkPaths(*read->files, namesByLibplist(output, "files"), "a file's path");
    if (read->epiloguesWellFormed && !read->epilogues.empty())
        checkPaths(read->epilogues, namesByLibplist(output, "epilogues"), "an ending's path");
    if (flags & 8) checkRenderer(*read);
    return 0;
}
