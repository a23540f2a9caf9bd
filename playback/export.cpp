#include "playback/export.h"

#include "base/log.h"
#include "base/reasons.h"
#include "playback/acm_file.h"
#include "playback/playlist.h"
#include "playback/reasons.h"
#include "playback/replace_file.h"
#include "sources/sound_source.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <unistd.h>

using playback::reason;

namespace {

// Samples per block, as the sources are asked for them.
constexpr size_t kTransferSamples = 65536;

// The container libsndfile writes for the format, and its compression level (0 to 1) for a
// compressed one, else negative.
// The container libsndfile writes for the format. The plain PCM ones take the blocks as they are
// in the byte order they store (the writer's thread swaps them, faster than libsndfile would);
// a compressed one takes samples, at its compression level (0 to 1).
struct Container {
    int format;
    bool raw;
    std::endian order = std::endian::native;
    double compression = -1;
};

// FLAC level 5 of libFLAC's 0 to 8 (libsndfile takes level / 8), the flac tool's default: files
// of its size (within 0.05% on music, noise and decoded ACM) in 1.03 to 1.11 times its time, about
// 0.7 s for ten minutes of 22050 Hz stereo (bench/playback). Level 2 takes two thirds of that but
// writes 0.2% to 0.8% more there, 2.6% more on a tone in noise and 5% on pulse trains; level 8
// saves up to 3% on music in twice the time.
constexpr double kFlacCompression = 5.0 / 8.0;

Container containerFor(ExportFormat format) {
    switch (format) {
    case ExportFormat::WAV:
        return {SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, std::endian::little};
    case ExportFormat::FLAC:
        return {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, std::endian::native, kFlacCompression};
    case ExportFormat::AIFF:
    case ExportFormat::ACM:
        break;
    }
    // Plain AIFF stores 16-bit samples big-endian; asking for big-endian explicitly makes AIFC.
    return {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, std::endian::big};
}

// Each sample's two bytes the other way round.
void swapBytes(short *samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<short>(__builtin_bswap16(static_cast<uint16_t>(samples[i])));
}

// What a file of the format is called, the name it ends in, and the most bytes of 16-bit samples
// it holds.
struct FormatFacts {
    const base::Phrase &file;
    const char *suffix;
    uint64_t capacity;
};

FormatFacts factsOf(ExportFormat format) {
    // The RIFF and FORM chunks count their bytes in 32 bits, headers included.
    constexpr uint64_t kChunked = 0xffffffffull - 1024;
    switch (format) {
    case ExportFormat::WAV:
        return {reason("__A_WAV_FILE__"), "wav", kChunked};
    case ExportFormat::FLAC:
        // 36 bits of frames: more than any game's sound.
        return {reason("__A_FLAC_FILE__"), "flac", (uint64_t{1} << 36) * 2};
    case ExportFormat::ACM:
        // The header counts the values, over all channels, in 32 bits.
        return {reason("__AN_ACM_FILE__"), "acm", 0xffffffffull * 2};
    case ExportFormat::AIFF:
        break;
    }
    return {reason("__AN_AIFF_FILE__"), "aiff", kChunked};
}

// What an export of the playlist writes: every entry, then the last listed epilogue.
uint64_t sampleBytes(const playback::Playlist &playlist) {
    uint64_t bytes = 0;
    const auto add = [&](const SoundSource *source) {
        bytes += source->PCMTotal() * source->channels() * 2;
    };
    for (const auto &entry : playlist.entries()) add(entry.get());
    if (const SoundSource *final = playlist.lastListedEpilogue()) add(final);
    return bytes;
}

std::string gibibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
    return text;
}

} // namespace

namespace playback {

// Where an export's blocks go: the sources read samples into room(), then write() takes them.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual int16_t *room() = 0;
    virtual size_t roomSamples() const = 0;
    // The block of count samples just read into room(); after a write failed, why.
    virtual base::Status write(size_t count) = 0;
    // After the last block: why not, when a write failed.
    virtual base::Status finish() { return {}; }
};

} // namespace playback

namespace {

// Writes the blocks' whole frames to the file on a thread of its own, so that encoding (FLAC)
// overlaps the decoding of the next blocks. A partial frame left at the end of a block by a source
// of another channel count is carried to the front of the next block.
class BlockWriter : public playback::ExportSink {
public:
    BlockWriter(SNDFILE *file, size_t channels, const Container &container)
        : _file(file), _channels(channels), _container(container), _carry(channels) {
        for (Block &block : _blocks) _free.push_back(&block);
        _filling = _take();
        _thread = std::jthread([this] { _writeBlocks(); });
    }
    ~BlockWriter() override { static_cast<void>(finish()); }

    int16_t *room() override { return _filling->samples.data() + _held; }
    size_t roomSamples() const override { return kTransferSamples - _held; }

    base::Status write(size_t count) override {
        const size_t samples = _held + count;
        _filling->whole = samples - samples % _channels;
        _held = samples - _filling->whole;
        std::copy_n(_filling->samples.data() + _filling->whole, _held, _carry.data());
        {
            std::lock_guard lock(_mutex);
            _written.push_back(_filling);
        }
        _changed.notify_all();
        _filling = _take();
        std::copy_n(_carry.data(), _held, _filling->samples.data());
        return _status();
    }

