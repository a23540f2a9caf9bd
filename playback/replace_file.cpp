#include "playback/replace_file.h"

#include "base/reasons.h"
#include "playback/reasons.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace playback {

base::Result<std::string> writeTarget(const std::string &path) {
    std::filesystem::path target = path;
    // As many links as the system follows in one name.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) return target.string();
        const std::filesystem::path link = std::filesystem::read_symlink(target, error);
        if (error) return base::Failure(error.message());
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return base::Failure(base::systemError(ELOOP));
}

namespace {

// The names of this process's temporary files, for a signal handler to remove: each listed name
// stays valid while it is listed. More files at once than slots are written all the same, only not
// removed on a signal.
constexpr size_t kSlots = 64;
std::atomic<const char *> gListed[kSlots];
// Handlers removing the listed files at this moment, maybe on another thread: a name taken off the
// list is freed only once none is.
std::atomic<int> gRemoving{0};

std::atomic<const char *> *list(const char *name) {
    for (auto &slot : gListed) {
        const char *none = nullptr;
        if (slot.compare_exchange_strong(none, name)) return &slot;
    }
    return nullptr;
}

// The process a temporary name beside target was made by, when the name is one.
std::optional<pid_t> makerOf(const std::string &name, const std::string &stem) {
    if (name.compare(0, stem.size(), stem) != 0) return std::nullopt;
    const std::string rest = name.substr(stem.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string::npos ||
        rest.find('-', dash + 1) != std::string::npos)
        return std::nullopt;
    errno = 0;
    const long long pid = std::strtoll(rest.c_str(), nullptr, 10);
    if (errno != 0 || pid <= 0 || pid != static_cast<pid_t>(pid)) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Removes the regular files beside the target named as temporary files of processes that no
// longer exist.
void removeAbandoned(const std::filesystem::path &dir, const std::string &stem) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::optional<pid_t> maker = makerOf(it->path().filename().string(), stem);
        if (!maker || *maker == getpid()) continue;
        if (::kill(*maker, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

base::Result<TemporaryFile> TemporaryFile::beside(const std::filesystem::path &target) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string stem = ".";
    stem += target.filename().string();
    stem += ".part-";
    const int saved = errno;
    removeAbandoned(dir, stem);
    errno = saved;
    stem += std::to_string(getpid());
    TemporaryFile file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file._path = (dir / (stem + "-" + std::to_string(attempt))).string();
        // Listed before it exists, so that no signal can come between the file and its listing;
        // a name taken already is another process's, or one of ours listed anyway.
        file._listedName = std::make_unique<char[]>(file._path.size() + 1);
        file._path.copy(file._listedName.get(), file._path.size());
        file._slot = list(file._listedName.get());
        file._fd = ::open(file._path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file._fd >= 0) break;
        const int error = errno;
        file.unlist();
        errno = error;
        if (error != EEXIST) break;
    }
    if (file._fd < 0) {
        const int error = errno;
        base::Failure failure(base::systemError(error));
        errno = error;
        return failure;
    }
    // A file that is replaced keeps who may read and write it.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file._fd, old.st_mode & 07777);
    return file;
}

TemporaryFile::TemporaryFile(TemporaryFile &&other) noexcept
    : _fd(std::exchange(other._fd, -1)), _path(std::move(other._path)),
      _slot(std::exchange(other._slot, nullptr)), _listedName(std::move(other._listedName)) {}

TemporaryFile::~TemporaryFile() {
    close();
    if (_slot || _listedName) {
        ::unlink(_path.c_str());
        unlist();
    }
}

bool TemporaryFile::close() {
    if (_fd < 0) return true;
    return ::close(std::exchange(_fd, -1)) == 0;
}

bool TemporaryFile::replace(const std::filesystem::path &target) {
    if (std::rename(_path.c_str(), target.c_str()) != 0) return false;
    unlist();
    return true;
}

void TemporaryFile::unlist() {
    if (_slot) _slot->store(nullptr);
    _slot = nullptr;
    while (gRemoving.load() != 0) {}
    _listedName.reset();
}

void removeTemporaryFiles() noexcept {
    gRemoving.fetch_add(1);
    for (auto &slot : gListed)
        if (const char *name = slot.load()) ::unlink(name);
    gRemoving.fetch_sub(1);
}

base::Result<Replacement> Replacement::create(const std::string &path) {
    const base::Result<std::string> target = writeTarget(path);
    if (!target)
        return base::Failure(base::Text(reason("__CANNOT_WRITE__"), {path, target.failure().text}));
    base::Result<TemporaryFile> temp = TemporaryFile::beside(*target);
    if (!temp)
        return base::Failure(base::Text(reason("__CANNOT_CREATE__"), {path, temp.failure().text}));
    return Replacement(path, *target, std::move(temp).value());
}

base::Status Replacement::write(std::span<const uint8_t> bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(_file.fd(), bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            return base::Failure(
                base::Text(reason("__CANNOT_WRITE__"), {_path, base::systemError(errno)}));
    }
    return {};
}

base::Status Replacement::commit() {
    if (!_file.close())
        return base::Failure(
            base::Text(reason("__CANNOT_COMPLETE__"), {_path, base::systemError(errno)}));
    if (!_file.replace(_target))
        return base::Failure(
            base::Text(reason("__CANNOT_REPLACE__"), {_path, base::systemError(errno)}));
    return {};
}

base::Status replaceFile(const std::string &path, std::span<const uint8_t> bytes) {
    base::Result<Replacement> file = Replacement::create(path);
    if (!file) return file.failure();
    if (base::Status written = file->write(bytes); !written) return written;
    return file->commit();
}

} // namespace playback
