#include "base/log.h"
#include "playback/renderer.h"
#include "playback/status_text.h"
#include "sources/acm_data.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr size_t kTransferBytes = 131072;

// A new file beside the target, so the target is only replaced once the export is complete.
// Created with the usual 0666 less the umask; -1 with errno set when none can be made.
int createBeside(const std::filesystem::path &target, std::string &tempPath) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string stem = "." + target.filename().string() + ".part-" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = (dir / (stem + "-" + std::to_string(attempt))).string();
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes whole frames from the transfer buffer; a partial frame left by a source of another
// channel count waits at the front of the buffer for the next block.
class AIFFWriter {
public:
    AIFFWriter(SNDFILE *file, size_t bytesPerFrame) : _file(file), _bytesPerFrame(bytesPerFrame) {}

    uint8_t *room() { return _buffer.data() + _held; }
    uint32_t roomSize() const { return static_cast<uint32_t>(_buffer.size() - _held); }

    // The block of got bytes just read into room(); false once a write failed.
    bool write(size_t got) {
        size_t bytes = _held + got;
        size_t whole = bytes - bytes % _bytesPerFrame;
        sf_count_t written = whole ? sf_write_raw(_file, _buffer.data(), whole) : 0;
        if (written != static_cast<sf_count_t>(whole)) {
            int status = sf_error(_file);
            base::log("AudioFileWritePackets: error '%.4s'", playback::statusText(status).data());
            _error = sf_strerror(_file);
            return false;
        }
        _frames += static_cast<uint64_t>(written) / _bytesPerFrame;
        _held = bytes - whole;
        std::memmove(_buffer.data(), _buffer.data() + whole, _held);
        return true;
    }

    uint64_t frames() const { return _frames; }
    const std::string &error() const { return _error; }

private:
    SNDFILE *_file;
    size_t _bytesPerFrame;
    std::vector<uint8_t> _buffer = std::vector<uint8_t>(kTransferBytes);
    size_t _held = 0;
    uint64_t _frames = 0;
    std::string _error;
};

} // namespace

AIFFExportResult ACMRenderer::exportAIFFToURL(const std::string &path) {
    ACMData *first = _acms.front().get();
    const double rate = first->rate();
    const size_t bytesPerFrame = 2 * static_cast<size_t>(first->channels());

    SF_INFO info{};
    info.samplerate = static_cast<int>(first->rate());
    info.channels = static_cast<int>(first->channels());
    // Plain AIFF stores 16-bit samples big-endian; asking for big-endian explicitly makes AIFC.
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;

    std::string tempPath;
    SNDFILE *file = nullptr;
    int status = 0;
    std::string reason;
    int fd = createBeside(path, tempPath);
    if (fd < 0) {
        status = errno;
        reason = std::strerror(status);
    } else if (!(file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE))) {
        status = sf_error(nullptr);
        reason = sf_strerror(nullptr);
        ::close(fd);
        std::remove(tempPath.c_str());
    }
    if (!file) {
        base::log("AudioFileCreateWithURL: error '%.4s' URL %s rate %f file %d",
                  playback::statusText(status).data(), path.c_str(), rate, 0);
        return {false, "Can't create \"" + path + "\": " + reason};
    }

    AIFFWriter writer(file, bytesPerFrame);
    std::string error;
    // Reads a source from its start to its end into the file.
    auto writeSource = [&](ACMData *source, bool reportProgress) {
        source->PCMSeek(0);
        if (source->PCMTotal() * source->channels() * 2 == 0) return true;
        for (;;) {
            int64_t got = source->bufferSamples(writer.room(), writer.roomSize(), true);
            if (got <= 0) break;
            if (!writer.write(static_cast<size_t>(got))) {
                error = "Can't write \"" + path + "\": " + writer.error();
                return false;
            }
            ACM *delegate = _delegate.load(std::memory_order_relaxed);
            if (reportProgress && delegate && delegate->answersExportProgress())
                delegate->acmExportProgress(this);
        }
        if (source->PCMTell() < source->PCMTotal()) {
            error = "A sound could not be read to its end; \"" + path + "\" was not written";
            return false;
        }
        return true;
    };

    bool ok = true;
    for (size_t i = 0; ok && i < _acms.size(); ++i) ok = writeSource(_acms[i].get(), true);
    if (ok && !_epilogues.empty()) {
        if (ACMData * final = _epilogueAtIndex(_acms.size() - 1)) ok = writeSource(final, false);
    }

    if (sf_close(file) != 0 && ok) {
        ok = false;
        error = "Can't complete \"" + path + "\"";
    }
    if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "Can't replace \"" + path + "\": " + std::strerror(errno);
    }
    if (!ok) {
        std::remove(tempPath.c_str());
        return {false, error};
    }
    return {true, {}};
}
