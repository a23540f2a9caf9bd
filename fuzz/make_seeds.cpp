// Writes the seed corpora of the fuzz targets: valid files of every kind, made by tests/support.
// Usage: make_seeds CORPUS_DIR  (writes CORPUS_DIR/<target>/<seed>)

#include "fuzz/game_layout.h"
#include "fuzz/vorbis_modes.h"
#include "tests/support/acm_writer.h"
#include "tests/support/archive_builder.h"
#include "tests/support/signals.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vorbis_writer.h"

#include <plist/plist.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path gRoot;
int gCount = 0;

void seed(const std::string &target, const std::string &name, const Bytes &bytes) {
    fs::path dir = gRoot / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
    ++gCount;
}

Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int16_t> wave(uint32_t channels, uint32_t frames, uint32_t seed) {
    return support::makeSignal(support::Signal::ToneAndNoise, 22050, channels, frames, seed)
        .samples;
}

// Every column code with an unpacker, its indices spread over the code's whole range.
// The first `codeCount` of these codes take part: the prefix and grouped codes come first.
support::ACMFile everyPacking(uint32_t colShift, uint32_t rows, uint32_t blocks, bool wavc,
                              uint32_t channels, std::mt19937 &rng, size_t codeCount = 26) {
    static const uint32_t allCodes[] = {0, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 3,
                                        4, 5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16};
    const std::span<const uint32_t> codes(allCodes, codeCount);
    support::ACMFile file;
    if (wavc) file.wavc = support::WAVCHeader{};
    file.header.channels = channels;
    file.header.colShift = colShift;
    file.header.rowCount = rows;
    file.header.valueTotal = (rows << colShift) * blocks;
    size_t next = rng() % codes.size();
    for (uint32_t b = 0; b < blocks; ++b) {
        support::ACMBlock block;
        block.s = 1 + rng() % 3;
        for (uint32_t j = 0; j < (1u << colShift); ++j) {
            support::ACMColumn column;
            column.code = codes[next++ % codes.size()];
            auto [lo, hi] = support::acmCodeRange(column.code);
            // Mostly zeros, which the prefix codes pack in pairs, and some of every other value.
            for (uint32_t r = 0; r < rows; ++r)
                column.indices.push_back(rng() % 3 == 0 ? 0 : lo + int32_t(rng() % (hi - lo + 1)));
            block.columns.push_back(std::move(column));
        }
        // The smallest amplitude power whose table holds every index: a fill of 2^16 entries
        // per block would slow the fuzzer down for nothing.
        for (const support::ACMColumn &column : block.columns)
            for (int32_t k : column.indices)
                while (k < -(1 << block.p) || k >= (1 << block.p)) ++block.p;
        file.blocks.push_back(std::move(block));
    }
    return file;
}

std::vector<Bytes> acmStreams() {
    std::mt19937 rng(1);
    std::vector<Bytes> out;
    out.push_back(support::encodeLosslessACM(wave(2, 600, 1), 2, 22050, false, 256));
    out.push_back(support::encodeLosslessACM(wave(1, 500, 2), 1, 22050, true, 250));
    out.push_back(support::encodeLosslessACM(wave(1, 300, 3), 1, 44100, false, 150));
    for (uint32_t colShift : {0u, 1u, 2u, 3u, 4u, 6u}) {
        uint32_t rows = colShift < 3 ? 15 + colShift : 5;
        out.push_back(support::writeACM(everyPacking(colShift, rows, 3, colShift % 2, 2, rng)));
    }
    // The last block cut short, and a block that does not hold whole frames.
    support::ACMFile cut = everyPacking(2, 9, 2, false, 2, rng);
    cut.header.valueTotal -= 7;
    out.push_back(support::writeACM(cut));
    out.push_back(support::writeACM(everyPacking(0, 7, 4, false, 2, rng)));
    // Rows transformed one at a time.
    out.push_back(support::writeACM(everyPacking(10, 1, 1, false, 2, rng)));
    // Past the decoder's 64 KiB input buffer, with small amplitude tables so that it stays cheap.
    support::ACMFile big = everyPacking(2, 256, 260, false, 2, rng, 13);
    out.push_back(support::writeACM(big));
    return out;
}

