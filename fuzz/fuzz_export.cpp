// Playback and export over fuzzed sounds: a renderer over a playlist of the input's sounds (or one
// sound in memory, as an archive entry plays) is driven through its controls while a hand-pulled
// output takes its samples, beside a second renderer sounding at its own rate (the mixer resamples
// it), then a copy of it exports to a file, as the documents do.
//
// Input:
//   byte 0: bits 0-1 the container (AIFF, WAV, FLAC, ACM); bit 2: one sound in memory instead of
//           a playlist; bit 3: the target's folder is missing; bit 4: a file is there already;
//           bit 5: the last sound plays beside it, from memory; bit 6: a Vorbis stream made here
//           plays beside it instead, at any rate
//   byte 1: seed of the controls and pulls
//   byte 2: the playlist: a count (mod 5, plus 1), then per entry a byte: a sound's index, or past
//           the sounds a path that names nothing
//   then the endings: a count (mod 6), then per ending a byte: a sound's index, past them a path
//           that names nothing, the empty path, or one below "~" that names nothing
//   with bit 6: the rate of the stream beside, a u32 (0 counts as 1)
//   then the sounds, each a u16 length and its bytes, written to files of their own
//
// Checks: positions, the loop point and the ending's range stay fractions of the whole, the
// epilogue state one of its four values, and the output samples within full scale for each voice,
// whatever the controls did. The export either fails or writes exactly what the sounds decode to
// on their own (each written entry from its start to its end, then the last ending listed), under
// the first entry's rate and channels (for ACM, which is lossy, as many frames); a failure names
// its reason, leaves the old file as it was, and leaves nothing beside it. A sound that does not
// decode whole, to its end, makes the export fail.

#include "base/log.h"
#include "fuzz/check.h"
#include "playback/audio_output.h"
#include "playback/renderer.h"
#include "sources/open.h"
#include "tests/support/manual_audio_output.h"
#include "tests/support/signals.h"
#include "tests/support/vorbis_writer.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fuzz::require;
using fuzz::Rng;
using Bytes = std::vector<uint8_t>;

// Sample bytes an export may write per input; a header declaring hours of sound is left unexported.
constexpr uint64_t kMaxExportBytes = 8 << 20;

std::string gDir;
support::ManualAudioOutput *gOutput = nullptr; // the process's output, made when a voice joins
std::vector<support::VorbisPacket> gBeside;    // a short mono stream, its rate set per input

// The stream beside at a rate the encoder would not take: the identification header holds the
// rate at bytes 12 to 15, and nothing else depends on it.
Bytes vorbisAt(uint32_t rate) {
    std::vector<support::VorbisPacket> packets = gBeside;
    for (int i = 0; i < 4; ++i) packets[0].bytes[12 + size_t(i)] = uint8_t(rate >> (8 * i));
    return support::writeOgg(packets);
}

std::string soundPath(size_t i) {
    return gDir + "/s" + std::to_string(i);
}

Bytes readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    require(bool(out), "cannot write a file of the input");
}

// A sound as the export reads it, decoded on its own: its samples from the start until a read
// gives nothing, and whether it decoded whole, to its end.
struct Decoded {
    std::vector<int16_t> samples;
    bool complete = true;
};

Decoded decode(SoundSource &source) {
    Decoded d;
    source.PCMSeek(0);
    if (source.PCMTotal() * source.channels() == 0) return d;
    std::vector<int16_t> buf(32768);
    const size_t frames = buf.size() / source.channels();
    for (size_t got; (got = source.readFrames(buf.data(), frames)) > 0;)
        d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + got * source.channels());
    // Reading goes on past a block that does not decode, but such a sound is not written.
    d.complete = bool(source.readFailure());
    return d;
}

// The sounds the export writes, in order, decoded on their own; none when they would exceed the
// budget.
struct Expected {
    uint32_t rate = 0, channels = 0;
    std::vector<int16_t> samples;
    bool complete = true;
};

std::optional<Expected> expectedExport(const std::vector<std::unique_ptr<SoundSource>> &sources) {
    uint64_t bytes = 0;
    for (const auto &s : sources) bytes += s->PCMTotal() * s->channels() * 2;
    if (bytes > kMaxExportBytes) return std::nullopt;
    Expected e;
    e.rate = sources.front()->rate();
    e.channels = sources.front()->channels();
    for (const auto &s : sources) {
        const Decoded d = decode(*s);
        e.samples.insert(e.samples.end(), d.samples.begin(), d.samples.end());
        e.complete = e.complete && d.complete;
    }
    // Whole frames of the first entry's width; what a source of other channels leaves is dropped.
    e.samples.resize(e.samples.size() - e.samples.size() % e.channels);
    return e;
}

// The renderer, or null; a refusal must say why.
std::unique_ptr<ACMRenderer> made(ACMRenderer::Made m) {
    if (m) return std::move(m).value();
    require(!m.failure().reason.empty(), "a renderer refused without a reason");
    return nullptr;
}

