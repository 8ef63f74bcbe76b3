/*
 * Copies one file to another, first with sendfile in chunks of at most kMostAtOnce and then, when
 * sendfile is refused before any byte or stops early, with pread and pwrite from the same offset.
 * The shared `done` counter carries progress from the sendfile loop into ReadWrite, so the
 * fallback resumes where sendfile stopped instead of starting over. Fd owns each descriptor and
 * closes it on every return path. The destination counts as whole only after fsync and an explicit
 * close both succeed, and CopyWholeFile unlinks `to` on any other result.
 */
#include "xbase/whole_file_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace xbase {

namespace {

// 1 << 30 caps each sendfile call at 1 GiB, so a larger file takes several calls.
constexpr std::size_t kMostAtOnce = 1u << 30;

// Owns one descriptor, which may be negative when open failed, and closes it on destruction unless
// Close already ran; copying is deleted so only one owner can close it.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now: a close can be the first to report a failed write.
    int Close() {
        const int result = ::close(fd_);
        // Marking the descriptor -1 keeps the destructor from closing it a second time.
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// Turns an errno value into a result whose reason is the system's text for it.
CopyResult Failed(int error) {
    return {error, std::strerror(error)};
}

// Copies `size` bytes by reading and writing, from where `done` stands.
CopyResult ReadWrite(int in, int out, std::uint64_t size, std::uint64_t& done) {
    // A 1 MiB buffer, so each pread asks for at most 1 MiB, or for less when fewer bytes remain.
    std::vector<char> buffer(1u << 20);
    while (done < size) {
        const ssize_t got =
            ::pread(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - done),
                    static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes means the source ended early; it is returned as whole so that Copy's
        // own `done < size` check reports the shortfall.
        if (got <= 0) {
            return got < 0 ? Failed(errno) : CopyResult{};
        }
        // Loops until the whole chunk is written. Example: got is 1048576 and the first pwrite
        // takes 300000, so put and done both grow by 300000 and the next pwrite sends the
        // remaining 748576 bytes at the new offset.
        for (ssize_t put = 0; put < got;) {
            const ssize_t n =
                ::pwrite(out, buffer.data() + put, static_cast<std::size_t>(got - put),
                         static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Failed(errno);
            }
            put += n;
            done += static_cast<std::uint64_t>(n);
        }
    }
    return {};
}

CopyResult Copy(const std::string& from, const std::string& to) {
    const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (in.Get() < 0 || ::fstat(in.Get(), &source) != 0) {
        return Failed(errno);
    }
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0) {
        return Failed(errno);
    }
    const auto size = static_cast<std::uint64_t>(source.st_size);
    std::uint64_t done = 0;
    while (done < size) {
        // A private offset copy is passed because sendfile advances it; the input descriptor's own
        // file position is then left alone, and `done` stays the single record of progress.
        off_t offset = static_cast<off_t>(done);
        const ssize_t n = ::sendfile(out.Get(), in.Get(), &offset,
                                     std::min<std::uint64_t>(kMostAtOnce, size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Only before the first byte do these errors mean sendfile cannot join these two
            // files, which hands the whole copy to ReadWrite; after some progress they are real
            // failures.
            if ((errno == EINVAL || errno == ENOSYS) && done == 0) {
                break;  // no sendfile between these two files
            }
            return Failed(errno);
        }
        // Zero bytes sent means the source ended before its stat size, and ReadWrite then confirms
        // the shortfall.
        if (n == 0) {
            break;
        }
        // A short count is no failure: the next call goes on or says why not.
        done += static_cast<std::uint64_t>(n);
    }
    if (done < size) {
        if (CopyResult result = ReadWrite(in.Get(), out.Get(), size, done); !result.Whole()) {
            return result;
        }
    }
    if (done < size) {
        return {-1, "de bron hield op na " + std::to_string(done) + " van " + std::to_string(size) +
                        " bytes"};
    }
    // If fsync fails Close is skipped and the Fd destructor closes the file; either way errno
    // comes from the call that failed.
    if (::fsync(out.Get()) != 0 || out.Close() != 0) {
        return Failed(errno);
    }
    return {};
}

}  // namespace

CopyResult CopyWholeFile(const std::string& from, const std::string& to) {
    CopyResult result = Copy(from, to);
    // Any result that is not whole unlinks `to`, and the outcome of the unlink itself is ignored.
    if (!result.Whole()) {
        ::unlink(to.c_str());
    }
    return result;
}

}  // namespace xbase
