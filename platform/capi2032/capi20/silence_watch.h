#pragma once

// A far end that vanishes without closing (its power cut, its cable pulled, a NAT that forgot
// the connection) sends neither FIN nor RST: only probing the idle connection finds it gone.
// The kernel's TCP keepalive does the probing on libcapi20's own socket; once the probes go
// unanswered the socket fails with ETIMEDOUT, which the lost-line road already reads.

#include <chrono>
#include <optional>
#include <string>

namespace capi20 {

struct SilenceLimits {
    std::chrono::seconds idle{25};      // quiet time before the first probe
    std::chrono::seconds interval{10};  // between unanswered probes
    int probes = 3;                     // unanswered probes that end the connection

    // How long a silent far end takes to be seen.
    std::chrono::seconds Total() const { return idle + interval * probes; }
};

// "idle,interval,probes" in seconds, each at least 1; nothing when the text is not that.
std::optional<SilenceLimits> ParseSilenceLimits(const std::string& text);

// From BELVERIN_CAPI_KEEPALIVE when it holds valid limits, else the defaults: a silent far end
// is seen within a minute.
SilenceLimits SilenceLimitsFromEnvironment();

// Probes `fd` when it is a TCP socket, and lets unacknowledged data wait no longer than the
// probes would; false when it is no TCP socket (a local card) or the kernel refused.
bool WatchSilence(int fd, const SilenceLimits& limits);

}  // namespace capi20
