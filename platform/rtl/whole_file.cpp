/*
 * Reads a file whole, and replaces a file whole by writing a temporary file beside it and renaming
 * that file over it. Any failure throws EInOutError with a verb, the path and the system's error
 * text; only a missing file or folder on read gives nullopt instead. Both writers go through
 * Replace, which follows a symbolic link, keeps the old file's mode bits and, when durable,
 * flushes the file before the rename and its folder after it.
 */
#include "platform/rtl/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/exception.h"

namespace rtl {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
    throw EInOutError(what + " " + path + ": " + std::strerror(err));
}

// The file a write should replace: the target of a symbolic link, so the link stays a link.
std::string WriteTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    // realpath resolves the whole chain, so a link to a link yields the final file; if realpath
    // fails, the path itself is renamed over and the link becomes a regular file.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only these two mean nothing is there; a permission or other error throws, so an
        // unreadable file is never taken as a missing one.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        Fail("Unable to read", path, errno);
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // errno is saved before close, which may overwrite it.
            const int err = errno;
            close(fd);
            Fail("Unable to read", path, err);
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return content;
}

namespace {

// The new content through a new file beside the old one, renamed over it; `durable` flushes the
// new file before the rename and its folder after it.
void Replace(const std::string& path, std::string_view content, bool durable) {
    static std::atomic<unsigned> counter{0};
    const std::string target = WriteTarget(path);
    // Target /data/a.ini, pid 4120 and counter 0 give /data/a.ini.~4120.0.tmp; the atomic counter
    // keeps calls in one process apart, and O_EXCL refuses a name that already exists.
    const std::string temp = target + ".~" + std::to_string(getpid()) + "." +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    // 0666 lets the umask decide for a new file, as for any file the program creates.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail("Unable to write to", path, errno);
    }
    auto abandon = [&](int err) {
        close(fd);
        unlink(temp.c_str());
        Fail("Unable to write to", path, err);
    };
    struct stat st {};
    // Copies the permission, setuid, setgid and sticky bits of the file being replaced; when there
    // is none, stat fails and the mode given to open stands.
    if (stat(target.c_str(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0) {
        abandon(errno);
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (durable && fsync(fd) != 0) {
        abandon(errno);
    }
    // close can report a deferred write error; abandon is not used here because the descriptor is
    // already closed.
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        Fail("Unable to write to", path, err);
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        Fail("Unable to write to", path, err);
    }
    if (durable) {
        const auto slash = target.rfind('/');
        // /data/a.ini gives /data/, and a bare name gives the current folder; a failure to open or
        // flush the folder is not reported.
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
}

}  // namespace

void WriteWholeFileAtomically(const std::string& path, std::string_view content) {
    Replace(path, content, false);
}

void WriteWholeFileDurably(const std::string& path, std::string_view content) {
    Replace(path, content, true);
}

}  // namespace rtl
