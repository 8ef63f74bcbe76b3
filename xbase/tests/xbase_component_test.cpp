// The engine component over the engine library, on tables opened by a data-set double.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/database_error.h"
#include "platform/db/field.h"
#include "platform/rtl/exception.h"
#include "xbase/c_string_list.h"
#include "xbase/tests/component_fixture.h"
#include "xbase/xbase_component.h"

namespace xbase::testing {
namespace {

namespace fs = std::filesystem;

// Tests TXbase, which runs engine calls for the data set reached through its data source. It runs
// against real tables opened by AreaTable, with a logged engine that records which calls were
// made. The fixture makes table A with five rows, two of them deleted, and table B with seven rows
// and wider fields. A is bound through a TDataSource, and the component is named a2; its
// exceptions start with that name. Most tests open B after A and select B's area, then check that
// each call acts on A's area, leaves B current, and reaches no area while A is closed.
std::vector<Row> FiveRows() {
    return {{"010", "Aap"},
            {"020", "Noot", true},
            {"030", "Mies"},
            {"040", "Wim", true},
            {"050", "Zus"}};
}

// Table A bound to the component, table B open beside it.
class XbaseTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        // When the base setup skipped the test, no tables are made.
        if (IsSkipped()) {
            return;
        }
        pathA = MakeTable("a.dbf", FiveRows());
        pathB = MakeTable("b.dbf",
                          {{"1", "b1"},
                           {"2", "b2"},
                           {"3", "b3"},
                           {"4", "b4"},
                           {"5", "b5"},
                           {"6", "b6"},
                           {"7", "b7"}},
                          {"NUMMER:C:20", "NAAM:C:150"});
        // Only A is bound to the source, so B is the table the component must leave alone.
        tableA = std::make_unique<AreaTable>(pathA);
        tableB = std::make_unique<AreaTable>(pathB);
        source = std::make_unique<db::TDataSource>();
        source->SetDataSet(tableA.get());
        xb = std::make_unique<TXbase>();
        xb->SetName("a2");
        xb->SetDataSource(source.get());
    }
    void TearDown() override {
        // Teardown runs in dependency order: the component first, then the source it points at,
        // then the data sets, then the base fixture.
        xb.reset();
        source.reset();
        tableA.reset();
        tableB.reset();
        ComponentTest::TearDown();
    }

    // Opens both tables and leaves B's area current.
    void OpenBoth() {
        tableA->Open();
        tableB->Open();
        Real().sx_Select(tableB->WorkArea());
        // Clears the call log so each test sees only the calls it causes.
        Logged().Log().clear();
    }

    std::string pathA, pathB;
    std::unique_ptr<AreaTable> tableA, tableB;
    std::unique_ptr<db::TDataSource> source;
    std::unique_ptr<TXbase> xb;
    // A's record size, read before the cases run so the RecSize case has a value to compare
    // against.
    int recSizeA = 0;
};

