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
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t kTransferBytes = 131072;

// How a container's blocks reach libsndfile.
struct Container {
    int format;
    bool bigEndian; // the byte order asked of the sources
    bool raw;       // blocks go to the file as they are, else as samples libsndfile encodes
};

Container containerFor(ExportFormat format) {
    switch (format) {
    case ExportFormat::WAV:
        return {SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, true};
    case ExportFormat::FLAC:
        // Compressed: libsndfile takes its samples in the machine's order.
        return {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, std::endian::native == std::endian::big, false};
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
    virtual std::string error() const = 0;
};

} // namespace playback

namespace {

// Writes whole frames from the transfer buffer; a partial frame left by a source of another
// channel count waits at the front of the buffer for the next block.
class BlockWriter : public playback::ExportSink {
public:
    BlockWriter(SNDFILE *file, size_t bytesPerFrame, bool raw)
        : _file(file), _bytesPerFrame(bytesPerFrame), _raw(raw) {}

    uint8_t *room() override { return bytes() + _held; }
    uint32_t roomSize() const override { return static_cast<uint32_t>(kTransferBytes - _held); }

    bool write(size_t got) override {
        const size_t bytes = _held + got;
        const size_t whole = bytes - bytes % _bytesPerFrame;
        const auto frames = static_cast<sf_count_t>(whole / _bytesPerFrame);
        sf_count_t written = 0;
        if (frames && _raw)
            written = sf_write_raw(_file, _buffer.data(), static_cast<sf_count_t>(whole));
        else if (frames)
            written = sf_writef_short(_file, _buffer.data(), frames) *
                      static_cast<sf_count_t>(_bytesPerFrame);
        if (written != static_cast<sf_count_t>(whole)) {
            int status = sf_error(_file);
            base::log("AudioFileWritePackets: error '%.4s'", playback::statusText(status).data());
            _error = sf_strerror(_file);
            return false;
        }
        _held = bytes - whole;
        std::memmove(this->bytes(), this->bytes() + whole, _held);
        return true;
    }

    std::string error() const override { return _error; }

private:
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(_buffer.data()); }

    SNDFILE *_file;
    size_t _bytesPerFrame;
    bool _raw;
    // Samples, so libsndfile may read them as such; the sources fill it byte by byte.
    std::vector<short> _buffer = std::vector<short>(kTransferBytes / sizeof(short));
    size_t _held = 0;
    std::string _error;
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
    // Reads a source from its start to its end into the sink.
    auto writeSource = [&](ACMData *source, bool reportProgress) {
        source->PCMSeek(0);
        if (source->PCMTotal() * source->channels() * 2 == 0) return true;
        for (;;) {
            int64_t got = source->bufferSamples(sink.room(), sink.roomSize(), bigEndian);
            if (got <= 0) break;
            if (!sink.write(static_cast<size_t>(got))) {
                error = "Can't write \"" + path + "\": " + sink.error();
                return false;
            }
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

    BlockWriter writer(file, bytesPerFrame, container.raw);
    base::Status walked = exportWalk(playlist, writer, container.bigEndian, path, blockWritten);
    bool ok = static_cast<bool>(walked);
    std::string error;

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