    base::Status finish() override {
        if (_thread.joinable()) {
            {
                std::lock_guard lock(_mutex);
                _finished = true;
            }
            _changed.notify_all();
            _thread.join();
        }
        return _status();
    }

private:
    struct Block {
        std::vector<short> samples = std::vector<short>(kTransferSamples);
        size_t whole = 0; // samples of whole frames to write
    };

    base::Status _status() const {
        std::lock_guard lock(_mutex);
        if (_error.empty()) return {};
        return base::Failure(_error);
    }

    // The walk's thread: the next block to fill, once the writer has done with one.
    Block *_take() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return !_free.empty(); });
        Block *block = _free.back();
        _free.pop_back();
        return block;
    }

    // The writer's thread: blocks in the order handed over; after a failed write the rest are
    // dropped.
    void _writeBlocks() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _changed.wait(lock, [this] { return !_written.empty() || _finished; });
            if (_written.empty()) return;
            Block *block = _written.front();
            _written.pop_front();
            if (_error.empty()) {
                lock.unlock();
                const std::string error = _put(*block);
                lock.lock();
                _error = error;
            }
            _free.push_back(block);
            _changed.notify_all();
        }
    }

    // Writes a block; libsndfile's reason when it could not.
    std::string _put(Block &block) {
        if (block.whole < _channels) return {};
        short *samples = block.samples.data();
        if (_container.raw) {
            if (_container.order != std::endian::native) swapBytes(samples, block.whole);
            const auto bytes = static_cast<sf_count_t>(block.whole * sizeof(short));
            if (sf_write_raw(_file, samples, bytes) == bytes) return {};
        } else {
            const auto frames = static_cast<sf_count_t>(block.whole / _channels);
            if (sf_writef_short(_file, samples, frames) == frames) return {};
        }
        const std::string error = sf_strerror(_file);
        base::log("%s: %s", _container.raw ? "sf_write_raw" : "sf_writef_short", error.c_str());
        return error;
    }

    // Two blocks would do; more let the decoding run ahead while a block takes long to encode.
    static constexpr size_t kBlocks = 4;

    SNDFILE *_file;
    size_t _channels;
    Container _container;
    Block _blocks[kBlocks];
    // The walk's: the block being filled, and the partial frame carried from the one before.
    Block *_filling = nullptr;
    std::vector<int16_t> _carry;
    size_t _held = 0;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Block *> _free;
    std::deque<Block *> _written;
    bool _finished = false;
    std::string _error; // the first write's failure
    std::jthread _thread;
};

// Gathers the samples for the encoder, which needs them all.
// Hands each block of the walk to one of the encoder's reads, keeping what the encoder or the
// output said when it refused one.
class PieceSink : public playback::ExportSink {
public:
    explicit PieceSink(const std::function<base::Status(std::span<const int16_t>)> &piece)
        : _piece(piece) {}
    int16_t *room() override { return _block.data(); }
    size_t roomSamples() const override { return _block.size(); }
    base::Status write(size_t count) override {
        base::Status taken = _piece({_block.data(), count});
        if (!taken) _accepted = taken;
        return taken;
    }

    // Success while every block was taken, else why one was refused.
    const base::Status &accepted() const { return _accepted; }

private:
    const std::function<base::Status(std::span<const int16_t>)> &_piece;
    std::vector<int16_t> _block = std::vector<int16_t>(kTransferSamples);
    base::Status _accepted;
};

} // namespace