TEST_F(XbaseTest, EachOperationActsOnItsTableAndLeavesTheCurrentAreaCurrent) {
    const fs::path exportFile = fs::path(folder) / "out.txt";
    struct Case {
        const char* name;
        std::function<void(TXbase&)> run;
        std::function<void(const EngineApi&)> check;  // on table A's area
    };
    // The cases run in order and build on one another. Index creates tel0.idx, which IndexOpen
    // reopens after CloseIndexes. Query sets the filter that SetFilterExpr clears. Pack leaves 3
    // of A's 5 records before Zap empties the table.
    const std::vector<Case> cases = {
        {"Count", [](TXbase& x) { EXPECT_EQ(x.Count(), 5); }, nullptr},
        {"RecSize", [this](TXbase& x) { EXPECT_EQ(x.RecSize(), recSizeA); }, nullptr},
        {"Index",
         [this](TXbase& x) { EXPECT_EQ(x.Index(folder + "tel0.idx", "nummer", 0, false, ""), 1); },
         [](const EngineApi& e) { EXPECT_EQ(e.sx_IndexOrd(), 1); }},
        {"IndexOrd", [](TXbase& x) { EXPECT_EQ(x.IndexOrd(), 1); }, nullptr},
        {"TagName", [](TXbase& x) { EXPECT_EQ(x.TagName(1), "TEL0"); }, nullptr},
        {"SetOrder", [](TXbase& x) { EXPECT_EQ(x.SetOrder(0), 1); },
         [](const EngineApi& e) { EXPECT_EQ(e.sx_IndexOrd(), 0); }},
        {"CloseIndexes", [](TXbase& x) { x.CloseIndexes(); },
         [](const EngineApi& e) { EXPECT_STREQ(e.sx_TagName(1), ""); }},
        {"IndexOpen", [this](TXbase& x) { EXPECT_EQ(x.IndexOpen(folder + "tel0.idx"), 1); },
         [](const EngineApi& e) { EXPECT_EQ(e.sx_IndexOrd(), 1); }},
        {"Reindex", [](TXbase& x) { x.Reindex(); }, nullptr},
        {"Query", [](TXbase& x) { EXPECT_NE(x.Query("NAAM = 'Aap'"), 0); },
         [](const EngineApi& e) { EXPECT_STREQ(e.sx_DBFilter(), "NAAM = 'Aap'"); }},
        {"SetFilterExpr", [](TXbase& x) { x.SetFilterExpr(""); },
         [](const EngineApi& e) { EXPECT_STREQ(e.sx_DBFilter(), ""); }},
        {"Commit", [](TXbase& x) { x.Commit(); }, nullptr},
        {"SysProp", [](TXbase& x) { EXPECT_NE(x.SysProp(65006, 0), 0); }, nullptr},
        {"TurboRead", [](TXbase& x) { x.SetTurboRead(true); }, nullptr},
        {"CopyFileText",
         [&exportFile](TXbase& x) { EXPECT_TRUE(x.CopyFileText(exportFile.string(), 21)); },
         [&exportFile](const EngineApi&) { EXPECT_TRUE(fs::exists(exportFile)); }},
        {"FilterDlg",
         [](TXbase& x) { EXPECT_EQ(x.FilterDlg(0, "NAAM = 'x'", "Filter", true), "NAAM = 'x'"); },
         nullptr},
        {"Pack", [](TXbase& x) { x.Pack(); },
         [](const EngineApi& e) { EXPECT_EQ(e.sx_RecCount(), 3); }},
        {"Zap", [](TXbase& x) { x.Zap(); },
         [](const EngineApi& e) { EXPECT_EQ(e.sx_RecCount(), 0); }},
    };
    OpenBoth();
    Real().sx_Select(tableA->WorkArea());
    recSizeA = Real().sx_RecSize();
    Real().sx_Select(tableB->WorkArea());
    // B's record size must differ from A's, or the RecSize case could not tell which area it read.
    ASSERT_NE(recSizeA, Real().sx_RecSize());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*xb);
        // After every call, B's area is still current and its seven records are untouched.
        EXPECT_EQ(CurrentArea(), tableB->WorkArea());
        EXPECT_EQ(Real().sx_RecCount(), 7) << "table B untouched";
        if (c.check) {
            // A's area is selected only for the check, then B is put back, so every case starts
            // the same way.
            Real().sx_Select(tableA->WorkArea());
            c.check(Real());
            Real().sx_Select(tableB->WorkArea());
        }
    }
}

