/*
 * Looks at a remote driver's socket without consuming it. FramingOf picks the framing from the
 * driver's name. PeekFrame peeks first at the header, then at the whole frame, and sorts it as
 * nothing, partial, whole, ended or bad. It also checks the message inside against the driver's
 * buffer. TakeFrame reads off and discards a frame of the size PeekFrame named.
 */
#include "platform/capi2032/capi20/remote_frames.h"

#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/capi2032/capi20/made_up_messages.h"

namespace capi20 {
namespace {

// A shorter DATA_B3_IND is widened to this in the driver's buffer, its data moved behind it.
constexpr std::size_t kWideDataB3Ind = 30;
constexpr uint8_t kInd = 0x82;

std::size_t HeaderSize(Framing framing) {
    return framing == Framing::Fritzbox ? 3 : 2;
}

// The payload length the header announces; negative when it cannot be one.
long PayloadSize(Framing framing, const unsigned char* header) {
    if (framing == Framing::Fritzbox) {
        // The first header byte is not part of the count. The next two give the payload length,
        // low byte first.
        return header[1] | header[2] << 8;
    }
    // Rcapi counts the whole frame, header included, high byte first. Bytes 0x00 0x18 give 24 in
    // total and 22 of payload; a count below 2 goes negative.
    return static_cast<long>(header[0] << 8 | header[1]) - 2;
}

// Bytes waiting, up to `wanted`; -1 when the socket has ended or failed.
long Peek(int fd, unsigned char* buffer, std::size_t wanted) {
    const ssize_t n = recv(fd, buffer, wanted, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0) {
        // recv returns 0 when the peer has closed, so an empty peek counts as ended and not as
        // nothing waiting.
        return n > 0 ? n : -1;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

WaitingFrame Frame(WaitingFrame::Kind kind, std::size_t size = 0, std::string why = {}) {
    return {kind, size, std::move(why)};
}

WaitingFrame Bad(std::size_t size, std::string why) {
    return Frame(WaitingFrame::Bad, size, std::move(why));
}

}  // namespace

Framing FramingOf(const char* driver) {
    if (driver == nullptr) {
        return Framing::None;
    }
    if (strcasecmp(driver, "fritzbox") == 0) {
        return Framing::Fritzbox;
    }
    if (strcasecmp(driver, "rcapi") == 0) {
        return Framing::Rcapi;
    }
    return Framing::None;
}

WaitingFrame PeekFrame(int fd, Framing framing, std::size_t largest) {
    if (framing == Framing::None || fd < 0) {
        return Frame(WaitingFrame::Nothing);
    }
    const std::size_t header = HeaderSize(framing);
    unsigned char head[3] = {};
    const long got = Peek(fd, head, header);
    if (got <= 0) {
        return Frame(got < 0 ? WaitingFrame::Ended : WaitingFrame::Nothing);
    }
    if (static_cast<std::size_t>(got) < header) {
        return Frame(WaitingFrame::Partial);
    }
    const long payload = PayloadSize(framing, head);
    if (payload < 0) {
        // Nothing tells where such a frame ends: only its header is taken.
        return Bad(header, "its header counts less than itself");
    }
    const std::size_t size = header + static_cast<std::size_t>(payload);
    std::vector<unsigned char> frame(size);
    // Peeks at the whole frame. If fewer bytes have arrived, the frame is reported partial and
    // nothing is consumed.
    const long whole = Peek(fd, frame.data(), size);
    if (whole < 0) {
        return Frame(WaitingFrame::Ended);
    }
    if (static_cast<std::size_t>(whole) < size) {
        return Frame(WaitingFrame::Partial);
    }
    const auto n = static_cast<std::size_t>(payload);
    const std::string frame_text = "a frame of " + std::to_string(n) + " bytes";
    if (n < kMessageHeader) {
        return Bad(size, frame_text + ", shorter than a message header");
    }
    if (n > largest) {
        return Bad(size, frame_text + ", more than the driver's " + std::to_string(largest) +
                             "-byte buffer");
    }
    const unsigned char* message = frame.data() + header;
    const std::size_t length = MessageLength(message);
    // A message length beyond the payload is rejected with the whole frame's size, so that the
    // frame can still be taken off.
    if (length < kMessageHeader || length > n) {
        return Bad(size, frame_text + " whose message says " + std::to_string(length) + " bytes");
    }
    if (Command(message) == kDataB3 && Subcommand(message) == kInd) {
        // The driver moves the data that follows the message by the length the message gives.
        const std::size_t data = DataLength(message).value_or(n);
        // The data must fit both behind the message in this frame and behind a widened 30-byte
        // indication in the driver's buffer.
        if (length + data > n || kWideDataB3Ind + data > largest) {
            return Bad(size, frame_text + " whose data says " + std::to_string(data) + " bytes");
        }
    }
    return Frame(WaitingFrame::Whole, size);
}

bool TakeFrame(int fd, std::size_t size) {
    std::vector<unsigned char> frame(size);
    std::size_t taken = 0;
    while (taken < size) {
        const ssize_t n = recv(fd, frame.data() + taken, size - taken, MSG_DONTWAIT);
        // A closed socket, an error, or no more bytes waiting stops the read with false. Bytes
        // already read stay consumed.
        if (n <= 0) {
            return false;
        }
        taken += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace capi20