std::vector<Bytes> vorbisStreams() {
    using support::Signal;
    std::vector<Bytes> out;
    out.push_back(support::writeVorbis(support::makeSignal(Signal::Tone, 22050, 2, 2000), 0.0f));
    out.push_back(support::writeVorbis(support::makeSignal(Signal::Noise, 8000, 1, 1500), 0.1f));
    out.push_back(support::writeChainedVorbis(support::makeSignal(Signal::Tone, 11025, 1, 900),
                                              support::makeSignal(Signal::Tone, 22050, 2, 700),
                                              0.0f));
    return out;
}

// Headers that promise far more than their bytes hold: what the readers' limits must refuse or
// bound, kept in every corpus so that each run tries them.
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<Bytes> hostileAcmStreams() {
    std::vector<Bytes> out;
    // The largest block a header can declare, 4095 rows of 32768 columns, for a few bytes.
    for (uint32_t colShift : {15u, 10u, 0u}) {
        support::BitWriter w;
        support::ACMHeader header;
        header.valueTotal = 0xffffffffu;
        header.colShift = colShift;
        header.rowCount = 4095;
        support::writeACMHeader(w, header);
        // Blocks of zero columns: 20 bits of amplitude, then 5 bits per column.
        for (int i = 0; i < 64; ++i) w.put(0, 25);
        out.push_back(w.bytes());
    }
    return out;
}

void hostileArchiveSeeds() {
    const Bytes huge = le32(0xffffffffu);
    Bytes bif = concat(support::bytesOf("BIF V1.0"), le32(1));
    bif = concat(concat(concat(bif, support::bytesOf("x")), huge), le32(10));
    seed("fuzz_biff", "hostile-bif", concat(bif, Bytes(10, 0x78)));
    Bytes bifc = concat(concat(support::bytesOf("BIFCV1.0"), huge), huge);
    seed("fuzz_biff", "hostile-bifc", concat(concat(bifc, le32(10)), Bytes(10, 0x78)));
    Bytes biff = concat(concat(support::bytesOf("BIFFV1  "), huge), le32(0));
    seed("fuzz_biff", "hostile-biff", concat(biff, le32(20)));
    // Streams and blocks that claim a thousand times the archive's size and hold far less.
    constexpr size_t kSize = 64 << 10;
    constexpr uint32_t kClaim = 64 << 20;
    seed("fuzz_biff", "claiming-bif", support::buildClaimingBif(kSize, kClaim));
    seed("fuzz_biff", "claiming-bifc-cut",
         support::buildClaimingBifc(kSize, kClaim, support::Claim::StreamCutShort));
    seed("fuzz_biff", "claiming-bifc-blocks",
         support::buildClaimingBifc(kSize, kClaim, support::Claim::BlocksFallShort));
    Bytes key = concat(support::bytesOf("KEY V1  "), concat(huge, huge));
    seed("fuzz_key", "hostile-key", concat(key, concat(le32(24), le32(24))));
    Bytes tlk = concat(support::bytesOf("TLK V1  "), {0, 0});
    seed("fuzz_tlk", "hostile-tlk", concat(concat(tlk, huge), huge));
}

void acmDecoderSeeds() {
    // Control prefix: bytes per read, buffer-size seed, seek seed, channels and failing reads.
    const Bytes controls[] = {{0, 1, 2, 0}, {1, 7, 3, 0}, {3, 9, 5, 5}, {13, 4, 8, 30 << 3}};
    int i = 0;
    for (const Bytes &stream : acmStreams()) {
        const Bytes &control = controls[i % std::size(controls)];
        seed("fuzz_acm_decoder", "acm" + std::to_string(i++), concat(control, stream));
    }
    for (const Bytes &stream : hostileAcmStreams()) {
        seed("fuzz_acm_decoder", "hostile" + std::to_string(i), concat(controls[0], stream));
        seed("fuzz_sources", "hostile" + std::to_string(i++), concat({0, 0}, stream));
    }
}

