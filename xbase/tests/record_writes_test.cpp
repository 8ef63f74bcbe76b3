// Appending, changing, deleting, counting and emptying records, and their locks.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "xbase/tests/real_table_fixture.h"

namespace xbase::testing {
namespace {

class RecordWrites : public RealTable {
  protected:
    void SetUp() override {
        RealTable::SetUp();
        // Stops before creating the table when the base setup skipped or failed, so no table work
        // runs in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        Create("w.dbf", {"NAAM:C:10"});
        table = Open("w.dbf");
        // A handle of 0 or less means the open failed, and every test relies on a usable handle.
        ASSERT_GT(table, 0);
    }

    // Returns a blank record with this table's layout and field 1, NAAM, set to `name`. A failed
    // put is reported but the blank record is still returned.
    std::vector<char> Named(const std::string& name) {
        std::vector<char> record = Blank(table);
        EXPECT_EQ(DbiPutField(table, 1, record.data(), name.c_str()), kOk);
        return record;
    }

    // Whether another process, with an open of its own, gets the lock of record `recno`.
    bool OtherProcessLocks(int32_t recno) {
        // answer[0] is the read end, kept by the parent, and answer[1] is the write end, used by
        // the child to send its one byte.
        int answer[2];
        EXPECT_EQ(pipe(answer), 0);
        // The lock attempt is made in a child process with its own open of the file, not through
        // any handle of this process.
        const pid_t child = fork();
        if (child == 0) {
            close(answer[0]);
            // The child opens w.dbf shared under the alias OTHER. An area of 0 or less counts as a
            // failed open, and the answer is then '0'.
            const int32_t area =
                Engine().sx_Use((folder + "w.dbf").c_str(), "OTHER", SX_SHARED, SX_FOX);
            const char ok = area > 0 && Engine().sx_Rlock(recno) ? '1' : '0';
            (void)!write(answer[1], &ok, 1);
            // _exit ends the child without running the process's exit handlers or flushing stdio
            // buffers it inherited from the parent.
            _exit(0);
        }
        // The parent closes its copy of the write end. If the child dies before writing, the read
        // then sees end of file, returns 0 and leaves ok as '?'.
        close(answer[1]);
        char ok = '?';
        EXPECT_EQ(read(answer[0], &ok, 1), 1);
        close(answer[0]);
        int status = 0;
        // Reaps the child so that no finished process is left behind.
        waitpid(child, &status, 0);
        // Both '?' (no answer) and '0' count as not locked.
        return ok == '1';
    }

