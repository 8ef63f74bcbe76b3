// The call-log window's core over the table data set and the engine library: start-up with
// pack and nine indexes, the sort choice, the counter, closing and program end.

#include "monitor/book/telefoon_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "monitor/book/tests/log_fixture.h"
#include "monitor/book/tests/recording_port.h"
#include "platform/db/field.h"

namespace book::testing {
namespace {

namespace fs = std::filesystem;

class TelefoonLogTest : public LogFolderTest {
  protected:
    // Releases the window between cases and at teardown. Start() depends on this, because a second
    // TelefoonLog built while one still lives throws (see the end of the first test).
    void EndWindow() override { log.reset(); }

    // Builds a fresh window over the current folder and ini, with an empty port, and runs
    // FormCreate. The old window is reset first for the same one-component reason. The returned
    // reference stays valid until the next Start() or EndWindow().
    TelefoonLog& Start() {
        log.reset();
        port = RecordingPort{};
        log = std::make_unique<TelefoonLog>(folder, *ini, port);
        log->FormCreate();
        return *log;
    }

    // Walks t1 from First to Eof, so values come out in the order of the index now selected. This
    // is why tests compare the result with Sorted(). It leaves the cursor at Eof.
    std::vector<std::string> Column(const std::string& field) {
        std::vector<std::string> values;
        xbase::TTable& t = log->t1();
        for (t.First(); !t.Eof(); t.Next()) {
            values.push_back(t.FieldByName(field).AsString());
        }
        return values;
    }

    // Declared before log, so the window is destroyed while the port it was given still exists.
    RecordingPort port;
    std::unique_ptr<TelefoonLog> log;
};

TEST_F(TelefoonLogTest, StartUpPacksOpensSharedAndBuildsNineIndexes) {
    const std::vector<LogRow> rows = Calls();
    MakeLog(rows);
    // Choice 3 is the name order, which is why NAAM is compared ascending below.
    ini->WriteInteger("telefoonlog", "sorterenop", 3);

    TelefoonLog& l = Start();

    EXPECT_EQ(port.events.front(), "splash:Log database laden en indexen maken ");
    EXPECT_EQ(port.events[1], "restore window");
    EXPECT_TRUE(port.Of("error").empty());
    EXPECT_TRUE(port.Of("message").empty());
    EXPECT_TRUE(port.Of("exception").empty());
    // The last two events must be the grid load and then the count, so the counter reflects the
    // packed table.
    const std::vector<std::string> tail(port.events.end() - 2, port.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"load grid:log", "counter:Aantal records: 4"}));

    ASSERT_TRUE(l.t1().Active());
    EXPECT_FALSE(l.t1().Exclusive());
    EXPECT_FALSE(l.t1().ControlsDisabled());
    // Four remain out of the rows Calls() writes, so some of them must have been marked deleted
    // before the pack.
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 4) << "the pack removes the deleted records";
    for (int n = 0; n < kLogIndexCount; ++n) {
        SCOPED_TRACE(n);
        // Orders are one-based: index n of the nine gets order n + 1.
        EXPECT_EQ(l.Order(n), n + 1);
        EXPECT_TRUE(fs::is_regular_file(folder + "log" + std::to_string(n) + ".idx"));
    }
    EXPECT_EQ(port.checked, 3);
    EXPECT_EQ(TelefoonLog::SortChoice(), 3);
    EXPECT_EQ(Column("NAAM"), Sorted(rows, "naam", false));

    EXPECT_EQ(xbase::TXbaseEnv::Instance(), &l.XbaseEnv1());
    EXPECT_TRUE(l.XbaseEnv1().Deleted());
    // The engine environment is a single instance, so a second window fails while the first is
    // alive.
    EXPECT_THROW(TelefoonLog(folder, *ini, port), rtl::Exception)
        << "one engine-settings component";
}

TEST_F(TelefoonLogTest, EveryStoredChoiceChecksItsItemAndSelectsItsOrder) {
    const std::vector<LogRow> rows = Calls();
    for (int choice = 0; choice < kLogIndexCount; ++choice) {
        SCOPED_TRACE(choice);
        MakeLog(rows);
        ini->WriteInteger("telefoonlog", "sorterenop", choice);
        TelefoonLog& l = Start();
        // Each stored choice maps straight to the same position in kLogIndexes. Its key,
        // upper-cased, names the field to read, and its descending flag sets the expected
        // direction.
        const LogIndex& index = kLogIndexes[static_cast<std::size_t>(choice)];
        EXPECT_EQ(port.checked, choice);
        EXPECT_EQ(l.t1().IndexName(), "LOG" + std::to_string(choice));
        EXPECT_EQ(Column(Upper(std::string(index.key))),
                  Sorted(rows, std::string(index.key), index.descending));
    }
}