void acmEncoderSeeds() {
    // Control prefix: channels, WAVC, lossless and depth; rate; bit rate. The samples follow.
    const Bytes controls[] = {{0x01, 73, 0, 0},
                              {0x00, 73, 100, 0},
                              {0x69, 40, 0, 1},
                              {0x08, 160, 0, 0},
                              {0xb5, 73, 32, 1}};
    const support::Signal signals[] = {support::Signal::Music, support::Signal::Square,
                                       support::Signal::Sweep, support::Signal::FullNoise,
                                       support::Signal::Click};
    for (size_t i = 0; i < std::size(controls); ++i) {
        const uint32_t channels = (controls[i][0] & 3) + 1;
        const auto pcm = support::makeSignal(signals[i], 22050, channels, 3000 + 500 * i, 1);
        Bytes samples(pcm.samples.size() * 2);
        std::memcpy(samples.data(), pcm.samples.data(), samples.size());
        seed("fuzz_acm_encoder", "pcm" + std::to_string(i), concat(controls[i], samples));
    }
}

void sourcesSeeds() {
    // Control prefix: buffer-size seed, seek seed.
    std::vector<Bytes> streams = acmStreams();
    for (Bytes &ogg : vorbisStreams()) streams.push_back(std::move(ogg));
    for (size_t i = 0; i < streams.size(); ++i) {
        Bytes control = {uint8_t(i), uint8_t(3 * i + 1)};
        seed("fuzz_sources", "stream" + std::to_string(i), concat(control, streams[i]));
    }
}

// fuzz_vorbis's packet records (u16 length, u16 granule step, flags, bytes) of one encoding with
// the settings of mode: its audio packets, or with the identification and comment headers before
// them. flagsAt gives each
// audio packet's flags; the last one ends its stream.
Bytes vorbisRecords(int mode, uint64_t frames, bool withHeaders,
                    const std::function<uint8_t(size_t)> &flagsAt) {
    const fuzz::VorbisMode &m = fuzz::kVorbisModes[mode];
    const auto packets = support::encodeVorbisPackets(
        support::makeSignal(support::Signal::ToneAndNoise, m.rate, m.channels, frames), m.quality);
    Bytes out;
    int64_t granule = 0;
    for (size_t i = withHeaders ? 0 : 3; i < packets.size(); ++i) {
        if (i == 2) continue; // the codebooks are always the target's own
        const support::VorbisPacket &p = packets[i];
        const auto step = uint16_t(p.granule - granule);
        granule = p.granule;
        const uint8_t flags = uint8_t((i >= 3 ? flagsAt(i - 3) : 0) | (p.eos ? 8 : 0));
        out = concat(out, {uint8_t(p.bytes.size()), uint8_t(p.bytes.size() >> 8), uint8_t(step),
                           uint8_t(step >> 8), flags});
        out = concat(out, p.bytes);
    }
    return out;
}

void vorbisSeeds() {
    auto none = [](size_t) { return uint8_t(0); };
    seed("fuzz_vorbis", "noise", concat({0, 1}, vorbisRecords(0, 1500, false, none)));
    seed("fuzz_vorbis", "pages", concat({1, 2}, vorbisRecords(1, 3000, false, [](size_t i) {
                                            return uint8_t(i % 4 == 3);
                                        })));
    seed("fuzz_vorbis", "short", concat({2, 3}, vorbisRecords(2, 700, false, none)));
    // A second link with other settings: the flags of its first packet choose them.
    Bytes chained = concat({3, 4}, vorbisRecords(3, 900, false, none));
    Bytes second = vorbisRecords(1, 800, false, none);
    second[4] |= 1 << 4;
    seed("fuzz_vorbis", "chained", concat(chained, second));
    // A page left out in the middle.
    seed("fuzz_vorbis", "hole", concat({1, 5}, vorbisRecords(1, 6000, false, [](size_t i) {
                                           return uint8_t(i == 5 ? 5 : 0);
                                       })));
    seed("fuzz_vorbis", "headers", concat({4, 6}, vorbisRecords(0, 1000, true, none)));
}