TEST_F(XbaseTest, OnAClosedTableNothingReachesTheAreaThatIsCurrent) {
    // Only B is open, with an index, so any call that reached the current area would change B's
    // order or files.
    tableB->Open();
    Real().sx_Index((folder + "b0.idx").c_str(), "nummer", 0, 0, "");
    Logged().Log().clear();

    EXPECT_EQ(xb->Count(), 0);
    EXPECT_EQ(xb->RecSize(), 0);
    EXPECT_EQ(xb->IndexOrd(), 0);
    EXPECT_EQ(xb->TagName(1), "");
    EXPECT_EQ(xb->Index(folder + "tel0.idx", "nummer", 0, false, ""), 0);
    EXPECT_EQ(xb->IndexOpen(folder + "b0.idx"), 0);
    EXPECT_EQ(xb->SetOrder(0), 0);
    xb->Reindex();
    xb->CloseIndexes();
    xb->Commit();
    EXPECT_FALSE(xb->CopyFileText(folder + "out.txt", 22));
    // Pack and Zap raise instead of quietly doing nothing.
    EXPECT_THROW(xb->Pack(), db::EDatabaseError);
    EXPECT_THROW(xb->Zap(), db::EDatabaseError);

    // None of the engine calls behind these operations appears in the log.
    for (const char* call : {"sx_Count", "sx_RecSize", "sx_IndexOrd", "sx_TagName", "sx_Index",
                             "sx_IndexOpen", "sx_SetOrder", "sx_Reindex", "sx_CloseIndexes",
                             "sx_Commit", "sx_CopyFileText", "sx_Pack", "sx_Zap"}) {
        EXPECT_EQ(Logged().CountOf(call), 0) << call;
    }
    EXPECT_EQ(CurrentArea(), tableB->WorkArea());
    EXPECT_EQ(Real().sx_RecCount(), 7);
    // B's index order is still 1 after IndexOpen, SetOrder, CloseIndexes and Reindex were asked
    // for.
    EXPECT_EQ(Real().sx_IndexOrd(), 1);
    EXPECT_FALSE(fs::exists(folder + "tel0.idx"));
    EXPECT_FALSE(fs::exists(folder + "out.txt"));
}

TEST_F(XbaseTest, PackAndZapRaiseWithNothingChanged) {
    struct Case {
        const char* name;
        bool open;
        std::function<void(TXbase&)> run;
    };
    const std::vector<Case> cases = {
        {"Pack closed", false, [](TXbase& x) { x.Pack(); }},
        {"Zap closed", false, [](TXbase& x) { x.Zap(); }},
        {"Pack shared", true, [](TXbase& x) { x.Pack(); }},
        {"Zap shared", true, [](TXbase& x) { x.Zap(); }},
    };
    // A is opened shared in every open case, so those cases raise because the table is not opened
    // exclusively.
    tableA->exclusive = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open) {
            tableA->Open();
        }
        try {
            c.run(*xb);
            ADD_FAILURE() << "no exception";
        } catch (const db::EDatabaseError& e) {
            // The message starts with the component's name, a2.
            EXPECT_EQ(std::string(e.what()).rfind("a2: ", 0), 0u) << e.what();
        }
        // A is closed after each case. RecordsOnDisk then shows that all five records are still in
        // the file.
        tableA->Close();
        EXPECT_EQ(RecordsOnDisk(pathA), 5);
    }
}

TEST_F(XbaseTest, CountAfterPackIsTheRecordsThatWereNotDeleted) {
    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    EXPECT_EQ(Real().sx_RecCount(), 5);
    // After Pack, Count gives 3: the two deleted rows of FiveRows are also gone from the file.
    xb->Pack();
    EXPECT_EQ(xb->Count(), 3);
    tableA->Close();
    EXPECT_EQ(RecordsOnDisk(pathA), 3);
}

TEST_F(XbaseTest, ThirteenIndexesNumberedInTurnWithTheIndexNameFollowingEach) {
    tableA->exclusive = false;
    tableA->Open();
    for (int n = 0; n < 13; ++n) {
        const std::string file = folder + "tel" + std::to_string(n) + ".idx";
        // Each new index gets order n + 1 and becomes current. Its tag, the file name in capitals
        // without the extension, is appended to A's index names.
        EXPECT_EQ(xb->Index(file, kPhoneBookKeys[static_cast<std::size_t>(n)], 0, false, ""),
                  n + 1);
        ASSERT_EQ(tableA->indexNames.size(), static_cast<std::size_t>(n + 1));
        EXPECT_EQ(tableA->indexNames.back(), "TEL" + std::to_string(n));
        EXPECT_TRUE(fs::exists(file));
    }
    // A read its index definitions once per Index call.
    EXPECT_EQ(tableA->indexDefReads, 13);
    EXPECT_EQ(xb->IndexOrd(), 13);
    EXPECT_EQ(xb->TagName(3), "TEL2");
    // Reindex keeps order 13 as the current order.
    xb->Reindex();
    EXPECT_EQ(xb->IndexOrd(), 13);
}