TEST_F(TelefoonLogTest, NewestCallComesFirstInTheDescendingDateOrder) {
    MakeLog(Calls());
    // Choice 1 is the date index in descending order.
    ini->WriteInteger("telefoonlog", "sorterenop", 1);
    Start();
    const std::vector<std::string> dates = Column("DATUM");
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.front(), "2024-03-05");
    EXPECT_EQ(dates.back(), "2024-03-02");
}

// Each case first deletes every index file so start-up must build them again. A directory named
// log3.idx then makes building index 3 fail.
TEST_F(TelefoonLogTest, ChoiceOutsideTheMenuOrWithoutItsIndexKeepsTheLastIndexOrder) {
    struct Case {
        const char* name;
        const char* stored;
        bool blockLog3;
        int checked;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"index not made", "3", true, 3, {"index \"log3.idx\" niet gemaakt"}},
        {"beyond the menu", "42", false, -1, {}},
        {"negative", "-1", false, -1, {}},
        {"beyond 16 bits reads as 0", "70000", false, 0, {}},
    };
    const std::vector<LogRow> rows = Calls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(rows);
        for (int n = 0; n < kLogIndexCount; ++n) {
            fs::remove_all(folder + "log" + std::to_string(n) + ".idx");
        }
        if (c.blockLog3) {
            fs::create_directory(folder + "log3.idx");
        }
        ini->WriteString("telefoonlog", "sorterenop", c.stored);

        TelefoonLog& l = Start();

        EXPECT_EQ(port.Of("message"), c.messages);
        EXPECT_EQ(port.checked, c.checked);
        // Order 0 means index 3 was not made; otherwise it keeps its usual order 4.
        EXPECT_EQ(l.Order(3), c.blockLog3 ? 0 : 4);
        // Choice 0 selects the date order. Every other case ends on the soort order, the last
        // index built.
        if (c.checked == 0) {
            EXPECT_EQ(Column("DATUM"), Sorted(rows, "datum", false));
        } else {
            EXPECT_EQ(Column("SOORT"), Sorted(rows, "soort", false));
        }
        // Nothing checked: closing writes the choice back as it was read.
        port.checked = c.checked;
        l.FormClose();
        // The default 12345 shows up only if closing wrote nothing. With nothing checked, the
        // stored text comes back as a number, for example "42" gives 42.
        EXPECT_EQ(ini->ReadInteger("telefoonlog", "sorterenop", 12345),
                  c.checked == -1 ? std::stoi(c.stored) : c.checked);
    }
}

TEST_F(TelefoonLogTest, TableHeldByAnotherOpenIsShownWhole) {
    const std::vector<LogRow> rows = Calls();
    MakeLog(rows);
    const xbase::EngineApi& e = Real();
    // Saves the current work area and selects it again after the other open, so the engine's
    // selected area is not left on the holder.
    const int32_t previous = e.sx_WorkArea(nullptr);
    const int32_t other = e.sx_Use(LogPath().c_str(), "held", SX_SHARED, SX_FOX);
    ASSERT_NE(other, 0);
    e.sx_Select(previous);

    TelefoonLog& l = Start();

    // One box, naming the file and why; the pack that needs the exclusive open says nothing.
    const std::vector<std::string> errors = port.Of("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Wissen: Fout bij openen:belverinlog.DBF: IDAPI Error : 10024", 0),
              0u)
        << errors[0];
    EXPECT_NE(errors[0].find("is open elsewhere"), std::string::npos) << errors[0];
    // The expected report ends in two spaces.
    EXPECT_EQ(errors[0].substr(errors[0].size() - 2), "  ");
    EXPECT_TRUE(port.Of("exception").empty());
    ASSERT_TRUE(l.t1().Active());
    EXPECT_FALSE(l.t1().Exclusive());
    // The counter says 4 while the file still holds 6, so deleted records are hidden rather than
    // packed away.
    EXPECT_EQ(port.counter, "Aantal records: 4");
    EXPECT_EQ(Column("NAAM").size(), 4u);
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 6) << "nothing was packed";

    // Closes the holder's work area and returns to the saved one, so the next test's pack is not
    // blocked.
    e.sx_Select(other);
    e.sx_Close();
    e.sx_Select(previous);
}