void archiveSeeds() {
    using support::BiffEntry;
    using support::makeLocator;
    const std::vector<Bytes> streams = acmStreams();
    const std::vector<BiffEntry> entries = {
        {makeLocator(0, 0), 4, streams[0]},
        {makeLocator(0, 1), 1, support::bytesOf("not a sound")},
        {makeLocator(0, 2), 4, support::bytesOf("RIFF\x10\0\0\0WAVEfmt ")},
        {makeLocator(0, 3), 4, streams[3]},
        {makeLocator(0, 4), 4, {}},
    };
    const Bytes plain = support::buildBiff(entries);
    seed("fuzz_biff", "plain", plain);
    seed("fuzz_biff", "plain-one", support::buildBiff({entries[0]}));
    seed("fuzz_biff", "bif", support::buildBif(plain));
    seed("fuzz_biff", "bif-long-name", support::buildBif(plain, "sounds/long_archive_name.bif"));
    seed("fuzz_biff", "bifc", support::buildBifc(plain, {{100}, {0}, {250}}));
    seed("fuzz_biff", "bifc-short", support::buildBifc(plain, {{64, false, 80}}));
    seed("fuzz_biff", "bifc-corrupt", support::buildBifc(plain, {{100}, {100, true}}));
    const std::pair<const char *, Bytes> compressed[] = {
        {"bif", support::buildBif(plain)},
        {"bifc", support::buildBifc(plain, {{100}, {0}, {250}})},
        {"bifc-header-split", support::buildBifc(plain, {{7}, {300}})},
        {"bifc-corrupt", support::buildBifc(plain, {{100}, {100, true}})},
    };
    for (const auto &[name, bytes] : compressed) seed("fuzz_compressed_table", name, bytes);
    // The payload with its wrappers' controls: zlib level and damage, its amount, the block it
    // hits (or the stored name's length), the block sizes.
    const Bytes wrappers[] = {
        {0x22, 0, 0, 8, 0},                        // level 6, no damage, one block
        {0x20, 0, 0, 12, 3, 100, 0, 0, 0, 250, 0}, // level 0, an empty header among three blocks
        {0x1b, 7, 0, 1, 2, 64, 0, 200, 0},         // level 9, the second block declares 7 more
        {0x15, 30, 0, 0, 4, 16, 0, 16, 0, 16, 0, 16, 0}, // level 1, the total cut by 30
        {0x00, 9, 0, 5, 0},                              // the BIF's declared length 9 bytes longer
        {0x0e, 4, 0, 5, 0},                              // 4 bytes after the BIF's stream
        {0x80, 0, 64, 5, 0},                // the BIF's declared length a gigabyte longer
        {0x92, 0, 64, 0, 2, 64, 0, 200, 0}, // level 6, the BIFC's total a gigabyte more
    };
    int w = 0;
    for (const Bytes &control : wrappers)
        seed("fuzz_biff_compressed", "plain" + std::to_string(w++), concat(control, plain));
    seed("fuzz_biff_compressed", "empty", {0x23, 0, 0, 0, 0});
    // Bit 6: payloads that keep their own signature, compressed again or no archive at all.
    seed("fuzz_biff_compressed", "nested",
         concat({0x22 | 64, 0, 0, 8, 0}, support::buildBif(plain)));
    seed("fuzz_biff_compressed", "no-archive",
         concat({0x22 | 64, 0, 0, 8, 0}, support::bytesOf("KEY V1  not an archive")));

    using support::KeyArchive;
    using support::KeyResource;
    seed("fuzz_key", "key",
         support::buildKey({{"data:sounds.bif", 1},
                            {"music.bif", 2},
                            {"cd2:Speech.bif", 8 | 1},
                            {"locsound.bif", 1},
                            {"none.bif", 0},
                            {"data:sounds.bif", 4},
                            {"cd1:Locale.bif", 4},
                            {"data:LOCSOUND.TLK", 1}},
                           {{"HELLO", 4, makeLocator(0, 0)},
                            {"EIGHTCHR", 4, makeLocator(0, 1)},
                            {"AREA", 2, makeLocator(1, 0)},
                            {"THEME", 4, makeLocator(1, 3)},
                            {"VOICE", 4, makeLocator(2, 0x3fff)},
                            {"LOCAL", 4, makeLocator(3, 0)},
                            {"NOWHERE", 4, makeLocator(4, 0)},
                            {"AGAIN", 4, makeLocator(5, 0)},
                            {"HELLO2", 4, makeLocator(0, 0)},
                            {"LOCALE", 4, makeLocator(6, 1)},
                            {"NOTLOCAL", 4, makeLocator(7, 1)}}));
    seed("fuzz_key", "key-small", support::buildKey({{"a.bif", 1}}, {{"S", 4, makeLocator(0, 7)}}));

    seed("fuzz_tlk", "tlk",
         support::buildTlk({{"HELLO", "Hello there."},
                            {"", "No sound."},
                            {"EIGHTCHR", "Eight characters \xc3\xa9."},
                            {"HELLO", "Again, later."},
                            {"X", ""},
                            {"BAD", "\xff\xfe not UTF-8"},
                            {"FAR", "far", 1000}}));
    seed("fuzz_tlk", "tlk-area", support::buildTlk({{"A", "one"}, {"B", "two"}}, 400));
}