namespace playback {
namespace {

// Every entry, then the epilogue at the last position of the epilogue list, from their starts
// into sink; blockWritten after each block of an entry.
base::Status exportWalk(const Playlist &playlist, ExportSink &sink, const std::string &path,
                        const std::function<void()> &blockWritten) {
    auto writeFailed = [&](const base::Status &written) {
        return base::Failure(
            base::Text(reason("__CANNOT_WRITE__"), {path, written.failure().text}));
    };
    // Reads a source from its start to its end into the sink.
    auto writeSource = [&](SoundSource *source, bool reportProgress) -> base::Status {
        source->PCMSeek(0);
        if (source->PCMTotal() * source->channels() * 2 == 0) return {};
        const size_t channels = source->channels();
        for (;;) {
            const size_t got = source->readFrames(sink.room(), sink.roomSamples() / channels);
            if (got == 0) break;
            if (base::Status written = sink.write(got * channels); !written)
                return writeFailed(written);
            if (reportProgress && blockWritten) blockWritten();
        }
        // Samples past a block that did not decode would be another sound than the file holds.
        if (base::Status read = source->readFailure(); !read)
            return base::Failure(base::Text(reason("__SOUND_DID_NOT_DECODE__"), {path}), {},
                                 std::make_shared<const base::Failure>(read.failure()));
        return {};
    };

    for (const auto &entry : playlist.entries())
        if (base::Status written = writeSource(entry.get(), true); !written) return written;
    // The last epilogue listed ends the file, whether or not the list is as long as the playlist.
    if (SoundSource * final = playlist.lastListedEpilogue())
        if (base::Status written = writeSource(final, false); !written) return written;
    if (base::Status finished = sink.finish(); !finished) return writeFailed(finished);
    return {};
}

// Past the container's size the file would be written with a wrapped length and read back as
// another sound.
base::Status fitsFormat(const Playlist &playlist, const std::string &path, ExportFormat format,
                        const std::vector<ExportFormat> &alternatives) {
    const uint64_t bytes = sampleBytes(playlist);
    if (bytes <= factsOf(format).capacity) return {};
    const FormatFacts facts = factsOf(format);
    std::vector<base::Text> arguments{path, gibibytes(bytes), facts.file,
                                      gibibytes(facts.capacity)};
    for (const ExportFormat other : alternatives) {
        if (bytes > factsOf(other).capacity) continue;
        arguments.emplace_back(factsOf(other).suffix);
        return base::Failure(base::Text(reason("__TOO_LARGE_ALTERNATIVE__"), arguments));
    }
    return base::Failure(base::Text(reason("__TOO_LARGE_FOR_FORMAT__"), arguments));
}

} // namespace

base::Status exportPlaylist(const Playlist &playlist, const std::string &path, ExportFormat format,
                            const std::function<void()> &blockWritten,
                            const std::vector<ExportFormat> &alternatives) {
    if (const base::Status fits = fitsFormat(playlist, path, format, alternatives); !fits)
        return fits;
    SoundSource *first = playlist.entries().front().get();
    const size_t channels = first->channels();
    // Without a whole frame there is no sound to write, in any container: libsndfile writes no
    // FLAC stream then, the encoder no ACM stream, and an AIFF or WAV file would play nothing.
    if (sampleBytes(playlist) < 2 * channels)
        return base::Failure(base::Text(reason("__NO_SAMPLES__"), {path}));
    if (format == ExportFormat::ACM) {
        const base::Result<ACMEncoded> encoded = exportACM(playlist, path, {}, blockWritten);
        if (!encoded) return encoded.failure();
        return {};
    }
    const double rate = first->rate();
    const Container container = containerFor(format);

    SF_INFO info{};
    info.samplerate = static_cast<int>(first->rate());
    info.channels = static_cast<int>(channels);
    info.format = container.format;

    const base::Result<std::string> target = writeTarget(path);
    if (!target)
        return base::Failure(base::Text(reason("__CANNOT_WRITE__"), {path, target.failure().text}));
    SNDFILE *file = nullptr;
    base::Text why("");
    // libsndfile never closes the descriptor (it does on some failures when asked to own it),
    // so the temporary file closes it exactly once.
    base::Result<TemporaryFile> temp = TemporaryFile::beside(*target);
    if (!temp) {
        why = temp.failure().text;
    } else if (!(file = sf_open_fd(temp->fd(), SFM_WRITE, &info, SF_FALSE))) {
        why = sf_strerror(nullptr);
    }
    if (!file) {
        const base::Failure failure(base::Text(reason("__CANNOT_CREATE__"), {path, why}));
        base::log("WARNING: %s (%.0f Hz, %zu channels)", failure.reason.c_str(), rate, channels);
        return failure;
    }

    // Set before the first write, as libsndfile asks; where it refuses, its own default stays.
    if (double level = container.compression; level >= 0)
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);

    BlockWriter writer(file, channels, container);
    const base::Status walked = exportWalk(playlist, writer, path, blockWritten);
    // No write may follow the close (the walk finished the writer unless it failed).
    static_cast<void>(writer.finish());

    // The container's header is completed on close, before the file takes the target's place.
    const bool completed = sf_close(file) == 0;
    const bool closed = temp->close();
    base::Status result = walked;
    if (result && !(completed && closed))
        result = base::Failure(base::Text(reason("__CANNOT_COMPLETE_FILE__"), {path}));
    if (result && !temp->replace(*target))
        result = base::Failure(
            base::Text(reason("__CANNOT_REPLACE__"), {path, base::systemError(errno)}));
    return result;
}

base::Result<ACMEncoded> exportACM(const Playlist &playlist, const std::string &path,
                                   const ACMEncodeOptions &options,
                                   const std::function<void()> &blockWritten) {
    if (const base::Status fits = fitsFormat(playlist, path, ExportFormat::ACM, {}); !fits)
        return fits.failure();
    const SoundSource *first = playlist.entries().front().get();
    // A partial frame at the end (from a source of another channel count) is left out by the
    // encoder, as the other containers leave it out.
    const SoundRead read = [&](const auto &piece) -> base::Status {
        PieceSink sink(piece);
        base::Status walked = exportWalk(playlist, sink, path, blockWritten);
        if (!walked && !sink.accepted()) return sink.accepted().failure();
        return walked;
    };
    return writeACM(read, first->channels(), first->rate(), path, options,
                    [&](const base::Text &why) {
                        return base::Failure(base::Text(reason("__CANNOT_ENCODE__"), {path, why}));
                    });
}

} // namespace playback
