#include "playback/export.h"

#include "acm/encoder.h"
#include "base/log.h"
#include "playback/playlist.h"
#include "playback/replace_file.h"
#include "playback/status_text.h"
#include "sources/acm_data.h"

#include <sndfile.h>

#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kTransferBytes = 131072;

// How a container's blocks reach libsndfile.
struct Container {
    int format;
    bool bigEndian; // the byte order asked of the sources
    bool raw;       // blocks go to the file as they are, else as samples libsndfile encodes
    // libsndfile's compression level (0 to 1) for a compressed container, else negative.
    double compression = -1;
};

// FLAC level 2 of libFLAC's 0 to 8 (libsndfile takes level / 8): fixed predictors with the better
// of left/right and mid/side per frame. On the games' music (22050 Hz stereo, decoded from ACM)
// it writes files about 0.5% larger than level 5, the default of libsndfile and of the flac
// tool, in half the time; levels 3 and 4 are slower and larger still there (bench/playback).
constexpr double kFlacCompression = 2.0 / 8.0;

Container containerFor(ExportFormat format) {
    switch (format) {
    case ExportFormat::WAV:
        return {SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, true};
    case ExportFormat::FLAC:
        // Compressed: libsndfile takes its samples in the machine's order.
        return {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, std::endian::native == std::endian::big, false,
                kFlacCompression};
    case ExportFormat::AIFF:
    case ExportFormat::ACM:
        break;
    }
    // Plain AIFF stores 16-bit samples big-endian; asking for big-endian explicitly makes AIFC.
    return {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, true};
}

// What a file of the format is called, the name it ends in, and the most bytes of 16-bit samples
// it holds.
struct FormatFacts {
    const char *file;
    const char *suffix;
    uint64_t capacity;
};

FormatFacts factsOf(ExportFormat format) {
    // The RIFF and FORM chunks count their bytes in 32 bits, headers included.
    constexpr uint64_t kChunked = 0xffffffffull - 1024;
    switch (format) {
    case ExportFormat::WAV:
        return {"a WAV file", "wav", kChunked};
    case ExportFormat::FLAC:
        // 36 bits of frames: more than any game's sound.
        return {"a FLAC file", "flac", (uint64_t{1} << 36) * 2};
    case ExportFormat::ACM:
        // The header counts the values, over all channels, in 32 bits.
        return {"an ACM file", "acm", 0xffffffffull * 2};
    case ExportFormat::AIFF:
        break;
    }
    return {"an AIFF file", "aiff", kChunked};
}

// What an export of the playlist writes: every entry, then the last listed epilogue.
uint64_t sampleBytes(const playback::Playlist &playlist) {
    uint64_t bytes = 0;
    const auto add = [&](const ACMData *source) {
        bytes += source->PCMTotal() * source->channels() * 2;
    };
    for (const auto &entry : playlist.entries()) add(entry.get());
    if (const ACMData *final = playlist.lastListedEpilogue()) add(final);
    return bytes;
}

std::string gibibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
    return text;
}

} // namespace

namespace playback {

// Where an export's blocks go: the sources read into room(), then write() takes them.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual uint8_t *room() = 0;
    virtual uint32_t roomSize() const = 0;
    // The block of got bytes just read into room(); false once a write failed, with error().
    virtual bool write(size_t got) = 0;
    // After the last block: false when a write failed, with error().
    virtual bool finish() { return true; }
    virtual std::string error() const = 0;
};

} // namespace playback

namespace {

// Writes the blocks' whole frames to the file on a thread of its own, so that encoding (FLAC)
// overlaps the decoding of the next blocks. A partial frame left at the end of a block by a source
// of another channel count is carried to the front of the next block.
class BlockWriter : public playback::ExportSink {
public:
    BlockWriter(SNDFILE *file, size_t bytesPerFrame, bool raw)
        : _file(file), _bytesPerFrame(bytesPerFrame), _raw(raw), _carry(bytesPerFrame) {
        for (Block &block : _blocks) _free.push_back(&block);
        _filling = _take();
        _thread = std::jthread([this] { _writeBlocks(); });
    }
    ~BlockWriter() override { finish(); }

    uint8_t *room() override { return _filling->bytes() + _held; }
    uint32_t roomSize() const override { return static_cast<uint32_t>(kTransferBytes - _held); }

    bool write(size_t got) override {
        const size_t bytes = _held + got;
        _filling->whole = bytes - bytes % _bytesPerFrame;
        _held = bytes - _filling->whole;
        std::memcpy(_carry.data(), _filling->bytes() + _filling->whole, _held);
        {
            std::lock_guard lock(_mutex);
            _written.push_back(_filling);
        }
        _changed.notify_all();
        _filling = _take();
        std::memcpy(_filling->bytes(), _carry.data(), _held);
        std::lock_guard lock(_mutex);
        return _error.empty();
    }