void checkPositions(const ACMRenderer &r) {
    const double pct = r.pct(), loop = r.loopPct();
    require(pct >= 0.0 && pct <= 1.0, "a position outside the whole");
    require(loop >= 0.0 && loop <= 1.0, "a loop point outside the whole");
    double start = -1, end = -1, delta = -1;
    r.getEpilogueStartPct(&start, &end, &delta);
    require(start >= 0.0 && start <= end && end <= 1.0 && delta >= 0.0 && delta <= 1.0,
            "an ending's range outside the whole");
    require(r.epilogueState() >= EpilogueNone && r.epilogueState() <= EpiloguePlaying,
            "an epilogue state of no name");
}

// The voice beside starts first or second, and comes and goes: the output opens at the rate of
// the voice that finds it silent, and the other is resampled.
void drive(ACMRenderer &r, ACMRenderer *beside, Rng &rng, size_t entries) {
    static const double kFractions[] = {-0.5, 0.0, 0.3, 0.5, 0.99, 1.0, 2.0, NAN};
    // Each voice adds at most full scale, which -32768 passes by a little.
    const float limit = (beside ? 2.0f : 1.0f) * 32768.0f / 32767.0f;
    const bool besideFirst = rng.next() & 1;
    if (beside && besideFirst) beside->start();
    r.start();
    if (beside && !besideFirst) beside->start();
    for (int step = 0; step < 24; ++step) {
        switch (rng.next() % 8) {
        case 0:
            r.setDoesLoop(rng.next() & 1);
            break;
        case 1:
            r.setLoopIndex(rng.next() % (entries + 2));
            break;
        case 2:
            r.doEpilogue(rng.next() & 1);
            break;
        case 3:
            r.gotoPct(kFractions[rng.next() % std::size(kFractions)]);
            break;
        case 4: {
            ACMRenderer &which = beside && rng.next() % 3 == 0 ? *beside : r;
            if (rng.next() & 1)
                which.start();
            else
                which.stop();
            break;
        }
        case 5:
            r.setAmp(double(rng.next() % 5) / 4.0);
            break;
        default: {
            static const uint32_t kFrames[] = {1, 7, 100, 1024, 4096};
            gOutput->pull(kFrames[rng.next() % std::size(kFrames)]);
            for (size_t i = 0; i < gOutput->left().size(); ++i)
                require(std::fabs(gOutput->left()[i]) <= limit &&
                            std::fabs(gOutput->right()[i]) <= limit,
                        "an output sample beyond full scale");
        }
        }
        checkPositions(r);
        require(r.loopIndex() < entries || r.loopIndex() == 0, "a loop index past the entries");
    }
}

void checkFile(const std::string &path, int format, const Expected &e) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    require(file != nullptr, "the exported file does not open");
    require((info.format & SF_FORMAT_TYPEMASK) == format, "the exported file's container");
    require(uint32_t(info.channels) == e.channels && uint32_t(info.samplerate) == e.rate,
            "the exported file's channels or rate");
    std::vector<int16_t> samples(e.samples.size() + uint64_t(info.channels));
    const sf_count_t frames = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    require(uint64_t(info.frames) * e.channels == e.samples.size() && frames == info.frames,
            "the exported file's length");
    samples.resize(e.samples.size());
    require(samples == e.samples, "the exported samples differ from the sounds'");
}