// fuzz_export's inputs: flags, the controls' seed, the playlist and endings (indices into the
// sounds, past them paths that name nothing), then the sounds.
Bytes exportInput(uint8_t flags, uint8_t seedByte, const Bytes &listed, const Bytes &endings,
                  const std::vector<Bytes> &sounds) {
    Bytes out = {flags, seedByte, uint8_t(listed.size() - 1)};
    out = concat(out, listed);
    out.push_back(uint8_t(endings.size()));
    out = concat(out, endings);
    for (const Bytes &sound : sounds)
        out = concat(concat(out, {uint8_t(sound.size()), uint8_t(sound.size() >> 8)}), sound);
    return out;
}

void exportSeeds() {
    const std::vector<Bytes> acm = acmStreams();
    const std::vector<Bytes> ogg = vorbisStreams();
    const Bytes stereo = acm[0], wavcMono = acm[1], mono44k = acm[2], vorbis = ogg[0];
    Bytes cut(stereo.begin(), stereo.begin() + long(stereo.size() / 2));
    // With three sounds an ending byte of 3 names nothing, 4 is the empty path, 5 lies below "~".
    seed("fuzz_export", "aiff-playlist",
         exportInput(0, 1, {0, 1, 2}, {3, 4, 0}, {stereo, wavcMono, vorbis}));
    // Bit 5: the last sound sounds beside, from memory, at its own rate.
    seed("fuzz_export", "wav-memory-beside",
         exportInput(1 | 4 | 32, 2, {0}, {}, {vorbis, mono44k}));
    seed("fuzz_export", "acm", exportInput(3, 6, {0, 1}, {}, {stereo, stereo}));
    // Bit 6: a stream made by the target sounds beside at the rate after the endings (96000).
    Bytes rated = exportInput(64, 7, {0}, {}, {stereo});
    const Bytes rate = le32(96000);
    rated.insert(rated.begin() + 5, rate.begin(), rate.end());
    seed("fuzz_export", "beside-at-96000", rated);
    seed("fuzz_export", "flac-over-old",
         exportInput(2 | 16, 3, {0, 3, 1}, {5, 1, 2}, {stereo, vorbis, wavcMono}));
    seed("fuzz_export", "missing-folder", exportInput(8, 4, {0}, {}, {stereo}));
    seed("fuzz_export", "cut-over-old", exportInput(16, 5, {1, 0}, {0}, {cut, stereo}));
}

// fuzz_game_dir's inputs, word by word (the layout of fuzz/fuzz_game_dir.cpp's header).
class GameInput {
public:
    Bytes bytes;

