/*
 * Turns three silence limits into kernel TCP keepalive settings on a socket. ParseSilenceLimits
 * checks the "idle,interval,probes" text against the kernel's ranges. SilenceLimitsFromEnvironment
 * falls back to the struct's defaults when the variable is unset or fails that parse. WatchSilence
 * applies the limits only to an IPv4 or IPv6 TCP stream socket.
 */
#include "platform/capi2032/capi20/silence_watch.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <sstream>

namespace capi20 {
namespace {

bool SetInt(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// A descriptor that is no socket fails SO_DOMAIN and ends here. A failed SO_TYPE or SO_PROTOCOL
// read leaves 0, which matches neither SOCK_STREAM nor IPPROTO_TCP.
bool IsTcp(int fd) {
    int domain = 0;
    int type = 0;
    int protocol = 0;
    socklen_t size = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) {
        return false;
    }
    size = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
    size = sizeof protocol;
    getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size);
    return (domain == AF_INET || domain == AF_INET6) && type == SOCK_STREAM &&
           protocol == IPPROTO_TCP;
}

}  // namespace

std::optional<SilenceLimits> ParseSilenceLimits(const std::string& text) {
    std::istringstream in(text);
    long values[3] = {};
    char comma = 0;
    // The stream skips whitespace before each number and comma, so "25, 10, 3" passes but
    // "25;10;3" does not.
    if (!(in >> values[0] >> comma) || comma != ',' || !(in >> values[1] >> comma) ||
        comma != ',' || !(in >> values[2])) {
        return std::nullopt;
    }
    std::string rest;
    // Anything after the third number, as in "25,10,3,4", rejects the whole text.
    if (in >> rest) {
        return std::nullopt;
    }
    for (const long v : values) {
        // The kernel takes at most 32767 seconds and 127 probes.
        if (v < 1 || v > 32767) {
            return std::nullopt;
        }
    }
    if (values[2] > 127) {
        return std::nullopt;
    }
    return SilenceLimits{std::chrono::seconds(values[0]), std::chrono::seconds(values[1]),
                         static_cast<int>(values[2])};
}

SilenceLimits SilenceLimitsFromEnvironment() {
    const char* text = std::getenv("BELVERIN_CAPI_KEEPALIVE");
    if (text != nullptr) {
        if (const auto limits = ParseSilenceLimits(text)) {
            return *limits;
        }
    }
    return {};
}

bool WatchSilence(int fd, const SilenceLimits& limits) {
    if (fd < 0 || !IsTcp(fd)) {
        return false;
    }
    // TCP_USER_TIMEOUT takes milliseconds: the defaults give (25 + 10 * 3) s = 55000 ms.
    const auto user_timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.Total()).count();
    // The && chain stops at the first option the kernel refuses, and the options before it stay
    // set.
    return SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1) &&
           SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(limits.idle.count())) &&
           SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(limits.interval.count())) &&
           SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, limits.probes) &&
           SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(user_timeout));
}

}  // namespace capi20