    bool finish() override {
        if (_thread.joinable()) {
            {
                std::lock_guard lock(_mutex);
                _finished = true;
            }
            _changed.notify_all();
            _thread.join();
        }
        return _error.empty();
    }

    std::string error() const override {
        std::lock_guard lock(_mutex);
        return _error;
    }

private:
    struct Block {
        // Samples, so libsndfile may read them as such; the sources fill it byte by byte.
        std::vector<short> samples = std::vector<short>(kTransferBytes / sizeof(short));
        size_t whole = 0; // bytes of whole frames to write
        uint8_t *bytes() { return reinterpret_cast<uint8_t *>(samples.data()); }
    };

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

    // Writes a block; why not, when it could not.
    std::string _put(Block &block) {
        const size_t whole = block.whole;
        const auto frames = static_cast<sf_count_t>(whole / _bytesPerFrame);
        sf_count_t written = 0;
        if (frames && _raw)
            written = sf_write_raw(_file, block.samples.data(), static_cast<sf_count_t>(whole));
        else if (frames)
            written = sf_writef_short(_file, block.samples.data(), frames) *
                      static_cast<sf_count_t>(_bytesPerFrame);
        if (written == static_cast<sf_count_t>(whole)) return {};
        const int status = sf_error(_file);
        base::log("AudioFileWritePackets: error '%.4s'", playback::statusText(status).data());
        return sf_strerror(_file);
    }

    // Two blocks would do; more let the decoding run ahead while a block takes long to encode.
    static constexpr size_t kBlocks = 4;

    SNDFILE *_file;
    size_t _bytesPerFrame;
    bool _raw;
    Block _blocks[kBlocks];
    // The walk's: the block being filled, and the partial frame carried from the one before.
    Block *_filling = nullptr;
    std::vector<uint8_t> _carry;
    size_t _held = 0;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Block *> _free;
    std::deque<Block *> _written;
    bool _finished = false;
    std::string _error; // the first write's failure
    std::jthread _thread;
};

// Gathers the samples (in the machine's byte order) for the encoder, which needs them all.
class SampleCollector : public playback::ExportSink {
public:
    uint8_t *room() override { return reinterpret_cast<uint8_t *>(_block.data()); }
    uint32_t roomSize() const override { return static_cast<uint32_t>(kTransferBytes); }
    bool write(size_t got) override {
        _samples.insert(_samples.end(), _block.begin(), _block.begin() + got / 2);
        return true;
    }
    std::string error() const override { return {}; }

    std::vector<int16_t> &samples() { return _samples; }

private:
    std::vector<int16_t> _block = std::vector<int16_t>(kTransferBytes / 2);
    std::vector<int16_t> _samples;
};

} // namespace

