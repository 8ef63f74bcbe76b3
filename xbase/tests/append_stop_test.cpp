// A process killed while it appends a record: the record is in the table whole, or not at all.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "xbase/tests/real_table_fixture.h"

namespace xbase::testing {
namespace {

constexpr uint16_t kMemo = 2;
constexpr int32_t kPropStopAfterWrites = 65114;

class AppendStop : public RealTable {
  protected:
    void SetUp() override {
        RealTable::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Fresh();
    }

    // The table anew, with one record, open shared in `table` all along.
    void Fresh() {
        if (table > 0) {
            ASSERT_EQ(DbiCloseTable(&table), kOk);
        }
        Create("w.dbf", {"NAAM:C:40", "NOTITIE:M"});
        table = Open("w.dbf");
        ASSERT_GT(table, 0);
        Append(table, "Een");
    }

    // The record a writer appends: a name that fills the field and a memo of its own.
    static std::string NameOf(int n) {
        std::string name = "Record " + std::to_string(n) + " ";
        while (name.size() < 40) {
            name += static_cast<char>('a' + n % 26);
        }
        return name;
    }
    static std::string MemoOf(const std::string& name) { return "notitie bij " + name; }

    void Append(CursorHandle h, const std::string& name) {
        std::vector<char> record = Blank(h);
        ASSERT_EQ(DbiPutField(h, 1, record.data(), name.c_str()), kOk);
        const std::string memo = MemoOf(name);
        ASSERT_EQ(
            DbiPutBlob(h, record.data(), kMemo, 0, static_cast<uint32_t>(memo.size()), memo.data()),
            kOk);
        ASSERT_EQ(DbiAppendRecord(h, record.data()), kOk);
    }

    // Every record through `h` in table order, as name and memo; a blank or torn record fails.
    std::vector<std::string> Names(CursorHandle h) {
        std::vector<std::string> names;
        std::vector<char> record = Blank(h);
        EXPECT_EQ(DbiSetToBegin(h), kOk);
        while (DbiGetNextRecord(h, 0, record.data(), nullptr) == kOk) {
            const std::string name = TextOf(h, record);
            EXPECT_FALSE(name.empty()) << "a blank record";
            uint32_t size = 0;
            EXPECT_EQ(DbiGetBlobSize(h, record.data(), kMemo, &size), kOk);
            std::string memo(size, '\0');
            uint32_t read = 0;
            EXPECT_EQ(DbiGetBlob(h, record.data(), kMemo, 0, size, memo.data(), &read), kOk);
            memo.resize(read);
            EXPECT_EQ(memo, MemoOf(name)) << "the memo of " << name;
            names.push_back(name);
        }
        return names;
    }

    // The table's file ends right after the records its header counts, with the end marker.
    void ExpectFileEndsAfterItsRecords() {
        std::ifstream in(folder + "w.dbf", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), 12u);
        const auto byte = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]); };
        const uint32_t count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const uint32_t header = byte(8) | byte(9) << 8;
        const uint32_t length = byte(10) | byte(11) << 8;
        EXPECT_EQ(bytes.size(), header + uint64_t{count} * length + 1);
        EXPECT_EQ(bytes.back(), '\x1A');
    }

    // Runs `writer` in a child process with an open of its own; the engine kills the child
    // once `writes` writes have gone through (0: never). True when it was killed.
    bool InChild(int writes, const std::function<void(CursorHandle)>& writer) {
        const pid_t child = fork();
        if (child == 0) {
            const CursorHandle own = Open("w.dbf");
            Engine().sx_SysProp(kPropStopAfterWrites, writes);
            writer(own);
            _exit(HasFailure() ? 1 : 0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return true;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }

    CursorHandle table = 0;
};

TEST_F(AppendStop, AKillAfterAnyWriteOfAnAppendLeavesTheRecordWholeOrAbsent) {
    // Each round kills the writer one write later, until its append gets through whole.
    bool finished = false;
    for (int writes = 1; writes <= 20 && !finished; ++writes) {
        SCOPED_TRACE("killed after write " + std::to_string(writes));
        Fresh();
        const std::string name = NameOf(2);
        finished = !InChild(writes, [&](CursorHandle own) { Append(own, name); });
        if (HasFailure())
            return;

        // The open that was there all along, and one made now, see the same whole records.
        const std::vector<std::string> seen = Names(table);
        const CursorHandle fresh = Open("w.dbf");
        EXPECT_EQ(Names(fresh), seen);
        ASSERT_TRUE(seen == std::vector<std::string>{"Een"} ||
                    seen == (std::vector<std::string>{"Een", name}));
        EXPECT_TRUE(!finished || seen.size() == 2);

        // The next append takes the place after the counted records, whatever lies there.
        Append(table, NameOf(3));
        std::vector<std::string> expected = seen;
        expected.push_back(NameOf(3));
        EXPECT_EQ(Names(fresh), expected);
        ExpectFileEndsAfterItsRecords();
        CursorHandle h = fresh;
        ASSERT_EQ(DbiCloseTable(&h), kOk);
    }
    EXPECT_TRUE(finished) << "the append never got through";
}

TEST_F(AppendStop, WritersKilledAtRandomMomentsLeaveOnlyWholeRecords) {
    std::mt19937 random(51);
    int rows = 1;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        if (child == 0) {
            const CursorHandle own = Open("w.dbf");
            for (int n = 0;; ++n) {
                Append(own, NameOf(n));
            }
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20000)(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        const std::vector<std::string> names = Names(table);
        ASSERT_GE(static_cast<int>(names.size()), rows);
        rows = static_cast<int>(names.size());
        if (HasFailure())
            return;
    }
    EXPECT_GT(rows, 25);
    Append(table, "Laatste");
    EXPECT_EQ(Names(table).back(), "Laatste");
    ExpectFileEndsAfterItsRecords();
}

}  // namespace
}  // namespace xbase::testing
