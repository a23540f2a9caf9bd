#include "playback/sound_file.h"

#include "base/files.h"
#include "base/log.h"
#include "playback/reasons.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace playback {
namespace {

// Values read from libsndfile at a time, over all channels.
constexpr size_t kPieceValues = 16384;

// Standard error sent to a file of its own while libsndfile works: the lines that came there are
// logged when it ends, and the last one is kept.
class LibraryLines {
public:
    LibraryLines() : _file(std::tmpfile()) {}
    ~LibraryLines() {
        end();
        if (_file) std::fclose(_file);
    }
    LibraryLines(const LibraryLines &) = delete;
    LibraryLines &operator=(const LibraryLines &) = delete;

    void begin() {
        if (!_file) return;
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        if (_saved >= 0 && ::dup2(::fileno(_file), STDERR_FILENO) < 0) {
            ::close(_saved);
            _saved = -1;
        }
    }

    void end() {
        if (_saved < 0) return;
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
        std::rewind(_file);
        char line[512];
        while (std::fgets(line, sizeof line, _file)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.empty()) continue;
            base::log("libsndfile's decoder says: %s", text.c_str());
            // "[src/libmpg123/parse.c:...] error: ..." is the library's own place in its source.
            const size_t place = text.front() == '[' ? text.find("] ") : std::string::npos;
            _last = place == std::string::npos ? text : text.substr(place + 2);
        }
        std::rewind(_file);
        if (::ftruncate(::fileno(_file), 0) != 0) std::fseek(_file, 0, SEEK_END);
    }

    // The last line that came; empty when none did.
    const std::string &last() const { return _last; }

private:
    std::FILE *_file;
    int _saved = -1;
    std::string _last;
};

// The lines, if any are listened to, from construction to the end of the scope.
class Listening {
public:
    explicit Listening(LibraryLines *lines) : _lines(lines) {
        if (_lines) _lines->begin();
    }
    ~Listening() {
        if (_lines) _lines->end();
    }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;

private:
    LibraryLines *_lines;
};

// The nearest 16-bit value to a sample of libsndfile's full scale 1.0.
int16_t toSample(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(v * 32768), -32768.0, 32767.0));
}

class SoundFileSource final : public SoundSource {
public:
    SoundFileSource(SNDFILE *file, const SF_INFO &info, std::string path)
        : _file(file), _path(std::move(path)), _rate(static_cast<uint32_t>(info.samplerate)),
          _channels(static_cast<uint32_t>(info.channels)) {
        if (info.frames != SF_COUNT_MAX) _claimed = static_cast<uint64_t>(info.frames);
        // Of the decoders below libsndfile, only libmpg123 prints.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) _lines.emplace();
    }
    ~SoundFileSource() override {
        const Listening listening(lines());
        sf_close(_file);
    }

    uint32_t rate() const override { return _rate; }
    uint32_t channels() const override { return _channels; }
    uint64_t PCMTotal() const override { return _claimed.value_or(_position); }
    double timeTotal() const override { return static_cast<double>(PCMTotal()) / _rate; }
    uint64_t PCMTell() const override { return _position; }

    // A frame past the end leaves the source where it was.
    void PCMSeek(uint64_t frame) override {
        if (frame > PCMTotal()) return;
        const Listening listening(lines());
        if (sf_seek(_file, static_cast<sf_count_t>(frame), SEEK_SET) < 0) return;
        _position = frame;
        _failure.reset();
    }

    size_t readFrames(int16_t *samples, size_t frames) override {
        const size_t piece = std::max<size_t>(1, kPieceValues / _channels);
        size_t done = 0;
        bool ended = false;
        {
            const Listening listening(lines());
            // A read may come back short before the end; the end is the read that gives nothing,
            // with
            // the decoder's failure set by then if there was one.
            while (done < frames && !ended) {
                const size_t want = std::min(piece, frames - done);
                _scratch.resize(want * _channels);
                const sf_count_t got =
                    sf_readf_double(_file, _scratch.data(), static_cast<sf_count_t>(want));
                ended = got <= 0;
                const size_t n = ended ? 0 : static_cast<size_t>(got);
                std::transform(_scratch.begin(),
                               _scratch.begin() + static_cast<std::ptrdiff_t>(n * _channels),
                               samples + done * _channels, toSample);
                done += n;
                _position += n;
            }
        }
        if (ended) noteEnd();
        return done;
    }

    base::Status readFailure() const override {
        if (_failure) return *_failure;
        return {};
    }

private:
    // Reading stopped at _position: a failure unless that is the end the file claims.
    void noteEnd() {
        if (sf_error(_file) != SF_ERR_NO_ERROR) {
            _failure = base::Failure(
                base::Text(reason("__SOUND_NOT_READ_TO_END__"), {sf_strerror(_file)}), _path);
        } else if (_claimed && _position < *_claimed) {
            const std::vector<base::Text> where = {std::to_string(_position),
                                                   std::to_string(*_claimed)};
            const std::string said = _lines ? _lines->last() : std::string();
            _failure =
                said.empty()
                    ? base::Failure(base::Text(reason("__SOUND_FILE_ENDS_EARLY__"), where), _path)
                    : base::Failure(base::Text(reason("__SOUND_FILE_ENDS_EARLY_SAYING__"),
                                               {where[0], where[1], said}),
                                    _path);
        }
    }

    LibraryLines *lines() { return _lines ? &*_lines : nullptr; }

    SNDFILE *_file;
    std::string _path;
    uint32_t _rate, _channels;
    std::optional<LibraryLines> _lines; // what a decoder below prints, when one does
    std::optional<uint64_t> _claimed;
    uint64_t _position = 0;
    std::optional<base::Failure> _failure;
    std::vector<double> _scratch;
};

} // namespace

base::Result<std::unique_ptr<SoundSource>> openSoundFile(const std::string &path) {
    if (base::Status readable = base::checkReadableFile(path); !readable)
        return base::Failure(readable.failure().text, path);
    SF_INFO info{};
    SNDFILE *file = nullptr;
    LibraryLines lines;
    {
        const Listening listening(&lines);
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    const std::string &said = lines.last();
    if (!file) {
        // A decoder's own last line says more than libsndfile's code; and libsndfile 1.2 says
        // "File does not exist or is not a regular file (possibly a pipe?)" (its error 7) when a
        // decoder gives up on a regular file, which this one was found to be.
        constexpr int kDecoderGaveUp = 7;
        if (!said.empty())
            return base::Failure(base::Text(reason("__SOUND_FILE_REFUSED__"), {said}), path);
        if (sf_error(nullptr) == kDecoderGaveUp)
            return base::Failure(reason("__SOUND_FILE_UNKNOWN__"), path);
        return base::Failure(base::Text(reason("__SOUND_FILE_REFUSED__"), {sf_strerror(nullptr)}),
                             path);
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return base::Failure(reason("__SOUND_FILE_UNKNOWN__"), path);
    }
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    return std::unique_ptr<SoundSource>(std::make_unique<SoundFileSource>(file, info, path));
}

} // namespace playback
