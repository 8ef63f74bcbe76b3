// What the adapter reads of a remote CAPI's socket before it lets the driver fetch: frames of
// both remote drivers over a socket pair, as they arrive, whole, half or lying.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/capi2032/capi20/remote_frames.h"
#include "platform/capi2032/capi20/silence_watch.h"
#include "platform/capi2032/capi20/tests/frame_bytes.h"

namespace {

using capi20::Framing;
using capi20::WaitingFrame;
using remote_capi::Bytes;
using remote_capi::FritzboxFrame;
using remote_capi::RawMessage;

// The driver's buffer size handed to every PeekFrame call; a 2048-byte message is still Whole and
// a 2049-byte one is Bad, so the limit includes its own value.
constexpr size_t kLargest = 2048;

// Builds an RCAPI frame, a two-byte count and then the payload, with the count passed apart so a
// case can make it lie; a true count includes its own two bytes, so 14 bytes of message count 16.
Bytes Rcapi(const Bytes& payload, size_t counts) {
    // High byte first: a count of 16 becomes 0x00, 0x10.
    Bytes f = {static_cast<uint8_t>(counts >> 8), static_cast<uint8_t>(counts & 0xFF)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A DATA_B3_IND of 22 bytes whose data length says `data`, with `follows` bytes behind it.
Bytes DataB3Ind(size_t data, size_t follows) {
    Bytes m = RawMessage(22, 22, 0x86, 0x82);
    // The data length sits low byte first at offsets 16 and 17: 400 is written as 0x90, 0x01.
    m[16] = static_cast<uint8_t>(data & 0xFF);
    m[17] = static_cast<uint8_t>(data >> 8);
    // Zero bytes pad the message to 22 + `follows`, so DataB3Ind(4, 4) is a 26-byte frame whose 4
    // data bytes fit behind it, while DataB3Ind(400, 4) claims 396 more than it carries.
    m.resize(22 + follows, 0);
    return m;
}

// `why` is compared in every case, so each kind other than Bad must expect an empty reason.
struct FrameCase {
    const char* name;
    Framing framing;
    Bytes sent;
    WaitingFrame::Kind kind;
    size_t size;      // the frame's bytes on the socket, for Whole and Bad
    const char* why;  // for Bad
};

// Lets gtest print a failing case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const FrameCase& c) {
    return os << c.name;
}

class PeekFrameTest : public ::testing::TestWithParam<FrameCase> {
  protected:
    // A fresh pair per case: the test writes into fds_[1] as the far end and PeekFrame reads
    // fds_[0].
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
};

TEST_P(PeekFrameTest, ReadsTheFirstFrameWithoutTakingIt) {
    const FrameCase& c = GetParam();
    if (!c.sent.empty()) {
        ASSERT_EQ(send(fds_[1], c.sent.data(), c.sent.size(), 0),
                  static_cast<ssize_t>(c.sent.size()));
    }
    const WaitingFrame frame = capi20::PeekFrame(fds_[0], c.framing, kLargest);
    EXPECT_EQ(frame.kind, c.kind);
    if (c.kind == WaitingFrame::Whole || c.kind == WaitingFrame::Bad) {
        EXPECT_EQ(frame.size, c.size);
    }
    EXPECT_EQ(frame.why, c.why);
    // One byte more than was sent, so a recv returning exactly the sent count shows PeekFrame took
    // nothing; with nothing sent the non-blocking recv finds nothing and returns -1.
    Bytes all(c.sent.size() + 1);
    EXPECT_EQ(recv(fds_[0], all.data(), all.size(), MSG_DONTWAIT),
              c.sent.empty() ? -1 : static_cast<ssize_t>(c.sent.size()))
        << "every byte still waits";
}

// The 14-byte message that serves as the well-formed frame in both framings.
const Bytes kListenConf = RawMessage(14, 14, 0x05, 0x81);

// A Fritzbox frame's size is its message plus 3 header bytes (14 gives 17); an RCAPI frame's size
// is its count. With Framing::None even a waiting 3-byte frame is Nothing and stays unread.
INSTANTIATE_TEST_SUITE_P(
    Frames, PeekFrameTest,
    ::testing::Values(
        FrameCase{"NothingYet", Framing::Fritzbox, {}, WaitingFrame::Nothing, 0, ""},
        FrameCase{"HalfAHeader", Framing::Fritzbox, {0x80, 0x0E}, WaitingFrame::Partial, 0, ""},
        FrameCase{"Whole", Framing::Fritzbox, FritzboxFrame(kListenConf, 14), WaitingFrame::Whole,
                  17, ""},
        FrameCase{"HalfAFrame", Framing::Fritzbox, FritzboxFrame(RawMessage(10, 42), 42),
                  WaitingFrame::Partial, 0, ""},
        FrameCase{"Empty", Framing::Fritzbox, FritzboxFrame({}, 0), WaitingFrame::Bad, 3,
                  "a frame of 0 bytes, shorter than a message header"},
        FrameCase{"ShorterThanAHeader", Framing::Fritzbox, FritzboxFrame(RawMessage(5, 5), 5),
                  WaitingFrame::Bad, 8, "a frame of 5 bytes, shorter than a message header"},
        FrameCase{"MessageLongerThanTheFrame", Framing::Fritzbox,
                  FritzboxFrame(RawMessage(26, 0xFFFF), 26), WaitingFrame::Bad, 29,
                  "a frame of 26 bytes whose message says 65535 bytes"},
        FrameCase{"MessageShorterThanAHeader", Framing::Fritzbox,
                  FritzboxFrame(RawMessage(26, 7), 26), WaitingFrame::Bad, 29,
                  "a frame of 26 bytes whose message says 7 bytes"},
        FrameCase{"MoreThanTheDriverHolds", Framing::Fritzbox,
                  FritzboxFrame(RawMessage(kLargest + 1, kLargest + 1), kLargest + 1),
                  WaitingFrame::Bad, kLargest + 4,
                  "a frame of 2049 bytes, more than the driver's 2048-byte buffer"},
        FrameCase{"AllTheDriverHolds", Framing::Fritzbox,
                  FritzboxFrame(RawMessage(kLargest, kLargest), kLargest), WaitingFrame::Whole,
                  kLargest + 3, ""},
        FrameCase{"DataWithinTheFrame", Framing::Fritzbox, FritzboxFrame(DataB3Ind(4, 4), 26),
                  WaitingFrame::Whole, 29, ""},
        FrameCase{"DataBeyondTheFrame", Framing::Fritzbox, FritzboxFrame(DataB3Ind(400, 4), 26),
                  WaitingFrame::Bad, 29, "a frame of 26 bytes whose data says 400 bytes"},
        FrameCase{"RcapiWhole", Framing::Rcapi, Rcapi(kListenConf, 16), WaitingFrame::Whole, 16,
                  ""},
        FrameCase{"RcapiHalfAFrame", Framing::Rcapi, Rcapi(RawMessage(10, 14), 16),
                  WaitingFrame::Partial, 0, ""},
        FrameCase{"RcapiCountingLessThanItself", Framing::Rcapi, Rcapi({}, 1), WaitingFrame::Bad, 2,
                  "its header counts less than itself"},
        FrameCase{"RcapiMessageLongerThanTheFrame", Framing::Rcapi, Rcapi(RawMessage(12, 300), 14),
                  WaitingFrame::Bad, 14, "a frame of 12 bytes whose message says 300 bytes"},
        FrameCase{"LocalCardHasNoFrames", Framing::None, FritzboxFrame({}, 0),
                  WaitingFrame::Nothing, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeekFrame, AClosedFarEndHasEnded) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    close(fds[1]);
    // With no bytes and the far end closed, the kind is Ended, unlike Nothing for an open but
    // empty socket.
    EXPECT_EQ(capi20::PeekFrame(fds[0], Framing::Fritzbox, kLargest).kind, WaitingFrame::Ended);
    close(fds[0]);
}

TEST(PeekFrame, ABadFrameIsTakenOffWholeAndTheNextOneFollows) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Bytes both = FritzboxFrame({}, 0);
    const Bytes next = FritzboxFrame(kListenConf, 14);
    both.insert(both.end(), next.begin(), next.end());
    ASSERT_EQ(send(fds[1], both.data(), both.size(), 0), static_cast<ssize_t>(both.size()));
    const WaitingFrame bad = capi20::PeekFrame(fds[0], Framing::Fritzbox, kLargest);
    ASSERT_EQ(bad.kind, WaitingFrame::Bad);
    // Taking exactly bad.size bytes, 3 here, leaves the socket at the next frame's header, so the
    // next peek sees that 17-byte frame whole.
    EXPECT_TRUE(capi20::TakeFrame(fds[0], bad.size));
    const WaitingFrame good = capi20::PeekFrame(fds[0], Framing::Fritzbox, kLargest);
    EXPECT_EQ(good.kind, WaitingFrame::Whole);
    EXPECT_EQ(good.size, next.size());
    close(fds[0]);
    close(fds[1]);
}

TEST(FramingOf, NamesTheRemoteDriversOnly) {
    EXPECT_EQ(capi20::FramingOf("fritzbox"), Framing::Fritzbox);
    // Matching takes "RCAPI" in capitals; empty and null names fall back to None like an unknown
    // one.
    EXPECT_EQ(capi20::FramingOf("RCAPI"), Framing::Rcapi);
    EXPECT_EQ(capi20::FramingOf("standard"), Framing::None);
    EXPECT_EQ(capi20::FramingOf(""), Framing::None);
    EXPECT_EQ(capi20::FramingOf(nullptr), Framing::None);
}

TEST(SilenceLimits, TheDefaultSeesASilentFarEndWithinAMinute) {
    EXPECT_LE(capi20::SilenceLimits{}.Total(), std::chrono::seconds(60));
}

TEST(SilenceLimits, AreReadFromThreeWholeSecondCounts) {
    // Three counts: idle, interval, probes; Total is idle plus interval times probes, so 2 + 1 × 3
    // = 5 seconds.
    const auto limits = capi20::ParseSilenceLimits("2,1,3");
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->Total(), std::chrono::seconds(5));
    // Rejected: too few or too many counts, a zero idle, a negative count, 128 probes, letters and
    // the wrong separator.
    for (const char* bad : {"", "2,1", "2,1,3,4", "0,1,3", "2,-1,3", "2,1,128", "a,b,c", "2;1;3"}) {
        EXPECT_FALSE(capi20::ParseSilenceLimits(bad).has_value()) << bad;
    }
}

int Option(int fd, int level, int name) {
    // A value of -1 marks an option that getsockopt did not fill.
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

TEST(WatchSilence, ProbesATcpSocketAndLeavesOthersAlone) {
    // The socket needs no connection; the options are set on it before connecting.
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(tcp, 0);
    ASSERT_TRUE(capi20::WatchSilence(tcp, *capi20::ParseSilenceLimits("7,3,4")));
    EXPECT_EQ(Option(tcp, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(Option(tcp, IPPROTO_TCP, TCP_KEEPIDLE), 7);
    EXPECT_EQ(Option(tcp, IPPROTO_TCP, TCP_KEEPINTVL), 3);
    EXPECT_EQ(Option(tcp, IPPROTO_TCP, TCP_KEEPCNT), 4);
    // The user timeout is the total in milliseconds: 7 + 3 × 4 = 19 seconds, 19000.
    EXPECT_EQ(Option(tcp, IPPROTO_TCP, TCP_USER_TIMEOUT), 19000);
    close(tcp);

    int local[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, local), 0);
    // A Unix socket gets no probes and the call reports false, as it does for -1.
    EXPECT_FALSE(capi20::WatchSilence(local[0], {}));
    close(local[0]);
    close(local[1]);
    EXPECT_FALSE(capi20::WatchSilence(-1, {}));
}

}  // namespace