TEST_F(XbaseTest, ARefusedIndexAnswersZeroAndKeepsTheOrder) {
    tableA->Open();
    ASSERT_EQ(xb->Index(folder + "tel0.idx", "nummer", 0, false, ""), 1);
    // The names are cleared so the test can see that the refused calls add none.
    tableA->indexNames.clear();
    // A bad key expression and a file in a missing folder both return 0 and leave order 1 current.
    EXPECT_EQ(xb->Index(folder + "bad.idx", "nummer +", 0, false, ""), 0);
    EXPECT_EQ(xb->Index(folder + "nofolder/x.idx", "nummer", 0, false, ""), 0);
    EXPECT_TRUE(tableA->indexNames.empty());
    EXPECT_EQ(xb->IndexOrd(), 1);
}

TEST_F(XbaseTest, AReindexTheEngineRefusesRaisesWithItsReason) {
    tableA->Open();
    fs::create_directory(folder + "sub");
    ASSERT_EQ(xb->Index(folder + "sub/x.idx", "nummer", 0, false, ""), 1);
    fs::remove_all(folder + "sub");  // the index file can no longer be written
    try {
        xb->Reindex();
        ADD_FAILURE() << "no exception";
    } catch (const db::EDatabaseError& e) {
        const std::string text = e.what();
        // The message names the component, the refused operation and the index file.
        EXPECT_EQ(text.rfind("a2: Reindex refused: ", 0), 0u) << text;
        EXPECT_NE(text.find("sub/x.idx"), std::string::npos) << text;
    }
    // With its folder back the same reindex goes through.
    fs::create_directory(folder + "sub");
    EXPECT_NO_THROW(xb->Reindex());
    EXPECT_EQ(xb->Count(), 5);
}

TEST_F(XbaseTest, AQueryGivenWhileClosedIsAppliedWhenTheTableOpens) {
    // While A is closed, Query returns 0 and only stores the filter; no sx_Query call is made.
    EXPECT_EQ(xb->Query("NAAM = 'Mies'"), 0);
    EXPECT_EQ(xb->Filter(), "NAAM = 'Mies'");
    EXPECT_EQ(Logged().CountOf("sx_Query"), 0);

    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    EXPECT_STREQ(Real().sx_DBFilter(), "NAAM = 'Mies'");
    // When A opens, the stored filter is set on its area, leaving the single record "Mies".
    EXPECT_EQ(xb->Count(), 1);

    // It survives closing and opening again.
    tableA->Close();
    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    EXPECT_STREQ(Real().sx_DBFilter(), "NAAM = 'Mies'");

    // Clearing the expression also clears what is applied at the next open, so the count returns
    // to 5.
    xb->SetFilterExpr("");
    tableA->Close();
    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    EXPECT_STREQ(Real().sx_DBFilter(), "");
    EXPECT_EQ(xb->Count(), 5);
}

