// An open whose table's name shows another file (a pack elsewhere renamed one over it) tries
// again with pauses and within its deadline. A shim of stat(2), in this test program only,
// makes the name show another file for a while.

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/xbase32/tests/engine_fixture.h"

namespace {

std::atomic<bool> g_shimOn{false};
std::atomic<int> g_namedStats{0};
std::chrono::steady_clock::time_point g_otherFileUntil;
std::string g_name;

}  // namespace

// While the shim is on, the watched name shows another file (another inode) until the time
// set, and each look at that name is counted.
extern "C" int stat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    using Real = int (*)(const char*, struct stat*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "stat"));
    const int result = real(path, buf);
    if (result == 0 && g_shimOn.load() && g_name == path) {
        ++g_namedStats;
        if (std::chrono::steady_clock::now() < g_otherFileUntil) {
            buf->st_ino ^= 1;
        }
    }
    return result;
}

namespace xbtest {
namespace {

class OpenRetry : public EngineTest {
  protected:
    void TearDown() override {
        g_shimOn = false;
        EngineTest::TearDown();
    }
};

TEST_F(OpenRetry, ANameShowingAnotherFileIsTriedAgainWithPauses) {
    const std::string table = Create("log.dbf", "NAAM:C:20");
    g_name = table;
    for (const int mode : {SX_SHARED, SX_EXCLUSIVE}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        g_namedStats = 0;
        g_otherFileUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        g_shimOn = true;
        const int area = sx_Use(table.c_str(), "log", mode, SX_FOX);
        g_shimOn = false;
        EXPECT_NE(area, 0) << sx_LastErrorText();
        // About twenty tries with pauses of up to 20 ms; a loop without pauses makes thousands.
        EXPECT_GT(g_namedStats.load(), 2);
        EXPECT_LT(g_namedStats.load(), 100);
        sx_Close();
    }
}

}  // namespace
}  // namespace xbtest