    GameInput &byte(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    GameInput &languages(std::initializer_list<std::string_view> ids) {
        byte(uint8_t(ids.size()));
        for (std::string_view id : ids) byte(fuzz::game::indexOf(fuzz::game::kLanguages, id));
        return *this;
    }
    // A node's kind and path; its contents follow.
    GameInput &node(fuzz::game::Kind kind, std::initializer_list<std::string_view> parts) {
        return byte(uint8_t(kind)).path(parts);
    }
    GameInput &path(std::initializer_list<std::string_view> parts) {
        byte(uint8_t(parts.size() - 1));
        return components(parts);
    }
    GameInput &components(std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            byte(fuzz::game::indexOf(fuzz::game::kComponents, part));
        return *this;
    }
    GameInput &archive(std::string_view name, uint8_t flags) {
        return byte(fuzz::game::indexOf(fuzz::game::kArchiveNames, name)).byte(flags);
    }
    GameInput &resource(std::string_view name, uint8_t archive, uint8_t file) {
        return byte(fuzz::game::indexOf(fuzz::game::kSoundNames, name))
            .byte(1)
            .byte(archive)
            .byte(file);
    }
    GameInput &text(std::string_view sound, std::string_view text) {
        return byte(fuzz::game::indexOf(fuzz::game::kSoundNames, sound))
            .byte(fuzz::game::indexOf(fuzz::game::kTexts, text));
    }
    // An archive's entry, a sound.
    GameInput &entry(uint8_t archive, uint8_t file) { return byte(archive).byte(file).byte(1); }
    // An archive asked for, with two localized lookups: (no name, "tlk") and ("locsound", "bif").
    GameInput &query(std::initializer_list<std::string_view> parts) {
        return path(parts).byte(0).byte(1).byte(1).byte(3);
    }
};

void gameDirSeeds() {
    using fuzz::game::Kind;
    GameInput game;
    game.languages({"de-DE", "en"}).byte(8);
    game.node(Kind::Key, {"chitin.key"})
        .byte(4)
        .archive("data:sounds.bif", 1)
        .archive("music.bif", 4)
        .archive("data:locsound.bif", 1)
        .archive("cd1:x.bif", 2)
        .byte(5)
        .resource("HELLO", 0, 0)
        .resource("EIGHTCHR", 0, 1)
        .resource("THEME", 1, 0)
        .resource("A", 2, 0)
        .resource("hello", 3, 2);
    game.node(Kind::Tlk, {"dialog.tlk"})
        .byte(3)
        .text("HELLO", "Hello there.")
        .text("THEME", "")
        .text("EIGHTCHR", "Eight \xc3\xa9.");
    game.node(Kind::Archive, {"data", "sounds.bif"}).byte(3).entry(0, 0).entry(0, 1).entry(0, 2);
    game.node(Kind::Archive, {"cd1", "music.bif"}).byte(1).entry(1, 0);
    game.node(Kind::Archive, {"lang", "de_DE", "locsound.bif"}).byte(1).entry(2, 0);
    game.node(Kind::Tlk, {"lang", "de_DE", "dialog.tlk"}).byte(1).text("HELLO", "\xff not UTF-8");
    game.node(Kind::Archive, {"cache", "cd1", "music.bif"}).byte(1).entry(3, 2);
    game.node(Kind::Dir, {"lang", "en_US", "sub"});
    game.byte(3)
        .query({"data", "sounds.bif"})
        .query({"cd1", "music.bif"})
        .query({"lang", "de_DE", "locsound.bif"})
        .query({"DATA", "sounds.bif"});
    seed("fuzz_game_dir", "game", game.bytes);

    // Near misses: names in other letter cases, files where folders are expected, a named pipe.
    GameInput near;
    near.languages({"EN"}).byte(7);
    near.node(Kind::Junk, {"CHITIN.KEY"}).byte(3).byte(1).byte(2).byte(3);
    near.node(Kind::Fifo, {"data", "a.key"});
    near.node(Kind::Key, {"data", "z.key"})
        .byte(1)
        .archive("DATA:Sounds.BIF", 1)
        .byte(1)
        .resource("HELLO", 0, 1);
    near.node(Kind::Junk, {"lang"}).byte(0);
    near.node(Kind::Dir, {"data", "dialog.tlk"});
    near.node(Kind::Tlk, {"Dialog.tlk"}).byte(1).text("HELLO", "Hello there.");
    near.node(Kind::Archive, {"data", "Sounds.BIF"}).byte(1).entry(0, 1);
    near.byte(1).query({"data", "Sounds.BIF"}).query({"cache", "x"});
    seed("fuzz_game_dir", "near-misses", near.bytes);

    // Symbolic links: a folder reached through one, a link to the folder itself, a loop.
    GameInput links;
    links.languages({"en", "de"}).byte(6);
    links.node(Kind::Key, {"chitin.key"})
        .byte(1)
        .archive("sub:loc.bif", 1)
        .byte(1)
        .resource("A", 0, 0);
    links.node(Kind::Symlink, {"sub"}).byte(1).components({"data"});
    links.node(Kind::Archive, {"data", "loc.bif"}).byte(1).entry(0, 0);
    links.node(Kind::Symlink, {"lang"}).byte(1).components({"x"});
    links.node(Kind::Symlink, {"x", "en"}).byte(0);
    links.node(Kind::Symlink, {"x", "de"}).byte(2).components({"x", "de"});
    links.byte(1).query({"sub", "loc.bif"}).query({"data", "loc.bif"});
    seed("fuzz_game_dir", "links", links.bytes);
}

plist_t stringArray(std::initializer_list<const char *> items) {
    plist_t array = plist_new_array();
    for (const char *item : items) plist_array_append_item(array, plist_new_string(item));
    return array;
}

// Each list in XML and in binary form.
void plistSeed(const std::string &name, plist_t root) {
    for (const char *form : {".xml", ".bin"}) {
        char *out = nullptr;
        uint32_t length = 0;
        if (form[1] == 'x')
            plist_to_xml(root, &out, &length);
        else
            plist_to_bin(root, &out, &length);
        if (!out) throw std::runtime_error("libplist cannot write " + name + form);
        seed("fuzz_plist", name + form, Bytes(out, out + length));
        std::free(out);
    }
    plist_free(root);
}

void plistSeeds() {
    plist_t table = plist_new_dict();
    plist_dict_set_item(table, "__NO_SOUNDS__", plist_new_string("No sounds in <%@> & more"));
    plist_dict_set_item(table, "__EPILOGUE_PLAYING__", plist_new_string("Ending \u2026 \xc3\xa9"));
    plist_dict_set_item(table, "__NESTED__", plist_new_string("__APPNAME__ __VERSION__"));
    plist_dict_set_item(table, "__NUMBER__", plist_new_uint(7));
    plistSeed("strings", table);

    plist_t defaults = plist_new_dict();
    plist_dict_set_item(defaults, "defaultVol", plist_new_real(0.5));
    plist_dict_set_item(defaults, "defaultLoop", plist_new_uint(1));
    plist_dict_set_item(defaults, "defaultLoopBIFF", plist_new_bool(0));
    plist_dict_set_item(defaults, "AppleLanguages", stringArray({"de-DE", "en"}));
    plistSeed("defaults", defaults);

    plist_t mus = plist_new_dict();
    plist_dict_set_item(mus, "files", stringArray({"/g/music/BD/BDa.acm", "/g/music/SPC1.acm"}));
    plist_dict_set_item(mus, "epilogues", stringArray({"/g/music/BD/BDend.acm", ""}));
    plist_dict_set_item(mus, "loop", plist_new_uint(1));
    plistSeed("mus", mus);
    plist_t musText = plist_new_dict();
    plist_dict_set_item(musText, "files", stringArray({"a.acm", "b.acm", "c.acm"}));
    plist_dict_set_item(musText, "loop", plist_new_string("2"));
    plistSeed("mus-loop-text", musText);

    plist_t every = plist_new_array();
    plist_array_append_item(every, plist_new_uint(uint64_t(-5)));
    plist_array_append_item(every, plist_new_real(-1.5e300));
    plist_array_append_item(every, plist_new_data("\x00\x01binary", 8));
    plist_array_append_item(every, plist_new_date(86400, 500000));
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "deeper", stringArray({"x"}));
    plist_array_append_item(every, inner);
    plistSeed("every-type", every);
}