TEST_F(XbaseTest, ExtraIndexesOpenTheirFilesAndKeepTheOrder) {
    // Index files made earlier on the same table.
    tableA->Open();
    ASSERT_EQ(xb->Index(folder + "names.IDX", "naam", 0, false, ""), 1);
    ASSERT_EQ(xb->Index(folder + "tel0.idx", "nummer", 0, false, ""), 2);
    tableA->Close();

    // The extra index is given without its extension, while the file on disk is names.IDX.
    rtl::TStringList names;
    names.Add(folder + "names");
    struct Case {
        const char* name;
        bool orderFirst;  // an order is current before the list is given
        int namesOrder;
        int expectedOrder;
        const char* expectedTag;
    };
    // With an order already current, the list's index opens as order 2 and order 1, TEL0, stays
    // current. With no order current, the list's first index becomes order 1 and is current.
    for (const Case& c : {Case{"order kept", true, 2, 1, "TEL0"},
                          Case{"first extra index", false, 1, 1, "NAMES"}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list.
        xb->SetExtraIndexes(rtl::TStringList());
        tableA->Open();
        if (c.orderFirst) {
            ASSERT_EQ(xb->IndexOpen(folder + "tel0.idx"), 1);
        }
        tableB->Open();
        Real().sx_Select(tableB->WorkArea());
        Logged().Log().clear();
        xb->SetExtraIndexes(names);
        EXPECT_EQ(CurrentArea(), tableB->WorkArea());
        // Setting the list while A is open opens its one file at once, on A's area, and leaves B
        // current.
        EXPECT_EQ(Logged().CountOf("sx_IndexOpen"), 1);
        EXPECT_EQ(xb->TagName(c.namesOrder), "NAMES");
        EXPECT_EQ(xb->IndexOrd(), c.expectedOrder);
        EXPECT_EQ(xb->TagName(c.expectedOrder), c.expectedTag);
        EXPECT_EQ(tableA->indexNames.back(), c.expectedTag);
        tableA->Close();
        tableB->Close();
    }

    // Opening the table opens the list again.
    tableA->Open();
    EXPECT_EQ(xb->TagName(1), "NAMES");
    EXPECT_EQ(xb->IndexOrd(), 1);
}

TEST_F(XbaseTest, CommitPostsAPendingEditFirst) {
    tableA->Open();
    std::vector<std::string>& log = Logged().Log();
    // AfterPost writes into the same log as the engine calls, so the two can be put in order.
    tableA->AfterPost = [&log](db::TDataSet&) { log.emplace_back("post"); };
    tableA->Append();
    tableA->FieldByName("NAAM").SetAsString("Nieuw");
    log.clear();
    xb->Commit();
    // Commit posts the pending append first: the data set is back in browse state, and "post"
    // comes before sx_Commit.
    EXPECT_EQ(tableA->State(), db::dsBrowse);
    const auto post = std::find(log.begin(), log.end(), "post");
    const auto commit = std::find(log.begin(), log.end(), "sx_Commit");
    ASSERT_NE(post, log.end());
    ASSERT_NE(commit, log.end());
    EXPECT_LT(post, commit);

    // With nothing pending, a second Commit posts nothing and commits once.
    log.clear();
    xb->Commit();
    EXPECT_EQ(std::count(log.begin(), log.end(), "post"), 0);
    EXPECT_EQ(Logged().CountOf("sx_Commit"), 1);
}

TEST_F(XbaseTest, ACommitWhoseFlushTheSystemRefusesRaisesWithTheReason) {
    constexpr int32_t kPropFailFlushes = 65113;
    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    Real().sx_GoTop();
    ASSERT_TRUE(Real().sx_Replace("NAAM", SX_R_CHAR, "Nieuw"));
    Real().sx_SysProp(kPropFailFlushes, 1);
    try {
        xb->Commit();
        ADD_FAILURE() << "no exception";
    } catch (const db::EDatabaseError& e) {
        const std::string what = e.what();
        // The message names the component, the refused commit and the table file.
        EXPECT_EQ(what.rfind("a2: Commit refused: cannot flush ", 0), 0u) << what;
        EXPECT_NE(what.find("a.dbf"), std::string::npos) << what;
    }
    // The property reads 0 after the commit, which shows that the failing flush was attempted.
    EXPECT_EQ(Real().sx_SysProp(kPropFailFlushes, 0), 0) << "the flush was not tried";
    // What the failed flush left is flushed by the next commit.
    EXPECT_NO_THROW(xb->Commit());
}

TEST_F(XbaseTest, TextsReachTheEngineInWindows1252AndFileNamesAsGiven) {
    MakeTable("c.dbf", {});
    tableA->Open();
    Real().sx_Select(tableA->WorkArea());
    Real().sx_GoTop();
    // The value is written as Windows-1252 bytes, in which \xE9 is é.
    Real().sx_Replace("NAAM", SX_R_CHAR, "Caf\xE9");
    Real().sx_Commit();

    // The query is given in UTF-8, and the engine's filter holds it converted to Windows-1252.
    EXPECT_NE(xb->Query("NAAM = 'Café'"), 0);
    Real().sx_Select(tableA->WorkArea());
    EXPECT_STREQ(Real().sx_DBFilter(), "NAAM = 'Caf\xE9'");
    EXPECT_EQ(xb->Count(), 1);
    xb->SetFilterExpr("");

    // The file name, unlike the texts, is used exactly as given in UTF-8: the file exists under
    // that name.
    const std::string file = folder + "één.idx";
    EXPECT_EQ(xb->Index(file, "naam", 0, false, "naam <> 'Café'"), 1);
    EXPECT_TRUE(fs::exists(file));
    Real().sx_Select(tableA->WorkArea());
    EXPECT_STREQ(Real().sx_IndexCondition(), "naam <> 'Caf\xE9'");
    // The index condition leaves out the "Café" row, so 4 of A's 5 rows remain.
    EXPECT_EQ(xb->Count(), 4);
}

TEST_F(XbaseTest, LongTextsReachTheEngineWhole) {
    std::string condition = "nummer <> 'x'";
    while (condition.size() < 400) {
        condition += " .and. nummer <> 'x'";
    }
    // Two nested folders of 120 and 150 characters make the index path longer than 255 characters.
    const std::string deep = folder + std::string(120, 'd') + "/" + std::string(150, 'e') + "/";
    fs::create_directories(deep);
    tableA->Open();
    const std::string file = deep + "long.idx";
    ASSERT_GT(file.size(), 255u);
    EXPECT_EQ(xb->Index(file, "nummer", 0, false, condition), 1);
    EXPECT_TRUE(fs::exists(file));
    Real().sx_Select(tableA->WorkArea());
    // The engine holds the full condition and the full path, with nothing cut off.
    EXPECT_EQ(std::string(Real().sx_IndexCondition()), condition);
    EXPECT_EQ(std::string(Real().sx_IndexName(1)), file);
}

TEST_F(XbaseTest, TheBoundDataSetFollowsTheSourceAndItsEnd) {
    tableA->Open();
    tableB->Open();
    db::TDataSource other;
    other.SetDataSet(tableB.get());
    // Binding a new source switches the component to B's 7 records.
    xb->SetDataSource(&other);
    EXPECT_EQ(xb->Count(), 7);
    source->SetDataSet(nullptr);
    // The component follows a change of the new source's data set at once, giving a count of 5.
    other.SetDataSet(tableA.get());
    EXPECT_EQ(xb->Count(), 5);
    // Destroying the data set leaves the component unbound: Count gives 0 and DataSetActive is
    // false.
    tableA.reset();
    EXPECT_EQ(xb->Count(), 0);
    EXPECT_FALSE(xb->DataSetActive());
}

TEST(CStringList, KeepsWholeTextsInOrder) {
    TCStringList texts;
    // A 1000-character text and an empty text check that items keep their full length and that
    // empty items are kept.
    const std::string longText(1000, 'x');
    for (const std::string& t :
         {std::string("a"), longText, std::string(), longText + "y", std::string("e")}) {
        texts.Add(t);
    }
    ASSERT_EQ(texts.Count(), 5);
    EXPECT_STREQ(texts.Items(0), "a");
    EXPECT_EQ(std::string(texts.Items(1)), longText);
    EXPECT_STREQ(texts.Items(2), "");
    EXPECT_EQ(std::string(texts.Items(3)), longText + "y");
    // Index 5, one past the last item, and index -1 both raise rtl::Exception.
    EXPECT_THROW(texts.Items(5), rtl::Exception);
    EXPECT_THROW(texts.Items(-1), rtl::Exception);
}

}  // namespace
}  // namespace xbase::testing
