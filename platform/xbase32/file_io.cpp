/*
 * Wraps a POSIX descriptor in a move-only File that reads and writes whole buffers at given
 * offsets and turns each failed call into an Error carrying errno and readable text. Alongside it
 * sits a process-wide simulated disk for tests: the setters change counters under g_simulatedMutex
 * and recompute g_simulating. WriteAt, Truncate and Sync read that flag first, and take the lock
 * only when it is set. The path helpers split, compare and look up names without a File.
 */
#include "platform/xbase32/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/xbase32/error.h"

namespace xb {

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      unsynced_(std::exchange(other.unsynced_, false)) {}

File& File::operator=(File&& other) noexcept {
    // The self-move guard keeps Close from closing the descriptor that is about to be taken over.
    // Closing first keeps the old descriptor from leaking.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        unsynced_ = std::exchange(other.unsynced_, false);
    }
    return *this;
}

File::~File() {
    Close();
}

namespace {

// The simulated disk of SimulateFreeSpace, RefuseWrites and FailFlushes, and the stop of
// StopAfterWrites.
std::atomic<bool> g_simulating{false};
std::mutex g_simulatedMutex;
int64_t g_simulatedFree = -1;
int64_t g_refusedWrites = 0;
int64_t g_writesBeforeRefusals = 0;
int64_t g_failedFlushes = 0;
int g_failedFlushError = EIO;
int64_t g_writesBeforeStop = 0;

// Callers hold g_simulatedMutex. The flag is cleared only when every counter is back to its idle
// value, so the hot paths can skip the lock.
void UpdateSimulating() {
    g_simulating.store(g_simulatedFree >= 0 || g_refusedWrites > 0 || g_failedFlushes > 0 ||
                           g_writesBeforeStop > 0,
                       std::memory_order_release);
}

// Stops the process as a kill does once the writes set by StopAfterWrites have gone through.
void CountWriteBeforeStop() {
    const std::lock_guard lock(g_simulatedMutex);
    // With StopAfterWrites(3), the third completed write brings the count to zero and raises
    // SIGKILL. The process dies there, so the count needs no reset.
    if (g_writesBeforeStop > 0 && --g_writesBeforeStop == 0) {
        ::raise(SIGKILL);
    }
}

// Whether the simulated disk fails this flush; errno then says why.
bool SimulatedFlushFails() {
    const std::lock_guard lock(g_simulatedMutex);
    if (g_failedFlushes <= 0) {
        return false;
    }
    --g_failedFlushes;
    UpdateSimulating();
    // errno is set last, so that Fail in Sync reports the configured error.
    errno = g_failedFlushError;
    return true;
}

}  // namespace

std::string SystemErrorText(int error) {
    const std::string system = std::strerror(error);
    switch (error) {
        // Each listed case prefixes the strerror text; for example ENOSPC gives "the disk is full
        // (" followed by that text and ")".
        case ENOSPC:
        case EDQUOT:
            return "the disk is full (" + system + ")";
        case EROFS:
            return "the disk is read-only (" + system + ")";
        case EACCES:
        case EPERM:
            return "no permission to write there (" + system + ")";
        default:
            return system;
    }
}

int64_t SimulateFreeSpace(int64_t bytes) {
    const std::lock_guard lock(g_simulatedMutex);
    // Any negative value becomes -1, the real disk.
    const int64_t old = std::exchange(g_simulatedFree, bytes < 0 ? -1 : bytes);
    UpdateSimulating();
    return old;
}

int64_t RefuseWrites(int64_t writes, int64_t after) {
    const std::lock_guard lock(g_simulatedMutex);
    // The pass-through count alone does not set the flag; it only matters while refusals are
    // pending. RefuseWrites(1, 2) lets two writes through and refuses the third with EROFS.
    g_writesBeforeRefusals = std::max<int64_t>(after, 0);
    const int64_t old = std::exchange(g_refusedWrites, std::max<int64_t>(writes, 0));
    UpdateSimulating();
    return old;
}

int64_t FailFlushes(int64_t flushes) {
    const std::lock_guard lock(g_simulatedMutex);
    const int64_t old = std::exchange(g_failedFlushes, std::max<int64_t>(flushes, 0));
    UpdateSimulating();
    return old;
}

int FailFlushesWith(int error) {
    const std::lock_guard lock(g_simulatedMutex);
    // Zero or negative falls back to EIO.
    return std::exchange(g_failedFlushError, error > 0 ? error : EIO);
}

int64_t StopAfterWrites(int64_t writes) {
    const std::lock_guard lock(g_simulatedMutex);
    const int64_t old = std::exchange(g_writesBeforeStop, std::max<int64_t>(writes, 0));
    UpdateSimulating();
    return old;
}

File File::Open(const std::string& path, int flags, int mode) {
    File f;
    f.path_ = path;
    f.fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (f.fd_ < 0) {
        // errno is saved before the strings are built, since building them could change it.
        const int error = errno;
        throw Error("cannot open " + path + ": " + SystemErrorText(error), error);
    }
    return f;
}

void File::Fail(const char* what) const {
    const int error = errno;
    throw Error(std::string(what) + " " + path_ + ": " + SystemErrorText(error), error);
}

