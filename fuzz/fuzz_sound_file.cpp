// The encoder's inputs on arbitrary bytes, written to a file as a user would hand one over, and
// read as the encoder reads them (inputs::openSoundFile): what the player's own sources read (ACM,
// WAVC, Ogg Vorbis) through them, everything else through libsndfile (WAV, AIFF, FLAC, Opus, MP3
// and what else it knows).
//
// Input: a 1-byte control prefix (seed of the read sizes and seek targets), then the file's bytes.
//
// Checks, beyond "no crash, no leak, no hang": what opens has a rate and channels; a read writes
// at most the frames asked for; positions stay within the length; through libsndfile a read moves
// the position by the frames it gave, a seek within the length lands there or leaves the position,
// and a source that reads to its end without a failure gave as many frames as it claims; the heap
// stays in proportion to the file, whatever length it claims (a FLAC claiming 2^31 frames
// allocated 8.6 GB).

#include "base/log.h"
#include "fuzz/check.h"
#include "inputs/sound_encoding.h"
#include "sources/acm_data.h"
#include "sources/vorbis_data.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fuzz::require;
using fuzz::Rng;

// Frames read per file, so that a file declaring hours of sound costs bounded time.
constexpr uint64_t kMaxFrames = 1 << 17;

std::string gPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    char dir[] = "/tmp/fuzz_sound_file.XXXXXX";
    require(::mkdtemp(dir) != nullptr, "no folder for the sound file");
    gPath = std::string(dir) + "/sound";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Beside what the file holds: libsndfile's and its decoders' own buffers, or one ACM stream.
    const fuzz::HeapBound bound(size, 64, fuzz::kAcmStreamBytes + (32ull << 20));
    if (size < 1) return 0;
    Rng rng{data[0] * 2654435761u + 3};
    {
        FILE *file = std::fopen(gPath.c_str(), "wb");
        require(file != nullptr, "the sound file cannot be written");
        require(std::fwrite(data + 1, 1, size - 1, file) == size - 1, "the sound file is short");
        std::fclose(file);
    }
    base::Result<std::unique_ptr<SoundSource>> opened = inputs::openSoundFile(gPath);
    if (!opened) {
        require(!opened.failure().reason.empty(), "a refusal without a reason");
        return 0;
    }
    std::unique_ptr<SoundSource> source = std::move(opened).value();
    const uint32_t channels = source->channels();
    require(source->rate() > 0 && channels > 0, "a sound without a rate or channels");
    require(source->PCMTell() == 0, "a new source not at its start");

    // libsndfile's positions count the frames it gives; the player's own sources follow what a
    // damaged stream says of its positions, within the length (fuzz_sources, fuzz_vorbis).
    const bool exact =
        !dynamic_cast<ACMData *>(source.get()) && !dynamic_cast<ACMVorbisData *>(source.get());
    std::vector<int16_t> samples;
    uint64_t read = 0;
    for (int empty = 0; read < kMaxFrames && empty < 4;) {
        const size_t want = 1 + fuzz::readSize(rng) / 2 / channels;
        samples.resize(want * channels);
        const uint64_t before = source->PCMTell();
        const size_t got = source->readFrames(samples.data(), want);
        require(got <= want, "a read of more frames than asked for");
        require(source->PCMTell() <= source->PCMTotal(), "a position past the length");
        require(!exact || source->PCMTell() == before + got,
                "a read moved the position by other than it gave");
        read += got;
        empty = got == 0 ? empty + 1 : 0;
    }
    if (exact && read < kMaxFrames && source->readFailure())
        require(read == source->PCMTotal(), "a whole read gave other than the frames it claims");

    const uint64_t total = source->PCMTotal();
    for (int i = 0; i < 2 && total > 0; ++i) {
        const uint64_t frame = rng.next() % total, before = source->PCMTell();
        source->PCMSeek(frame);
        // libsndfile cannot seek every file it reads: such a seek leaves the position.
        const uint64_t at = source->PCMTell();
        require(at <= total, "a position past the length after a seek");
        require(!exact || at == frame || at == before,
                "a seek landed elsewhere than asked or before");
    }
    return 0;
}