TEST_F(TelefoonLogTest, MissingTableLeavesAClosedWindowWithOneReport) {
    ini->WriteInteger("telefoonlog", "sorterenop", 3);
    // No MakeLog in this test, so the log file does not exist when the window starts.
    monitor::instellingen.logsortering = 3;  // as the program's start-up reads it
    TelefoonLog& l = Start();

    // One box, naming the file and why: the pack and the shared open that follow it fail for
    // the same want of the file and say nothing of their own.
    const std::vector<std::string> errors = port.Of("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Wissen: Fout bij openen:belverinlog.DBF: IDAPI Error : 10024", 0),
              0u)
        << errors[0];
    EXPECT_NE(errors[0].find("does not exist"), std::string::npos) << errors[0];
    EXPECT_TRUE(port.Of("exception").empty());
    EXPECT_TRUE(port.Of("message").empty());
    EXPECT_FALSE(l.t1().Active());
    EXPECT_FALSE(l.t1().ControlsDisabled()) << "display updates resume";
    EXPECT_EQ(port.events.back(), "load grid:log");
    // The checked value stays at -2, distinct from the -1 seen when a choice lies outside the
    // menu.
    EXPECT_EQ(port.checked, -2) << "no index was made, no item checked";

    // Its commands change nothing and closing writes the stored choice back.
    EXPECT_EQ(l.a1().Count(), 0);
    l.FormClose();
    EXPECT_EQ(ini->ReadInteger("telefoonlog", "sorterenop", -1), 3);
    l.FormDestroy();
    // Closing and destroying a window without a table must not create the file.
    EXPECT_FALSE(fs::exists(LogPath()));
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders beside the log that hold a copy of a damaged log's files.
std::vector<std::string> CopyFolders(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("beschadigd-belverinlog-", 0) == 0) {
            found.push_back(entry.path().string() + "/");
        }
    }
    return found;
}

// A damaged log is never packed or written at start: the user is told which file and what is
// wrong, a byte-equal copy of its files is kept first (once, however often it starts), and
// what it still holds is read. A row the monitor would add is refused, the files untouched.
TEST_F(TelefoonLogTest, ADamagedLogIsKeptToldAndOnlyRead) {
    std::vector<LogRow> rows;
    // Every third row gets a memo of more than 200 characters so the memo file has bulk to cut.
    // Every ninth row, from i = 4, has the flag field set.
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({"2024-03-02", "10:00:00", "06" + n, "Naam " + n, "Straat", "1011AA",
                        "Plaats", "Thuis", "Telefonie (16)", i % 9 == 4,
                        i % 3 == 0 ? "memo " + n + std::string(200, 'm') : ""});
    }
    const std::string dbf = LogPath();
    const std::string fpt = folder + "belverinlog.FPT";
    auto resize = [](const std::string& path, std::uintmax_t size) { fs::resize_file(path, size); };
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string says;  // after "is beschadigd: "
        int readable;      // live records read; -1: not even read
    };
    // Each case damages a fresh log in a different way. readable is the number of live records
    // still expected after start-up.
    const std::vector<Case> cases = {
        {"the log cut in two", [&] { resize(dbf, fs::file_size(dbf) / 2 + 13); },
         "het bestand is afgekapt: de kop telt 400 records, het bestand bevat er 199", 177},
        {"the memo file cut", [&] { resize(fpt, fs::file_size(fpt) / 2); },
         "belverinlog.FPT: het memobestand is afgekapt (", 356},
        {"the memo file missing", [&] { fs::remove(fpt); },
         "belverinlog.FPT: het memobestand ontbreekt", -1},
        {"a record length its fields do not make",
         [&] {
             // Overwrites one byte at offset 10 of the header, inside the record-length field the
             // case name refers to.
             std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(10);
             f.put('\x01');
         },
         "de kop spreekt zichzelf tegen", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copies left by the previous case, so exactly one copy per case can be
        // checked.
        for (const std::string& copy : CopyFolders(folder)) {
            fs::remove_all(copy);
        }
        MakeLog(rows);
        c.spoil();
        // Snapshot taken after the damage, so the copy and the files left after closing must both
        // match the damaged state.
        const std::string dbfBefore = Bytes(dbf);
        const bool withMemo = fs::exists(fpt);
        const std::string fptBefore = withMemo ? Bytes(fpt) : "";

        TelefoonLog& l = Start();

        const std::vector<std::string> errors = port.Of("error");
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].rfind("Het logboek belverinlog.DBF is beschadigd: " + c.says, 0), 0u)
            << errors[0];
        EXPECT_TRUE(port.Of("exception").empty());
        const std::vector<std::string> copies = CopyFolders(folder);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(errors[0].find("Een kopie van de bestanden zoals ze waren staat in " + copies[0]),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(Bytes(copies[0] + "belverinlog.DBF"), dbfBefore);
        EXPECT_EQ(fs::exists(copies[0] + "belverinlog.FPT"), withMemo);
        if (withMemo) {
            EXPECT_EQ(Bytes(copies[0] + "belverinlog.FPT"), fptBefore);
        }
        ASSERT_TRUE(l.Damage().has_value());
        if (c.readable >= 0) {
            ASSERT_TRUE(l.t1().Active());
            EXPECT_TRUE(port.Of("message").empty()) << "the indexes are made for reading";
            EXPECT_EQ(l.Order(3), 4);
            EXPECT_EQ(Column("NAAM").size(), static_cast<std::size_t>(c.readable));
            EXPECT_EQ(port.counter, "Aantal records: " + std::to_string(c.readable));
            // Appending to a damaged log must throw somewhere between Append and Post.
            EXPECT_ANY_THROW({
                l.t1().Append();
                l.t1().FieldByName("naam").SetAsString("Nieuw");
                l.t1().Post();
            }) << "the monitor's row is refused";
            // A refused append can leave the table in insert state. It is cancelled so that
            // FormClose has no pending row to store.
            if (l.t1().State() == db::dsInsert) {
                l.t1().Cancel();
            }
        } else {
            EXPECT_FALSE(l.t1().Active());
            EXPECT_NE(errors[0].find("het is ook niet te lezen (belverinlog.DBF: "),
                      std::string::npos)
                << errors[0];
        }
        l.FormClose();
        l.FormDestroy();
        EXPECT_TRUE(Bytes(dbf) == dbfBefore) << "the log was rewritten";
        EXPECT_TRUE(!withMemo || Bytes(fpt) == fptBefore) << "the memo file was rewritten";

        // Started again, the same damage is told again and the copy is not made twice.
        Start();
        EXPECT_EQ(port.Of("error").size(), 1u);
        EXPECT_EQ(CopyFolders(folder), copies);
        log.reset();
        EXPECT_TRUE(Bytes(dbf) == dbfBefore);
    }
}

