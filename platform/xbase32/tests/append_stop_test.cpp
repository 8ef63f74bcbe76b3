// An append whose process is killed midway leaves its record whole or absent, for the opens
// that follow it and for the next append.

#include <signal.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/xbase32/tests/child_process.h"
#include "platform/xbase32/tests/engine_fixture.h"

namespace xbtest {
namespace {

constexpr int32_t kPropStopAfterWrites = 65114;

class AppendStop : public EngineTest {
  protected:
    // A record of the table NAAM:C:20 holding `name`.
    static std::string Record(const std::string& name) {
        std::string record(21, ' ');
        record.replace(1, name.size(), name);
        return record;
    }

    // Names in the current order, each followed by ";".
    static std::string Names() {
        std::string names;
        for (sx_GoTop(); !sx_Eof(); sx_Skip(1)) {
            names += std::string(sx_GetTrimString("NAAM")) + ";";
        }
        return names;
    }

    std::string Bytes() const {
        std::ifstream in(Path("log.dbf"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(AppendStop, AKillAfterAnyWriteLeavesTheRecordWholeOrAbsent) {
    bool finished = false;
    for (int writes = 1; writes <= 10 && !finished; ++writes) {
        SCOPED_TRACE("killed after write " + std::to_string(writes));
        ResetEngine();
        const std::string table = Create("log.dbf", "NAAM:C:20");
        // An open with an index order that stays open while the other process appends.
        const int area = Open(table, SX_SHARED);
        ASSERT_EQ(sx_AppendRecord(Record("Bravo").c_str()), 0) << sx_LastErrorText();
        sx_Unlock(0);
        ASSERT_GT(sx_Index(Path("naam.idx").c_str(), "NAAM", 0, 0, ""), 0) << sx_LastErrorText();
        ASSERT_EQ(Names(), "Bravo;");
        const std::size_t sizeBefore = Bytes().size();

        const pid_t child = Spawn([&] {
            if (sx_Use(table.c_str(), "other", SX_SHARED, SX_FOX) == 0) {
                return 2;
            }
            sx_SysProp(kPropStopAfterWrites, writes);
            return sx_AppendRecord(Record("Alfa").c_str()) == 0 ? 0 : 3;
        });
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        finished = !WIFSIGNALED(status);
        if (finished) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        } else {
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
        }

        // The order that was open all along and a natural walk from a new open agree.
        sx_Select(area);
        const std::string seen = Names();
        ASSERT_TRUE(seen == "Bravo;" || seen == "Alfa;Bravo;") << seen;
        EXPECT_TRUE(!finished || seen == "Alfa;Bravo;");
        const int fresh = Open(table, SX_SHARED, "fresh");
        EXPECT_EQ(sx_RecCount(), seen == "Bravo;" ? 1 : 2);
        // A record written but never counted lies past the count: the table reads as it was.
        if (seen == "Bravo;" && Bytes().size() > sizeBefore) {
            EXPECT_EQ(Bytes().size(), sizeBefore + 21);
        }

        // The next append takes the place after the counted records.
        sx_Select(area);
        ASSERT_EQ(sx_AppendRecord(Record("Charlie").c_str()), 0) << sx_LastErrorText();
        sx_Unlock(0);
        EXPECT_EQ(Names(), seen + "Charlie;");
        sx_Select(fresh);
        EXPECT_EQ(sx_RecCount(), seen == "Bravo;" ? 2 : 3);
        EXPECT_EQ(Names(), seen == "Bravo;" ? "Bravo;Charlie;" : "Bravo;Alfa;Charlie;");
        const std::string bytes = Bytes();
        EXPECT_EQ(bytes.back(), '\x1A');
        EXPECT_EQ(bytes.size(), sizeBefore + (seen == "Bravo;" ? 21u : 42u));
    }
    EXPECT_TRUE(finished) << "the append never got through";
}

}  // namespace
}  // namespace xbtest