    // Handle of w.dbf, opened in SetUp and used by each test.
    CursorHandle table = 0;
};

TEST_F(RecordWrites, ANewRecordIsLockedOnlyWhenTheCallerAsks) {
    // With mode 0 the insert keeps no lock, so the other process can lock record 1.
    ASSERT_EQ(DbiInsertRecord(table, 0, Named("Vrij").data()), kOk);
    EXPECT_TRUE(OtherProcessLocks(1));
    // With mode 1 the new record 2 stays locked until it is released.
    ASSERT_EQ(DbiInsertRecord(table, 1, Named("Vast").data()), kOk);
    EXPECT_FALSE(OtherProcessLocks(2));
    // Releasing the record lock lets the other process take record 2.
    ASSERT_EQ(DbiRelRecordLock(table, false), kOk);
    EXPECT_TRUE(OtherProcessLocks(2));
    // An append keeps no lock either, so record 3 can be locked at once.
    ASSERT_EQ(DbiAppendRecord(table, Named("Ook").data()), kOk);
    EXPECT_TRUE(OtherProcessLocks(3));

    std::vector<char> record = Blank(table);
    // Reading from the top shows that both inserts and the append added their records in call
    // order.
    ASSERT_EQ(DbiSetToBegin(table), kOk);
    std::vector<std::string> names;
    while (DbiGetNextRecord(table, 0, record.data(), nullptr) == kOk) {
        names.push_back(TextOf(table, record));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Vrij", "Vast", "Ook"}));
}

TEST_F(RecordWrites, ModifyWritesTheCurrentRecordAndMayFreeItsLock) {
    for (const char* name : {"Een", "Twee"}) {
        ASSERT_EQ(DbiAppendRecord(table, Named(name).data()), kOk);
    }
    std::vector<char> record = Blank(table);
    ASSERT_EQ(DbiSetToBegin(table), kOk);
    // Lock mode 1 on this read takes record 1's lock and makes record 1 current.
    ASSERT_EQ(DbiGetNextRecord(table, 1, record.data(), nullptr), kOk);
    // Modifying with false keeps that lock, so the other process is refused.
    ASSERT_EQ(DbiModifyRecord(table, Named("Eerste").data(), false), kOk);
    EXPECT_FALSE(OtherProcessLocks(1));
    // With true, the lock is freed once the record is written.
    ASSERT_EQ(DbiModifyRecord(table, Named("Eerst").data(), true), kOk);
    EXPECT_TRUE(OtherProcessLocks(1));

    // A second, read-only cursor shows what reached the file: record 1 holds the last name written
    // and record 2 is unchanged.
    const CursorHandle reader = Open("w.dbf", 1);
    ASSERT_EQ(DbiSetToBegin(reader), kOk);
    ASSERT_EQ(DbiGetNextRecord(reader, 0, record.data(), nullptr), kOk);
    EXPECT_EQ(TextOf(reader, record), "Eerst");
    ASSERT_EQ(DbiGetNextRecord(reader, 0, record.data(), nullptr), kOk);
    EXPECT_EQ(TextOf(reader, record), "Twee");
}

TEST_F(RecordWrites, RefusedWritesAreReportedNotSwallowed) {
    ASSERT_EQ(DbiAppendRecord(table, Named("Een").data()), kOk);
    const CursorHandle reader = Open("w.dbf", 1);
    ASSERT_EQ(DbiSetToBegin(reader), kOk);
    // Reading with a null record buffer only moves to record 1, which gives the reader a current
    // record for the writes below.
    ASSERT_EQ(DbiGetNextRecord(reader, 0, nullptr, nullptr), kOk);
    // Each write through the read-only cursor must fail with kReadOnly rather than appear to
    // succeed.
    EXPECT_EQ(DbiInsertRecord(reader, 0, Named("Nee").data()), kReadOnly);
    EXPECT_EQ(DbiModifyRecord(reader, Named("Nee").data(), false), kReadOnly);
    EXPECT_EQ(DbiDeleteRecord(reader, nullptr), kReadOnly);

    // A record that another user holds.
    const CursorHandle other = Open("w.dbf");
    // The lock is held through a second writable cursor of this process. Its area is selected
    // first because sx_Rlock works on the selected area.
    Engine().sx_Select(other);
    ASSERT_TRUE(Engine().sx_Rlock(1));
    ASSERT_EQ(DbiSetToBegin(table), kOk);
    ASSERT_EQ(DbiGetNextRecord(table, 0, nullptr, nullptr), kOk);
    // Modify and delete on record 1 cannot get the record's lock and report kLockRefused.
    EXPECT_EQ(DbiModifyRecord(table, Named("Nee").data(), false), kLockRefused);
    EXPECT_EQ(DbiDeleteRecord(table, nullptr), kLockRefused);
    std::vector<char> record = Blank(table);
    // Record 1 still holds "Een", so neither refused write changed it.
    ASSERT_EQ(DbiGetRecord(table, 0, record.data(), nullptr), kOk);
    EXPECT_EQ(TextOf(table, record), "Een");
}

TEST_F(RecordWrites, AWriteTheDiskRefusesLeavesNoRecordAndItsErrorSaysWhy) {
    // One way of making the disk refuse the second append: the engine settings that cause it, the
    // result expected, text the engine's reason must contain, and the system error it must carry.
    struct Case {
        const char* name;
        std::function<void()> refuse;
        DbiResult code;
        const char* reason;
        int systemError;
    };
    const std::vector<Case> cases = {
        {"full disk", [] { Engine().sx_SysProp(65110, 0); }, kAppendRefused2, "the disk is full",
         ENOSPC},
        // The record's bytes go out; the count that would show them not.
        {"count refused after the record",
         [] {
             Engine().sx_SysProp(65112, 1);
             Engine().sx_SysProp(65111, 1);
         },
         kAppendRefused2, "the disk is read-only", EROFS},
    };
    ASSERT_EQ(DbiAppendRecord(table, Named("Een").data()), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal is armed just before the append, so the first append above is not affected.
        c.refuse();
        const DbiResult result = DbiAppendRecord(table, Named("Twee").data());
        // The refusing settings are undone right after the append and before any ASSERT can leave
        // the loop, so a failed check does not leave writes refused.
        Engine().sx_SysProp(65110, -1);
        Engine().sx_SysProp(65111, 0);
        ASSERT_EQ(result, c.code);
        // The error's text, then its one further entry: the engine's reason.
        std::string text;
        ASSERT_EQ(DbiGetErrorString(result, &text), kOk);
        // The error string holds only the generic text with the numeric code. The engine's reason
        // is read as entry 1 of the same error.
        EXPECT_EQ(text, "IDAPI Error : " + std::to_string(c.code));
        std::string reason;
        int32_t native = 0;
        // Entry 1 carries the reason together with the file name. Its native code is the system
        // errno: ENOSPC or EROFS, depending on the case.
        ASSERT_EQ(DbiGetErrorEntry(1, &native, &reason), kOk);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_NE(reason.find("w.dbf"), std::string::npos) << reason;
        EXPECT_EQ(native, c.systemError);
        // Entry 2 is empty, because the error has just the one further entry.
        ASSERT_EQ(DbiGetErrorEntry(2, &native, &reason), kOk);
        EXPECT_EQ(reason, "");

        // Nothing of the failed record stays, not even a blank one.
        int32_t count = 0;
        // The Dbi count and the engine's own count both stay at 1, so the failed append left no
        // blank record behind.
        ASSERT_EQ(DbiGetRecordCount(table, &count), kOk);
        EXPECT_EQ(count, 1);
        Engine().sx_Select(table);
        EXPECT_EQ(Engine().sx_RecCount(), 1);
    }
    // Another failure with no reason of its own does not borrow that one.
    std::string text, reason;
    int32_t native = 0;
    // After the string for kNoSuchTable is asked for, entry 1 is empty. The earlier append's
    // reason is not reported for this error.
    ASSERT_EQ(DbiGetErrorString(kNoSuchTable, &text), kOk);
    ASSERT_EQ(DbiGetErrorEntry(1, &native, &reason), kOk);
    EXPECT_EQ(reason, "");
    // With the settings undone, the same append goes through and the table holds only "Een" and
    // "Twee".
    ASSERT_EQ(DbiAppendRecord(table, Named("Twee").data()), kOk);
    std::vector<char> record = Blank(table);
    ASSERT_EQ(DbiSetToBegin(table), kOk);
    std::vector<std::string> names;
    while (DbiGetNextRecord(table, 0, record.data(), nullptr) == kOk) {
        names.push_back(TextOf(table, record));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Een", "Twee"}));
}

TEST_F(RecordWrites, CountLeavesDeletedRecordsOutWhileTheyAreHidden) {
    for (const char* name : {"Een", "Twee", "Drie"}) {
        ASSERT_EQ(DbiAppendRecord(table, Named(name).data()), kOk);
    }
    ASSERT_EQ(DbiDeleteRecord(table, nullptr), kOk);  // the last appended is current
    int32_t count = 0;
    ASSERT_EQ(DbiGetRecordCount(table, &count), kOk);
    // While deleted records are still shown, the count of 3 includes the deleted one.
    EXPECT_EQ(count, 3);
    // Once deleted records are hidden, the count drops to 2.
    Engine().sx_SetDeleted(1);
    ASSERT_EQ(DbiGetRecordCount(table, &count), kOk);
    EXPECT_EQ(count, 2);
}

TEST_F(RecordWrites, EmptyingASharedTableIsRefused) {
    ASSERT_EQ(DbiAppendRecord(table, Named("Een").data()), kOk);
    // The table is open shared, so emptying it is refused and its one record stays.
    EXPECT_EQ(DbiEmptyTable(db, table, "w.dbf", nullptr), kEmptyRefused);
    int32_t count = 0;
    ASSERT_EQ(DbiGetRecordCount(table, &count), kOk);
    EXPECT_EQ(count, 1);

    // A copy of the handle is passed because DbiCloseTable takes the handle's address.
    CursorHandle h = table;
    ASSERT_EQ(DbiCloseTable(&h), kOk);
    // Reopened with third argument 1, the same table can be emptied, and its count drops to 0.
    const CursorHandle alone = Open("w.dbf", 0, 1);
    ASSERT_GT(alone, 0);
    EXPECT_EQ(DbiEmptyTable(db, alone, "w.dbf", nullptr), kOk);
    ASSERT_EQ(DbiGetRecordCount(alone, &count), kOk);
    EXPECT_EQ(count, 0);
}

TEST_F(RecordWrites, InitRecordGivesRecordSizeBlanks) {
    // One byte beyond the record size is filled with 'x' as a guard.
    std::vector<char> record(static_cast<size_t>(RecordSize(table)) + 1, 'x');
    ASSERT_EQ(DbiInitRecord(table, record.data()), kOk);
    // The record is 11 bytes: one delete-flag byte plus NAAM's 10. After the call all 11 are
    // spaces.
    EXPECT_EQ(std::string(record.begin(), record.end() - 1), std::string(11, ' '));
    // The guard byte is untouched, so DbiInitRecord wrote no more than RecordSize bytes.
    EXPECT_EQ(record.back(), 'x');
}

}  // namespace
}  // namespace xbase::testing
