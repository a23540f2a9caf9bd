/*
 * Opens, checks and reads regular files for the rest of the program, handing system errors back as
 * failures. Both readers and the readability check go through one descriptor owner, whose status
 * must be tested before its descriptor or size is used. A check by name alone serves callers that
 * open the file themselves.
 */
#include "base/files.h"

#include "base/reasons.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

Failure systemFailure(int error) {
    return Failure(systemError(error));
}

// Callers fill st with stat or fstat, which follow symbolic links, so a link is judged by what it
// points to.
Status regularFile(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return systemFailure(EISDIR);
    if (S_ISFIFO(st.st_mode)) return Failure(reason("__NAMED_PIPE__"));
    if (S_ISSOCK(st.st_mode)) return Failure(reason("__SOCKET__"));
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Failure(reason("__DEVICE__"));
    return Failure(reason("__NOT_REGULAR_FILE__"));
}

// An open descriptor of a regular file, closed when it goes.
class ReadableFile {
public:
    // Every early return leaves a failure in _status; a descriptor opened before a later check
    // fails is still closed by the destructor.
    explicit ReadableFile(const std::string &path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            _status = systemFailure(errno);
            return;
        }
        if (_status = regularFile(st); !_status) return;
        // Without blocking, in case the name now stands for something else; checked again below.
        _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (_fd < 0) {
            _status = systemFailure(errno);
            return;
        }
        // Type and size now come from the descriptor, so they describe the file actually opened
        // even if the path was replaced after the first look.
        if (::fstat(_fd, &st) != 0) {
            _status = systemFailure(errno);
            return;
        }
        _status = regularFile(st);
        _size = static_cast<uint64_t>(st.st_size);
    }
    ~ReadableFile() {
        if (_fd >= 0) ::close(_fd);
    }
    // A copy would close the same descriptor twice.
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;

    const Status &status() const { return _status; }
    int fd() const { return _fd; }
    uint64_t size() const { return _size; }

private:
    Status _status;
    int _fd = -1;
    uint64_t _size = 0;
};

} // namespace

Status checkReadableFile(const std::string &path) {
    return ReadableFile(path).status();
}

Status refuseNonRegularFile(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return regularFile(st);
}

Result<std::vector<uint8_t>> readFile(const std::string &path, size_t limit) {
    const ReadableFile file(path);
    if (!file.status()) return file.status().failure();
    // One read of the size the file has as it opens, so that nothing beyond the file is held: a
    // file that grows meanwhile is read as it was, one that shrinks as far as it goes.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(file.size(), limit)));
    // One read may return fewer bytes than asked, so done counts what has arrived and the loop
    // asks for the rest.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before it read anything; the same request is made again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemFailure(errno);
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    // Drops the zero-filled tail when the file shrank: 100 bytes at opening but 40 left gives a
    // 40-byte result.
    bytes.resize(done);
    return bytes;
}

Status readPieces(const std::string &path, std::span<const FilePiece> pieces,
                  const std::function<void(size_t, std::span<const uint8_t>)> &visit) {
    const ReadableFile file(path);
    if (!file.status()) return file.status();
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const FilePiece &piece = pieces[i];
        // The buffer is reused, so the next piece overwrites the bytes an earlier visit saw.
        bytes.resize(piece.length);
        size_t done = 0;
        while (done < bytes.size()) {
            // Each read names its own offset, so pieces may overlap or come in any order.
            const ssize_t got = ::pread(file.fd(), bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(piece.offset + done));
            if (got < 0 && errno == EINTR) continue;
            // Pieces before this one have already been visited when the failure is returned.
            if (got < 0) return systemFailure(errno);
            if (got == 0) break;
            done += static_cast<size_t>(got);
        }
        visit(i, std::span<const uint8_t>(bytes.data(), done));
    }
    return {};
}

std::string expandTilde(const std::string &path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    const char *home = std::getenv("HOME");
    if (!home) return path;
    // The slash stays in the remainder: with HOME as "/home/u", "~/a" becomes "/home/u/a".
    // "~name/a" was returned unchanged above.
    return home + path.substr(1);
}

} // namespace base