// "Wis alles" on a damaged log, which the user asks for after start-up told of the damage,
// leaves an empty log that takes the monitor's rows again.
TEST_F(TelefoonLogTest, WipingADamagedLogMakesItWritableAgain) {
    std::vector<LogRow> rows = Calls();
    // Doubling the rows makes the file long enough that cutting 300 bytes still leaves part of a
    // header and records.
    rows.insert(rows.end(), rows.begin(), rows.end());
    MakeLog(rows);
    fs::resize_file(LogPath(), fs::file_size(LogPath()) - 300);
    TelefoonLog& l = Start();
    ASSERT_TRUE(l.Damage().has_value());

    std::vector<std::string> errors;
    // WisAlles reports into the vector, and an empty vector means success.
    l.WisAlles(errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_FALSE(l.Damage().has_value());
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 0);
    l.t1().Append();
    l.t1().FieldByName("naam").SetAsString("Nieuw");
    l.t1().Post();
    l.a1().Commit();
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 1);
}

TEST_F(TelefoonLogTest, CounterShowsTheRealCountAfterTheMonitorsAppend) {
    MakeLog(Calls());
    TelefoonLog& l = Start();
    ASSERT_EQ(port.counter, "Aantal records: 4");

    // Pending changes are committed first, so only the append below can change the count.
    l.a1().Commit();
    l.t1().DisableControls();
    l.t1().Append();
    // Append alone, before Post and Commit, must not update the counter.
    EXPECT_EQ(port.counter, "Aantal records: 4") << "counted before the record is stored";
    l.t1().FieldByName("datum").SetAsString("2024-03-06");
    l.t1().FieldByName("nummer").SetAsString("0612345678");
    l.t1().FieldByName("naam").SetAsString("Nieuw");
    l.t1().Post();
    l.a1().Commit();
    l.t1().EnableControls();

    EXPECT_EQ(port.counter, "Aantal records: 5");
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 5);

    // An edit that is posted does not count again.
    port.events.clear();
    l.t1().Edit();
    l.t1().FieldByName("naam").SetAsString("Anders");
    l.t1().Post();
    EXPECT_TRUE(port.Of("counter").empty());
}