size_t File::SimulatedRoom(uint64_t offset, size_t length) const {
    const std::lock_guard lock(g_simulatedMutex);
    // The pass-through count is used up before any refusal. A refused write gets zero room, so
    // nothing of it lands.
    if (g_refusedWrites > 0 && g_writesBeforeRefusals > 0) {
        --g_writesBeforeRefusals;
        return length;
    }
    if (g_refusedWrites > 0) {
        --g_refusedWrites;
        UpdateSimulating();
        errno = EROFS;
        return 0;
    }
    if (g_simulatedFree < 0) {
        return length;
    }
    // Only bytes past the file's end take room, as on a real disk.
    const uint64_t size = Size();
    const uint64_t end = offset + length;
    const uint64_t growth = end > size ? end - size : 0;
    if (growth <= static_cast<uint64_t>(g_simulatedFree)) {
        g_simulatedFree -= static_cast<int64_t>(growth);
        return length;
    }
    // Example: size 100, free 10, write at 95 of 20 bytes. The end is 115 and the growth is 15,
    // which is more than 10. The limit is 110, so 15 bytes fit, free drops to 0 and errno is
    // ENOSPC.
    const uint64_t limit = size + static_cast<uint64_t>(g_simulatedFree);
    g_simulatedFree = 0;
    errno = ENOSPC;
    return limit > offset ? static_cast<size_t>(limit - offset) : 0;
}

uint64_t File::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Fail("cannot stat");
    }
    return static_cast<uint64_t>(st.st_size);
}

size_t File::ReadSome(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < length) {
        // The loop continues after short reads and retries EINTR. Zero bytes means end of file, so
        // the result can be below length.
        ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot read");
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

void File::ReadExact(uint64_t offset, void* buffer, size_t length) const {
    if (ReadSome(offset, buffer, length) != length) {
        throw Error("unexpected end of " + path_);
    }
}

void File::WriteAt(uint64_t offset, const void* buffer, size_t length) {
    // This is set before anything is written, so even a partial, failed write is flushed by the
    // next Sync.
    unsynced_ = true;
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    if (g_simulating.load(std::memory_order_acquire)) {
        const size_t room = SimulatedRoom(offset, length);
        if (room < length) {
            // The partial pwrite below may overwrite errno. Restoring it makes Fail report ENOSPC
            // or EROFS, after the prefix that fits has landed as on a real disk.
            const int error = errno;
            if (room > 0 && ::pwrite(fd_, p, room, static_cast<off_t>(offset)) < 0) {
                Fail("cannot write");
            }
            errno = error;
            Fail("cannot write");
        }
    }
    while (done < length) {
        ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    // The write is counted only after the whole buffer is through, so a stop happens just after
    // write n has landed.
    if (g_simulating.load(std::memory_order_acquire)) {
        CountWriteBeforeStop();
    }
}

void File::Truncate(uint64_t size) {
    unsynced_ = true;
    if (g_simulating.load(std::memory_order_acquire)) {
        const uint64_t before = Size();
        const std::lock_guard lock(g_simulatedMutex);
        if (g_simulatedFree >= 0) {
            // Growth beyond the free room throws before ftruncate runs. Otherwise the change in
            // size is booked against free room: 200 shrunk to 150 gives back 50.
            if (size > before && size - before > static_cast<uint64_t>(g_simulatedFree)) {
                errno = ENOSPC;
                Fail("cannot truncate");
            }
            g_simulatedFree += static_cast<int64_t>(before) - static_cast<int64_t>(size);
        }
    }
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        Fail("cannot truncate");
    }
}

void File::Sync() {
    if (!unsynced_) {
        return;  // a flush with nothing written since costs a disk round trip for nothing
    }
    // A simulated failure short-circuits the call, so fsync is skipped. unsynced_ stays true, and
    // the next Sync tries again.
    if ((g_simulating.load(std::memory_order_acquire) && SimulatedFlushFails()) ||
        ::fsync(fd_) != 0) {
        Fail("cannot flush");
    }
    unsynced_ = false;
}

void File::Close() {
    // The result of close is ignored. Resetting fd_ makes a second Close, and the destructor after
    // it, do nothing.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Examples: "a/b.dbf" gives "a", "/x" gives "/", "x" gives ".".
std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    // "a/b" gives "b"; a trailing slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesSameFile(const File& file, const std::string& path) {
    struct stat open {};
    struct stat named {};
    // The check compares device and inode, and is false if either stat fails.
    return ::fstat(file.Fd(), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // Directories and other non-regular files count as absent.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindFileIgnoringCase(const std::string& path) {
    // The exact name is tried first, so it wins over any case variant.
    if (FileExists(path)) {
        return path;
    }
    const std::string dir = DirectoryOf(path);
    const std::string name = FileNameOf(path);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return {};
    }
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            // A bare name stays relative. For dir "/", the empty prefix avoids a doubled slash.
            std::string candidate = path.rfind('/') == std::string::npos
                                        ? std::string(e->d_name)
                                        : (dir == "/" ? "" : dir) + "/" + e->d_name;
            // Directories whose names match are skipped. Among regular files, the first match in
            // readdir order is taken.
            if (FileExists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

void SyncDirectory(const std::string& dir) {
    // Failures to open or flush the directory are ignored.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace xb
