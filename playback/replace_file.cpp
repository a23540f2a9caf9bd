#include "playback/replace_file.h"

#include "base/reasons.h"
#include "playback/reasons.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

int createBeside(const std::filesystem::path &target, std::string &tempPath) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string stem = ".";
    stem += target.filename().string();
    stem += ".part-" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = (dir / (stem + "-" + std::to_string(attempt))).string();
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        // A file that is replaced keeps who may read and write it.
        struct stat old {};
        if (fd >= 0 && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
        return fd;
    }
    return -1;
}

base::Status replaceFile(const std::string &path, std::span<const uint8_t> bytes) {
    const base::Result<std::string> target = writeTarget(path);
    if (!target)
        return base::Failure(base::Text(reason("__CANNOT_WRITE__"), {path, target.failure().text}));
    std::string tempPath;
    const int fd = createBeside(*target, tempPath);
    if (fd < 0)
        return base::Failure(
            base::Text(reason("__CANNOT_CREATE__"), {path, base::systemError(errno)}));
    std::optional<base::Text> error;
    const auto failed = [&](const base::Phrase &what) {
        error = base::Text(what, {path, base::systemError(errno)});
    };
    for (size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            failed(reason("__CANNOT_WRITE__"));
    }
    if (::close(fd) != 0 && !error) failed(reason("__CANNOT_COMPLETE__"));
    if (!error && std::rename(tempPath.c_str(), target->c_str()) != 0)
        failed(reason("__CANNOT_REPLACE__"));
    if (!error) return {};
    std::remove(tempPath.c_str());
    return base::Failure(std::move(*error));
}

} // namespace playback