// fuzz_mus's inputs: flags (exit status, run through the script, make a renderer), the MUS
// path and the script's error text (each a length byte and its bytes), then its output.
void musSeed(const std::string &name, uint8_t flags, const std::string &musPath,
             const std::string &errorText, plist_t root) {
    Bytes out = {flags, uint8_t(musPath.size())};
    out = concat(concat(out, support::bytesOf(musPath)), {uint8_t(errorText.size())});
    out = concat(out, support::bytesOf(errorText));
    if (root) {
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        if (!xml) throw std::runtime_error("libplist cannot write " + name);
        out = concat(out, Bytes(xml, xml + length));
        std::free(xml);
        plist_free(root);
    }
    seed("fuzz_mus", name, out);
}

void musSeeds() {
    // Names of the sounds fuzz_mus lays out in its working directory.
    plist_t playlist = plist_new_dict();
    plist_dict_set_item(playlist, "files", stringArray({"a.acm", "b.wav", "c.ogg", "none.acm"}));
    plist_dict_set_item(playlist, "epilogues", stringArray({"", "music/end.acm", "", ""}));
    plist_dict_set_item(playlist, "loop", plist_new_uint(1));
    musSeed("playlist", 4 | 8, "music/BD.mus", "", playlist);

    plist_t bytes = plist_new_dict();
    plist_t files = plist_new_array();
    plist_array_append_item(files, plist_new_data("\xe9t\xe9.acm", 7));
    plist_array_append_item(files, plist_new_string("a.acm"));
    plist_dict_set_item(bytes, "files", files);
    plist_dict_set_item(bytes, "loop", plist_new_string("1"));
    musSeed("name-as-data", 4 | 8, "./music/../\xe9.mus", "", bytes);

    musSeed("script-says-why", 4 | 2, "../x.mus", "mus.py: x.mus: no such playlist\n", nullptr);
    musSeed("script-fails-silently", 4 | 3, "\xff\xfe.mus", "", nullptr);

    plist_t odd = plist_new_dict();
    plist_dict_set_item(odd, "files", stringArray({"c.ogg", "a.acm"}));
    plist_dict_set_item(odd, "epilogues", plist_new_string("not a list"));
    plist_dict_set_item(odd, "loop", plist_new_uint(uint64_t(-2)));
    musSeed("in-place", 8, "/abs/odd.mus", "", odd);
}

} // namespace

