// The hand-over's fetch: it copies no more than a plausible message and never holds its lock
// while the library is inside a fetch.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capi/capi_receive_thread.h"

namespace capi {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kLargest = 2048;

// What the fake library hands out: a block of exactly these bytes, as a driver's buffer would
// hold them, so that a copy past them is a read past the block.
std::vector<std::uint8_t> handed;

std::uint32_t HandOut(std::uint32_t, void** message) {
    *message = handed.data();
    return 0;
}

std::vector<std::uint8_t> Block(std::size_t arrived, std::size_t length_field) {
    std::vector<std::uint8_t> bytes(arrived, 0x11);
    if (arrived >= 2) {
        bytes[0] = static_cast<std::uint8_t>(length_field & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(length_field >> 8);
    }
    return bytes;
}

struct FetchCase {
    const char* name;
    std::size_t arrived;
    std::size_t length_field;
    bool kept;
    const char* named;  // what stderr says of a dropped one
};

std::ostream& operator<<(std::ostream& os, const FetchCase& c) {
    return os << c.name;
}

class InboxFetch : public ::testing::TestWithParam<FetchCase> {};

TEST_P(InboxFetch, CopiesOnlyAPlausibleLengthAndNamesTheRest) {
    const FetchCase& c = GetParam();
    handed = Block(c.arrived, c.length_field);
    TCapiInbox inbox(kLargest);
    ::testing::internal::CaptureStderr();
    const TFetch fetched = inbox.Fetch(7, &HandOut);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const auto taken = inbox.BeginHandling();
    if (c.kept) {
        EXPECT_EQ(fetched, TFetch::Appended);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->size(), c.length_field);
        EXPECT_EQ(said, "");
    } else {
        EXPECT_EQ(fetched, TFetch::Dropped);
        EXPECT_FALSE(taken.has_value());
        EXPECT_EQ(said,
                  std::string("capi: a message of application 7 dropped: its length field says ") +
                      std::to_string(c.length_field) + " bytes, " + c.named + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, InboxFetch,
    ::testing::Values(FetchCase{"Header", 8, 8, true, nullptr},
                      FetchCase{"WholeBuffer", kLargest, kLargest, true, nullptr},
                      FetchCase{"LengthFieldBeyondEveryByte", 26, 0xFFFF, false,
                                "more than the message buffer holds"},
                      FetchCase{"LongerThanTheBuffer", 3000, 3000, false,
                                "more than the message buffer holds"},
                      FetchCase{"ShorterThanItsHeader", 7, 7, false, "less than its header"},
                      FetchCase{"Empty", 2, 0, false, "less than its header"}),
    [](const auto& info) { return std::string(info.param.name); });

// A library fetch that hangs until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;
};
Gate gate;

std::uint32_t HangingFetch(std::uint32_t, void** message) {
    std::unique_lock lock(gate.mutex);
    gate.inside = true;
    gate.changed.notify_all();
    gate.changed.wait(lock, [] { return gate.open; });
    handed = Block(12, 12);
    *message = handed.data();
    return 0;
}

TEST(InboxHangingFetch, NeitherHandlingNorClosingWaitsForIt) {
    TCapiInbox inbox(kLargest);
    ASSERT_TRUE(inbox.Append(Block(12, 12)));  // a call that has already arrived
    gate.inside = false;
    gate.open = false;
    auto fetch = std::async(std::launch::async, [&] { return inbox.Fetch(3, &HangingFetch); });
    {
        std::unique_lock lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, 10s, [] { return gate.inside; }));
    }
    // Each step runs aside, so that one held up by the fetch shows as a failure, not a hang.
    auto handle = std::async(std::launch::async, [&] {
        const bool taken = inbox.BeginHandling().has_value();
        inbox.EndHandling();
        return taken;
    });
    const bool handled_in_time = handle.wait_for(2s) == std::future_status::ready;
    auto close_if_idle = std::async(std::launch::async, [&] { return inbox.CloseIfIdle(); });
    const bool asked_in_time = close_if_idle.wait_for(2s) == std::future_status::ready;
    auto close = std::async(std::launch::async, [&] { inbox.Close(); });
    const bool closed_in_time = close.wait_for(2s) == std::future_status::ready;
    ::testing::internal::CaptureStderr();
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    EXPECT_TRUE(handled_in_time) << "the waiting message was held up by the library's fetch";
    EXPECT_TRUE(handle.get());
    EXPECT_TRUE(asked_in_time) << "asking to close was held up by the library's fetch";
    EXPECT_FALSE(close_if_idle.get()) << "a fetch under way counts as busy";
    EXPECT_TRUE(closed_in_time) << "closing was held up by the library's fetch";
    const TFetch fetched = fetch.get();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fetched, TFetch::Dropped) << "fetched after the close";
    EXPECT_EQ(said, "capi: a message of application 3 fetched while receiving ended was dropped\n");
}

}  // namespace
}  // namespace capi
