// A call log found damaged at start, on the road of a call: the call is kept in the road's
// backlog with a notice, never written into the damaged file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "monitor/settings.h"
#include "monitor/tests/road_line_fixture.h"
#include "xbase/engine_api.h"

namespace monitor::testing {
namespace {

namespace fs = std::filesystem;

using capi::test::PumpUntil;

// Reads the whole file as bytes, giving an empty string when it cannot be opened.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using DamagedLogRoadTest = RoadLineTest;

// Fills the log with 40 records, then cuts the table file to half its size plus 13 bytes, so its
// header counts more records than the file holds. The test expects one damage box at start, the
// call kept as one waiting row with one notice, and both files unchanged to the byte.
TEST_F(DamagedLogRoadTest, ACallIsKeptInTheBacklogAndTheCutLogIsLeftAlone) {
    const std::string dbf = folder + "belverinlog.DBF";
    const xbase::EngineApi& e = library->Api();
    // The current work area is saved here and selected again after closing, so the fixture's
    // engine is left as it was.
    const int32_t previous = e.sx_WorkArea(nullptr);
    ASSERT_NE(e.sx_Use(dbf.c_str(), nullptr, SX_EXCLUSIVE, SX_FOX), 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(e.sx_AppendEx(), 0);
        e.sx_Replace("NUMMER", SX_R_CHAR, ("0201" + std::to_string(i)).c_str());
        e.sx_Replace("MEMO", SX_R_MEMO, ("memo " + std::to_string(i)).c_str());
    }
    e.sx_Commit();
    e.sx_Close();
    e.sx_Select(previous);
    fs::resize_file(dbf, fs::file_size(dbf) / 2 + 13);
    const std::string before = Bytes(dbf);
    const std::string memoBefore = Bytes(folder + "belverinlog.FPT");
    // Makes the call write its row at once, so any write into the damaged file would show in the
    // bytes.
    instellingen.meteenopslaan = true;

    Begin();
    ASSERT_EQ(logPort.boxes.size(), 1u) << ::testing::PrintToString(logPort.boxes);
    EXPECT_EQ(logPort.boxes[0].rfind("Het logboek belverinlog.DBF is beschadigd: het bestand is "
                                     "afgekapt: de kop telt 40 records, het bestand bevat er ",
                                     0),
              0u)
        << logPort.boxes[0];

    const std::size_t lines = view.memo.size();
    ASSERT_EQ(sim->Offer("0612345678", "5551234", 1), 1);
    // Waits up to 20000 for the memo to grow and the monitor to be free again.
    ASSERT_TRUE(
        PumpUntil([&] { return view.memo.size() > lines && host->Road().monitorvrij(); }, 20000));
    EXPECT_EQ(host->Road().LogWaiting(), 1u) << "the call waits for a log that takes writes";
    ASSERT_EQ(view.notices.size(), 1u) << ::testing::PrintToString(view.notices);
    EXPECT_EQ(view.notices[0].rfind("Het logboek kan niet worden bijgewerkt (het logboek "
                                    "belverinlog.DBF is beschadigd en wordt alleen gelezen). De "
                                    "oproepen worden bewaard",
                                    0),
              0u)
        << view.notices[0];
    EXPECT_TRUE(Bytes(dbf) == before) << "the damaged log was written";
    EXPECT_TRUE(Bytes(folder + "belverinlog.FPT") == memoBefore);
}

}  // namespace
}  // namespace monitor::testing