// The encoder is lossy: its stream must decode to as many frames, at the rate and channels.
void checkACM(const std::string &path, const Expected &e) {
    sources::Opened decoded = sources::open(path);
    require(bool(decoded), "the exported ACM file does not open");
    require(decoded->rate() == e.rate && decoded->channels() == e.channels,
            "the exported ACM file's rate or channels");
    require(decoded->PCMTotal() * e.channels == e.samples.size(), "the exported ACM file's length");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    playback::setAudioOutputFactory([] {
        auto output = std::make_unique<support::ManualAudioOutput>();
        gOutput = output.get();
        return output;
    });
    char tmpl[] = "/tmp/fuzz_export.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make a private folder");
    gDir = tmpl;
    std::atexit([] { fs::remove_all(gDir); });
    gBeside = support::encodeVorbisPackets(
        support::makeSignal(support::Signal::Tone, 8000, 1, 3000), 0.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Beside what the input holds: the sources of the playlist (five entries and five endings), of
    // its copy and of the renderer beside, and the mixer's room for a voice of up to 64 times the
    // output's rate.
    const fuzz::HeapBound bound(size, 64, 24 * fuzz::kAcmStreamBytes);
    if (size < 3) return 0;
    static const int kFormats[] = {SF_FORMAT_AIFF, SF_FORMAT_WAV, SF_FORMAT_FLAC, 0};
    static const ExportFormat kExports[] = {ExportFormat::AIFF, ExportFormat::WAV,
                                            ExportFormat::FLAC, ExportFormat::ACM};
    const uint8_t flags = data[0];
    Rng rng{data[1] * 2654435761u + 17};
    size_t at = 2;
    auto byte = [&] { return at < size ? data[at++] : uint8_t(0); };
    std::vector<uint8_t> listed(byte() % 5 + 1);
    for (uint8_t &b : listed) b = byte();
    std::vector<uint8_t> endings(byte() % 6);
    for (uint8_t &b : endings) b = byte();
    uint32_t besideRate = 0;
    if (flags & 64)
        for (int i = 0; i < 4; ++i) besideRate |= uint32_t(byte()) << (8 * i);
    std::vector<Bytes> sounds;
    while (at + 2 <= size && sounds.size() < 6) {
        const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        sounds.emplace_back(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    if (sounds.empty()) return 0;

    fs::remove_all(gDir);
    fs::create_directory(gDir);
    for (size_t i = 0; i < sounds.size(); ++i) writeBytes(soundPath(i), sounds[i]);
    const std::string none = gDir + "/none";
    auto pathOf = [&](uint8_t b, bool ending) -> std::string {
        const size_t k = b % (sounds.size() + (ending ? 3 : 1));
        if (k < sounds.size()) return soundPath(k);
        if (k == sounds.size()) return none;
        return k == sounds.size() + 1 ? "" : "~/.skaldwick-fuzz-none/x.acm";
    };

    // What the renderer is made of, opened on its own: the entries that open, then the last
    // ending listed beside one of them, when it opens.
    std::unique_ptr<ACMRenderer> renderer;
    std::vector<std::unique_ptr<SoundSource>> written;
    size_t entries = 1;
    if (flags & 4) {
        renderer = made(ACMRenderer::initWithData(base::makeBytes(sounds[0])));
        if (auto s = sources::open(base::makeBytes(sounds[0])))
            written.push_back(std::move(s).value());
    } else {
        std::vector<std::string> files;
        for (uint8_t b : listed) files.push_back(pathOf(b, false));
        std::optional<std::vector<std::string>> epilogues;
        if (!endings.empty()) {
            epilogues.emplace();
            for (uint8_t b : endings) epilogues->push_back(pathOf(b, true));
        }
        std::optional<std::string> last;
        for (size_t i = 0; i < files.size(); ++i) {
            auto s = sources::open(files[i]);
            if (!s) continue;
            written.push_back(std::move(s).value());
            if (epilogues && i < epilogues->size()) last = (*epilogues)[i];
        }
        entries = written.size();
        if (!written.empty() && last)
            if (auto s = sources::open(*last)) written.push_back(std::move(s).value());
        renderer = made(ACMRenderer::initWithPlaylist(std::move(files), std::move(epilogues)));
    }
    require(bool(renderer) == !written.empty(), "a renderer without sounds, or none with them");
    if (!renderer) return 0;
    checkPositions(*renderer);
    std::unique_ptr<ACMRenderer> beside;
    if (flags & 64)
        beside =
            made(ACMRenderer::initWithData(base::makeBytes(vorbisAt(std::max(besideRate, 1u)))));
    else if (flags & 32)
        beside = made(ACMRenderer::initWithData(base::makeBytes(sounds.back())));
    drive(*renderer, beside.get(), rng, entries);
    beside.reset();
    renderer->stop();

    const std::optional<Expected> expected = expectedExport(written);
    if (!expected) return 0;
    std::unique_ptr<ACMRenderer> copy = made(renderer->copy());
    require(copy != nullptr, "a renderer that cannot be copied");

    const int format = kFormats[flags & 3];
    const std::string folder = flags & 8 ? gDir + "/missing" : gDir;
    const std::string target = folder + "/out";
    const Bytes old = {'o', 'l', 'd'};
    if (flags & 16 && !(flags & 8)) writeBytes(target, old);
    const base::Status exported = copy->exportTo(target, kExports[flags & 3]);

    for (const auto &entry : fs::directory_iterator(gDir))
        require(entry.path().filename().string().rfind(".out", 0) != 0,
                "a partial export left beside the target");
    // Without a whole frame nothing is written, in any container.
    const bool noFrame = expected->samples.empty();
    if (exported) {
        require(expected->complete, "an export of a sound that does not decode whole");
        require(!noFrame, "an export of no samples");
        if (format)
            checkFile(target, format, *expected);
        else
            checkACM(target, *expected);
        return 0;
    }
    const std::string &reason = exported.failure().reason;
    require(!reason.empty(), "a failed export without a reason");
    // With every sound whole, only the container or the encoder can refuse (no frame, a rate or
    // channel count it cannot hold), or the folder be missing.
    if (expected->complete)
        require(reason.rfind("Can't create", 0) == 0 || reason.rfind("Can't encode", 0) == 0 ||
                    (noFrame && reason.find("would hold no samples") != std::string::npos),
                "an export of whole sounds failed");
    if (flags & 16 && !(flags & 8))
        require(readBytes(target) == old, "a failed export changed the old file");
    else
        require(!fs::exists(target), "a failed export left a file");
    return 0;
}