// The encoder's inputs: one short sound in each of several containers and sample kinds, and a
// FLAC that claims 2^31 frames. Control prefix: the read sizes' seed.
void soundFileSeeds() {
    const support::TempDir dir;
    const support::Pcm pcm = support::makeMusic(11025, 2, 3000, 3);
    // Opus takes a few rates only.
    const support::Pcm opus = support::makeMusic(48000, 2, 3000, 3);
    const struct {
        const char *name;
        int format;
        const support::Pcm &pcm;
    } files[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, pcm},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, pcm},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, pcm},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, pcm},
        {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, opus},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, pcm},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, pcm},
        {"au", SF_FORMAT_AU | SF_FORMAT_ULAW, pcm},
    };
    const auto bytesOf = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    uint8_t control = 0;
    for (const auto &file : files) {
        const std::string path =
            support::writeSoundFile((dir.path() / file.name).string(), file.pcm, file.format);
        seed("fuzz_sound_file", file.name, concat({control++}, bytesOf(path)));
    }
    const std::string flac = support::writeSoundFile((dir.path() / "claiming.flac").string(), pcm,
                                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    support::claimFlacFrames(flac, uint64_t{1} << 31);
    seed("fuzz_sound_file", "claiming.flac", concat({control}, bytesOf(flac)));
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    try {
        acmDecoderSeeds();
        acmEncoderSeeds();
        sourcesSeeds();
        vorbisSeeds();
        archiveSeeds();
        gameDirSeeds();
        exportSeeds();
        hostileArchiveSeeds();
        plistSeeds();
        musSeeds();
        soundFileSeeds();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    std::printf("make_seeds: %d seeds in %s\n", gCount, gRoot.c_str());
    return 0;
}
