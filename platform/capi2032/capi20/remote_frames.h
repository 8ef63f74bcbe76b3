#pragma once

// What waits on a remote CAPI's socket, read without taking it. libcapi20's remote drivers read
// a whole frame with blocking receives once asked to fetch, trust its lengths, and copy into
// buffers of fixed size; so the adapter asks them to fetch only a whole frame that fits and
// whose message is whole, and takes any other frame off the socket itself.

#include <cstddef>
#include <string>

namespace capi20 {

// How a driver frames each message: the "fritzbox" driver puts a type byte and a 16-bit
// little-endian payload length before it, the "rcapi" driver a 16-bit big-endian length that
// counts itself. A local card has no frames.
enum class Framing { None, Fritzbox, Rcapi };

Framing FramingOf(const char* driver);

struct WaitingFrame {
    enum Kind {
        Nothing,  // no byte waits
        Ended,    // the far end has closed the socket, or it failed
        Partial,  // a frame has begun and not all of it has come
        Whole,    // a frame the driver may fetch
        Bad,      // a whole frame the driver must not see
    };
    Kind kind = Nothing;
    std::size_t size = 0;  // the frame's bytes on the socket, its header included
    std::string why;       // for Bad
};

// The frame that waits first on `fd`; `largest` is the most payload the driver can hold.
WaitingFrame PeekFrame(int fd, Framing framing, std::size_t largest);

// Takes `size` bytes, all waiting already, off the socket; false when fewer came.
bool TakeFrame(int fd, std::size_t size);

}  // namespace capi20