TEST_F(TelefoonLogTest, DeleteCountsAndCommitsOnlyWhenSetTo) {
    for (const bool meteen : {true, false}) {
        SCOPED_TRACE(meteen);
        MakeLog(Calls());
        monitor::instellingen.meteenopslaan = meteen;
        TelefoonLog& l = Start();
        l.t1().First();
        // The engine call log is cleared so that only commits caused by the Delete are counted.
        Logged().Log().clear();
        l.t1().Delete();
        EXPECT_EQ(port.counter, "Aantal records: 3");
        EXPECT_EQ(Logged().CountOf("sx_Commit"), meteen ? 1 : 0);

        // A fresh open sees the record gone.
        const xbase::EngineApi& e = Real();
        // A separate shared open in another work area. The previous area is selected again
        // afterwards.
        const int32_t previous = e.sx_WorkArea(nullptr);
        ASSERT_NE(e.sx_Use(LogPath().c_str(), nullptr, SX_SHARED, SX_FOX), 0);
        EXPECT_EQ(e.sx_Count(), 3);
        e.sx_Close();
        e.sx_Select(previous);
        log.reset();
    }
}

TEST_F(TelefoonLogTest, ClosingStoresSettingsAndTheCheckedChoiceForTheNextStart) {
    MakeLog(Calls());
    ini->WriteInteger("telefoonlog", "sorterenop", 3);
    TelefoonLog& l = Start();
    port.events.clear();
    // The port is told that item 5 was checked, so closing stores 5.
    port.checked = 5;

    l.FormClose();

    EXPECT_EQ(port.events, (std::vector<std::string>{"store window", "save grid:log"}));
    EXPECT_EQ(ini->ReadInteger("telefoonlog", "sorterenop", -1), 5);
    EXPECT_EQ(TelefoonLog::SortChoice(), 5);
    EXPECT_TRUE(l.t1().Active()) << "the window is only hidden";
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 4) << "an untouched log gains no record";

    l.FormDestroy();
    EXPECT_FALSE(l.t1().Active());
    // Choice 5 is the postcode order, checked again after the restart.
    Start();
    EXPECT_EQ(port.checked, 5);
    EXPECT_EQ(Column("POSTCODE"), Sorted(Calls(), "postcode", false));
}

TEST_F(TelefoonLogTest, ClosingAnEmptyLogAddsNoRecord) {
    MakeLog({});
    TelefoonLog& l = Start();
    EXPECT_EQ(port.counter, "Aantal records: 0");
    l.FormClose();
    l.FormDestroy();
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 0);
}

TEST_F(TelefoonLogTest, RowLeftInEditStateIsStoredAtClosingAndAtProgramEnd) {
    struct Case {
        const char* name;
        // A pointer to a member function lets one loop run both FormClose and FormDestroy.
        void (TelefoonLog::*end)();
    };
    for (const Case& c : {Case{"closing", &TelefoonLog::FormClose},
                          Case{"program end", &TelefoonLog::FormDestroy}}) {
        SCOPED_TRACE(c.name);
        MakeLog(Calls());
        ini->WriteInteger("telefoonlog", "sorterenop", 0);
        TelefoonLog& l = Start();
        l.t1().First();
        const std::string datum = l.t1().FieldByName("DATUM").AsString();
        l.t1().Edit();
        l.t1().FieldByName("MEMO").SetAsString("later teruggebeld");
        (l.*c.end)();

        // Closing keeps the table open in browse state; program end leaves it inactive.
        EXPECT_EQ(l.t1().State(), c.end == &TelefoonLog::FormClose ? db::dsBrowse : db::dsInactive);
        const std::vector<std::string> dates = FieldInFile(Real(), LogPath(), "DATUM");
        // Finds the edited record's position in the file by its date, assuming dates are unique in
        // Calls(). sx_Go takes the one-based record number.
        const auto at = std::find(dates.begin(), dates.end(), datum);
        ASSERT_NE(at, dates.end());
        const xbase::EngineApi& e = Real();
        const int32_t previous = e.sx_WorkArea(nullptr);
        ASSERT_NE(e.sx_Use(LogPath().c_str(), nullptr, SX_SHARED, SX_FOX), 0);
        e.sx_Go(static_cast<int32_t>(at - dates.begin()) + 1);
        // The engine allocates the memo text, so it is freed with sx_MemDealloc.
        char* memo = e.sx_GetMemo("MEMO", 0);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(std::string(memo), "later teruggebeld");
        e.sx_MemDealloc(memo);
        e.sx_Close();
        e.sx_Select(previous);
        // The edit was stored in place, so the record count is unchanged.
        EXPECT_EQ(RecordsInFile(Real(), LogPath()), 4);
        log.reset();
    }
}

}  // namespace
}  // namespace book::testing