namespace playback {
namespace {

// Every entry, then the epilogue at the last position of the epilogue list, from their starts
// into sink; blockWritten after each block of an entry.
base::Status exportWalk(const Playlist &playlist, ExportSink &sink, bool bigEndian,
                        const std::string &path, const std::function<void()> &blockWritten) {
    std::string error;
    std::shared_ptr<const base::Failure> cause;
    auto writeFailed = [&] {
        error = "Can't write \"" + path + "\": " + sink.error();
        return false;
    };
    // Reads a source from its start to its end into the sink.
    auto writeSource = [&](ACMData *source, bool reportProgress) {
        source->PCMSeek(0);
        if (source->PCMTotal() * source->channels() * 2 == 0) return true;
        for (;;) {
            int64_t got = source->bufferSamples(sink.room(), sink.roomSize(), bigEndian);
            if (got <= 0) break;
            if (!sink.write(static_cast<size_t>(got))) return writeFailed();
            if (reportProgress && blockWritten) blockWritten();
        }
        // Samples past a block that did not decode would be another sound than the file holds.
        if (std::optional<base::Failure> failure = source->readFailure()) {
            error = "A sound did not decode; \"" + path + "\" was not written";
            cause = std::make_shared<const base::Failure>(std::move(*failure));
            return false;
        }
        return true;
    };

    bool ok = true;
    for (size_t i = 0; ok && i < playlist.entries().size(); ++i)
        ok = writeSource(playlist.entries()[i].get(), true);
    // The last epilogue listed ends the file, whether or not the list is as long as the playlist.
    if (ACMData * final = playlist.lastListedEpilogue(); ok && final)
        ok = writeSource(final, false);
    if (ok && !sink.finish()) ok = writeFailed();
    if (!ok) return base::Failure{error, {}, std::move(cause)};
    return {};
}

base::Status exportACM(const Playlist &playlist, const std::string &path,
                       const std::function<void()> &blockWritten) {
    ACMData *first = playlist.entries().front().get();
    SampleCollector collector;
    const base::Status walked = exportWalk(
        playlist, collector, std::endian::native == std::endian::big, path, blockWritten);
    if (!walked) return walked;
    // As in the other containers, a partial frame at the end (from a source of another channel
    // count) is left out.
    std::vector<int16_t> &samples = collector.samples();
    samples.resize(samples.size() - samples.size() % first->channels());
    const auto encoded = acm_encode(samples, first->channels(), first->rate());
    if (!encoded)
        return base::Failure{"Can't encode \"" + path + "\": " + encoded.failure().reason, {}};
    return replaceFile(path, encoded->bytes);
}

} // namespace

base::Status exportPlaylist(const Playlist &playlist, const std::string &path, ExportFormat format,
                            const std::function<void()> &blockWritten,
                            const std::vector<ExportFormat> &alternatives) {
    // Past the container's size the file would be written with a wrapped length and read back as
    // another sound.
    if (const uint64_t bytes = sampleBytes(playlist); bytes > factsOf(format).capacity) {
        const FormatFacts facts = factsOf(format);
        std::string reason = "\"" + path + "\" would hold " + gibibytes(bytes) +
                             " of samples, more than " + facts.file + " can (" +
                             gibibytes(facts.capacity) + ")";
        for (const ExportFormat other : alternatives) {
            if (bytes > factsOf(other).capacity) continue;
            reason += std::string("; a .") + factsOf(other).suffix + " file can hold it";
            break;
        }
        return base::Failure(reason);
    }
    if (format == ExportFormat::ACM) return exportACM(playlist, path, blockWritten);
    ACMData *first = playlist.entries().front().get();
    const double rate = first->rate();
    const size_t bytesPerFrame = 2 * static_cast<size_t>(first->channels());
    const Container container = containerFor(format);
    // libsndfile writes no FLAC stream when no frame comes: the file would open nowhere.
    if (format == ExportFormat::FLAC && sampleBytes(playlist) < bytesPerFrame)
        return base::Failure("\"" + path + "\" would hold no samples, and a FLAC file of none " +
                             "cannot be written");

    SF_INFO info{};
    info.samplerate = static_cast<int>(first->rate());
    info.channels = static_cast<int>(first->channels());
    info.format = container.format;

    const base::Result<std::string> target = writeTarget(path);
    if (!target) return base::Failure("Can't write \"" + path + "\": " + target.failure().reason);
    std::string tempPath;
    SNDFILE *file = nullptr;
    int status = 0;
    std::string reason;
    // libsndfile never closes the descriptor (it does on some failures when asked to own it),
    // so it is closed here exactly once.
    const int fd = createBeside(*target, tempPath);
    if (fd < 0) {
        status = errno;
        reason = std::strerror(status);
    } else if (!(file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE))) {
        status = sf_error(nullptr);
        reason = sf_strerror(nullptr);
        ::close(fd);
        std::remove(tempPath.c_str());
    }
    if (!file) {
        base::log("AudioFileCreateWithURL: error '%.4s' URL %s rate %f file %d",
                  statusText(status).data(), path.c_str(), rate, 0);
        return base::Failure{"Can't create \"" + path + "\": " + reason, {}};
    }

    // Set before the first write, as libsndfile asks; where it refuses, its own default stays.
    if (double level = container.compression; level >= 0)
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);

    BlockWriter writer(file, bytesPerFrame, container.raw);
    base::Status walked = exportWalk(playlist, writer, container.bigEndian, path, blockWritten);
    bool ok = static_cast<bool>(walked);
    std::string error;
    // No write may follow the close (the walk finished the writer unless it failed).
    writer.finish();

    // The container's header is completed on close, before the file takes the target's place.
    const bool completed = sf_close(file) == 0;
    const bool closed = ::close(fd) == 0;
    if (ok && !(completed && closed)) {
        ok = false;
        error = "Can't complete \"" + path + "\"";
    }
    if (ok && std::rename(tempPath.c_str(), target->c_str()) != 0) {
        ok = false;
        error = "Can't replace \"" + path + "\": " + std::strerror(errno);
    }
    if (!ok) {
        std::remove(tempPath.c_str());
        return walked ? base::Failure{error, {}} : walked;
    }
    return {};
}

} // namespace playback
