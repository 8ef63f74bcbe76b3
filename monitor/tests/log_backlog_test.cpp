// The log's waiting rows at the program's edges: kept at the end, taken in at the next start
// in call order and each once, a row the log refuses on its own set aside, and the bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "monitor/call_road.h"
#include "monitor/kept_calls.h"
#include "monitor/log_backlog.h"
#include "monitor/settings.h"
#include "monitor/tests/road_doubles.h"

namespace monitor {
namespace {

namespace fs = std::filesystem;
using testing::RoadDoubles;
using Strings = std::vector<std::string>;

class KeptLogTest : public ::testing::Test {
  protected:
    // The settings, incoming caller and current caller are reset first because every test shares
    // them. Automatic lookup is off and each row is committed at once. MSN 0 is "111", the own
    // number that CallFrom dials, so each test call is taken as the program's own. If mkdtemp
    // fails, the ASSERT ends the test before dir is set.
    void SetUp() override {
        instellingen = Instellingen{};
        inkomendebeller = {};
        huidigebeller = {};
        instellingen.AutomatischZoeken = false;
        instellingen.meteenopslaan = true;
        instellingen.msninstellingen[0].nummer = "111";
        char templ[] = "/tmp/belverin-bewaard-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        // Index 0 is the program-folder place and index 1 the state-folder place. The tests expect
        // rows in places[0] first, and in places[1] only when places[0] cannot take them. Only the
        // program folder is made here.
        places = {dir + "/programma/belverinlog-bewaard.txt", dir + "/state/bewaard.txt"};
        fs::create_directories(dir + "/programma");
    }
    // Removal goes through an error_code, so a folder that cannot be removed does not throw during
    // teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A road over `d` that keeps its rows in this test's places.
    std::unique_ptr<CallRoad> Road(RoadDoubles& d, std::size_t bound = LogBacklog::kBound) {
        auto road = std::make_unique<CallRoad>(d.Ports());
        road->Backlog().SetKeptFiles(places);
        road->Backlog().SetBound(bound);
        return road;
    }
    // Settle runs the doubles until the call is done, so the next line sees the call's log
    // outcome.
    static void CallFrom(CallRoad& road, RoadDoubles& d, const std::string& nummer) {
        road.IncomingCall(nummer, "111", 1, "Telefonie");
        d.Settle();
    }
    // The numbers come back in the order the log double holds its records, which is how the tests
    // check call order.
    static Strings Logged(const RoadDoubles& d) {
        Strings numbers;
        for (const auto& r : d.logRecords) {
            numbers.push_back(r.nummer);
        }
        return numbers;
    }
    // The kept file is read with the same reader the backlog uses. Rows throws KeptCallsError when
    // the file is cut off, as the last test shows.
    Strings KeptNumbers(const std::string& path) {
        KeptCallsFile file(path);
        Strings numbers;
        for (const KeptRow& row : file.Rows()) {
            numbers.push_back(row.beller.nummer);
        }
        return numbers;
    }

    std::string dir;
    std::vector<std::string> places;
};

// Two ways the program can end are checked: KeepLog, which returns what to tell the user, and the
// road simply being destroyed. In both, the three rows the read-only log refused must be in
// places[0], and the next start must take them in after the log's earlier record.
TEST_F(KeptLogTest, RowsWaitingAtTheEndAreTakenInAtTheNextStartInOrderOnce) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<CallRoad>&, Strings&)> end;
    };
    const std::vector<Case> cases = {
        {"KeepLog, as the program's end asks",
         [](std::unique_ptr<CallRoad>& road, Strings& told) { told = road->KeepLog(); }},
        {"the road simply going", [](std::unique_ptr<CallRoad>& road, Strings&) { road.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            RoadDoubles d;
            d.logRefusal = LogFault::ReadOnly;
            auto road = Road(d);
            for (const char* n : {"01", "02", "03"}) {
                CallFrom(*road, d, n);
            }
            ASSERT_EQ(road->LogWaiting(), 3u);
            Strings told;
            c.end(road, told);
            // Only the KeepLog case still holds a road, so only that case has a message to
            // compare.
            if (road) {
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0], LogBacklog::KeptAtEnd(3, places[0]));
            }
            EXPECT_EQ(KeptNumbers(places[0]), (Strings{"01", "02", "03"}));
        }
        // A new start has its own doubles. Its log already holds "00", so the taken-in rows must
        // come after it. There is one commit per row, one TakenIn notice, and neither the kept
        // file nor its ".voortgang" file is left behind.
        RoadDoubles next;
        next.logRecords.push_back({});  // the log holds an earlier call
        next.logRecords.back().nummer = "00";
        auto road = Road(next);
        road->TakeInKeptLog();
        EXPECT_EQ(Logged(next), (Strings{"00", "01", "02", "03"}));
        EXPECT_EQ(next.logCommits, (std::vector<bool>{true, true, true}));
        ASSERT_EQ(next.view.notices.size(), 1u);
        EXPECT_EQ(next.view.notices[0], LogBacklog::TakenIn(3));
        EXPECT_FALSE(fs::exists(places[0]));
        EXPECT_FALSE(fs::exists(places[0] + ".voortgang"));

        // A third start with the same places finds nothing to take in. This proves each row is
        // taken in once.
        RoadDoubles third;
        auto again = Road(third);
        again->TakeInKeptLog();
        EXPECT_TRUE(third.logRecords.empty());
        EXPECT_TRUE(third.view.notices.empty());
    }
}

// A regular file stands where the program folder should be, so no path under it can be made.
// KeepLog falls back to places[1], and its message names that path.
TEST_F(KeptLogTest, WithTheProgramFolderReadOnlyTheRowsGoToTheStateFolder) {
    // A file where the program folder should be: nothing can be made in it.
    fs::remove_all(dir + "/programma");
    std::ofstream(dir + "/programma") << "x";
    places[0] = dir + "/programma/belverinlog-bewaard.txt";
    {
        RoadDoubles d;
        d.logRefusal = LogFault::ReadOnly;
        auto road = Road(d);
        CallFrom(*road, d, "01");
        const Strings told = road->KeepLog();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], LogBacklog::KeptAtEnd(1, places[1]));
    }
    EXPECT_EQ(KeptNumbers(places[1]), (Strings{"01"}));
    RoadDoubles next;
    auto road = Road(next);
    road->TakeInKeptLog();
    EXPECT_EQ(Logged(next), (Strings{"01"}));
    EXPECT_FALSE(fs::exists(places[1]));
}

// Neither place can be made under /proc. KeepLog's one message must begin with the text saying
// that 1 call could be kept nowhere; rfind(..., 0) == 0 checks how it starts.
TEST_F(KeptLogTest, NowhereToKeepThemIsSaid) {
    for (auto& place : places) {
        place = "/proc/belverin-geen-plaats/" + fs::path(place).filename().string();
    }
    RoadDoubles d;
    d.logRefusal = LogFault::DiskFull;
    auto road = Road(d);
    CallFrom(*road, d, "01");
    const Strings told = road->KeepLog();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Het logboek kon niet worden bijgewerkt en 1 oproep kon nergens", 0),
              0u)
        << told[0];
}

// The log as a file another process can leave behind: one line per record.
struct FileLog : RoadCallLog {
    explicit FileLog(std::string path) : path(std::move(path)) {}
    // The inner block closes the stream before the kill check, so the line is already in the file
    // when SIGKILL ends the process. The counter starts at 1, so a killAt of 0 never kills.
    void Append(const telefoonrecordtype& b, bool) override {
        {
            std::ofstream out(path, std::ios::app);
            out << b.nummer << '\t' << b.datum << '\t' << b.tijd << '\n';
        }
        if (++appends == killAt) {
            ::kill(::getpid(), SIGKILL);
        }
    }
    void Flush() override {}
    // This reads the file's last line back into number, date and time, split on tabs. An empty
    // file gives nullopt.
    std::optional<telefoonrecordtype> LastRecord() override {
        const Strings rows = Rows();
        if (rows.empty()) {
            return std::nullopt;
        }
        telefoonrecordtype b;
        std::istringstream line(rows.back());
        std::getline(line, b.nummer, '\t');
        std::getline(line, b.datum, '\t');
        std::getline(line, b.tijd, '\t');
        return b;
    }
    // The file is read anew on each call, so the rows reflect whatever an earlier, killed process
    // left.
    Strings Rows() const {
        Strings rows;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            rows.push_back(line);
        }
        return rows;
    }
    // The number is the text before the first tab. A line with no tab is taken whole, because find
    // returns npos.
    Strings Numbers() const {
        Strings numbers;
        for (const auto& row : Rows()) {
            numbers.push_back(row.substr(0, row.find('\t')));
        }
        return numbers;
    }
    std::string path;
    int appends = 0;
    int killAt = 0;
};

// For each killAt from 1 to 4, a child process starts taking in four kept rows and is killed right
// after that many appends. The parent sees exactly killAt rows in the log, then takes in again.
// For example, with killAt = 2 the log holds 01 and 02, and the second take-in must add only 03
// and 04. The distinct times make each row recognisable.
TEST_F(KeptLogTest, AKillWhileTheKeptRowsGoInWritesNoneTwice) {
    std::vector<KeptRow> rows;
    for (const char* n : {"01", "02", "03", "04"}) {
        KeptRow row;
        row.beller.nummer = n;
        row.beller.datum = "2024-03-05";
        row.beller.tijd = std::string("14:00:") + n;
        rows.push_back(row);
    }
    for (int killAt = 1; killAt <= 4; ++killAt) {
        SCOPED_TRACE("killed right after append " + std::to_string(killAt));
        fs::remove(dir + "/log.txt");
        KeptCallsFile(places[0]).Write(rows);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reaches _exit(0) only if TakeIn returns before the kill. The WIFSIGNALED check
        // then fails the case.
        if (child == 0) {
            FileLog log(dir + "/log.txt");
            log.killAt = killAt;
            LogBacklog backlog(log);
            backlog.SetKeptFiles(places);
            backlog.TakeIn();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        FileLog log(dir + "/log.txt");
        ASSERT_EQ(log.Rows().size(), static_cast<std::size_t>(killAt));

        LogBacklog backlog(log);
        backlog.SetKeptFiles(places);
        const auto told = backlog.TakeIn();
        EXPECT_EQ(log.Numbers(), (Strings{"01", "02", "03", "04"}));
        EXPECT_EQ(backlog.Waiting(), 0u);
        EXPECT_FALSE(fs::exists(places[0]));
    }
}

// When the flush fails, 01 stays in the table but not on disk, and 02 waits behind it. After the
// refusal is cleared, one retry writes 02, with one flush, and nothing is left waiting.
TEST_F(KeptLogTest, ARowWhoseCommitFailedIsKeptButNeverWrittenTwice) {
    RoadDoubles d;
    d.flushRefusal = LogFault::DiskFull;
    auto road = Road(d);
    CallFrom(*road, d, "01");
    CallFrom(*road, d, "02");
    // 01 is in the table, not on the disk; 02 waits behind it.
    EXPECT_EQ(Logged(d), (Strings{"01"}));
    EXPECT_EQ(road->LogWaiting(), 2u);
    ASSERT_EQ(d.view.notices.size(), 1u);
    EXPECT_EQ(
        d.view.notices[0].rfind("Het logboek kan niet worden bijgewerkt: de schijf is vol", 0), 0u);

    d.flushRefusal.reset();
    road->RetryLog();
    EXPECT_EQ(Logged(d), (Strings{"01", "02"}));
    EXPECT_EQ(d.flushes, 1);
    EXPECT_EQ(road->LogWaiting(), 0u);

    // At the end the flush still fails: the row is kept, and the next start looks whether the
    // log holds it after all.
    for (const bool inTheLog : {true, false}) {
        SCOPED_TRACE(inTheLog ? "the record reached the disk" : "the record was lost");
        RoadDoubles e;
        e.flushRefusal = LogFault::Other;
        auto first = Road(e);
        CallFrom(*first, e, "05");
        EXPECT_EQ(first->KeepLog().size(), 1u);
        first.reset();

        RoadDoubles next;
        if (inTheLog) {
            next.logRecords = e.logRecords;
        }
        auto road2 = Road(next);
        road2->TakeInKeptLog();
        EXPECT_EQ(Logged(next), (Strings{"05"}));
        EXPECT_FALSE(fs::exists(places[0]));
    }
}

// The log refuses only number 02, so 01 and 03 pass it. The refused row must not hold back later
// calls. Notices are limited to the one naming 02 and, at most, the generic field error shown
// before the row was found at fault.
TEST_F(KeptLogTest, ARowTheLogRefusesOnItsOwnHoldsNoneBack) {
    {
        RoadDoubles d;
        d.logRefusesNumber = "02";
        auto road = Road(d);
        for (const char* n : {"01", "02", "03"}) {
            CallFrom(*road, d, n);
        }
        EXPECT_EQ(Logged(d), (Strings{"01", "03"}));
        EXPECT_EQ(road->LogWaiting(), 1u);
        road->RetryLog();
        CallFrom(*road, d, "04");
        EXPECT_EQ(Logged(d), (Strings{"01", "03", "04"}));
        // Told once, naming the call, when the next call showed that the row is at fault;
        // before that, the log seemed to refuse.
        Strings refused;
        for (const auto& n : d.view.notices) {
            if (n.rfind("Het logboek weigert de oproep van 02 ", 0) == 0) {
                refused.push_back(n);
            } else if (n.rfind("Het logboek kan niet worden bijgewerkt (Veld NUMMER", 0) != 0) {
                ADD_FAILURE() << n;
            }
        }
        EXPECT_LE(d.view.notices.size(), 2u);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_NE(refused[0].find("Veld NUMMER kan deze waarde niet bevatten"), std::string::npos);
        // The refused row is kept at the end in places[0]. The next start, whose log accepts it,
        // logs it.
        const Strings told = road->KeepLog();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], LogBacklog::KeptAtEnd(1, places[0]));
    }
    // It is tried again at the next start.
    RoadDoubles next;
    auto road = Road(next);
    road->TakeInKeptLog();
    EXPECT_EQ(Logged(next), (Strings{"02"}));
}

// With a bound of 3 and a full disk, seven calls wait. The second notice is the Full notice for
// places[0], and the kept file holds all seven rows in call order. Once the disk has room, one
// retry logs all seven, removes the file and ends with WritesAgain(7).
TEST_F(KeptLogTest, PastTheBoundRowsWaitInTheFileAndStillLandInOrder) {
    RoadDoubles d;
    d.logRefusal = LogFault::DiskFull;
    auto road = Road(d, 3);
    Strings numbers;
    for (int i = 1; i <= 7; ++i) {
        numbers.push_back("0" + std::to_string(i));
        CallFrom(*road, d, numbers.back());
    }
    EXPECT_EQ(road->LogWaiting(), 7u);
    ASSERT_EQ(d.view.notices.size(), 2u);
    EXPECT_EQ(d.view.notices[1], LogBacklog::Full(3, places[0]));
    // Everything past the bound is on the disk, with the rows before it.
    EXPECT_EQ(KeptNumbers(places[0]), numbers);

    d.logRefusal.reset();
    road->RetryLog();
    EXPECT_EQ(Logged(d), numbers);
    EXPECT_EQ(road->LogWaiting(), 0u);
    EXPECT_FALSE(fs::exists(places[0]));
    EXPECT_EQ(d.view.notices.back(), LogBacklog::WritesAgain(7));

    // Past the bound at the end too: the next start, with the same bound, takes them all.
    d.logRefusal = LogFault::DiskFull;
    numbers.clear();
    for (int i = 1; i <= 5; ++i) {
        numbers.push_back("1" + std::to_string(i));
        CallFrom(*road, d, numbers.back());
    }
    EXPECT_EQ(road->KeepLog(), (Strings{LogBacklog::KeptAtEnd(5, places[0])}));
    road.reset();
    RoadDoubles next;
    auto road2 = Road(next, 3);
    road2->TakeInKeptLog();
    EXPECT_EQ(Logged(next), numbers);
}

// A folder made read-only by a bind mount of itself, as root meets it; undone when dropped.
class ReadOnlyFolder {
  public:
    // The bind mount and the read-only remount are two steps, because Linux ignores MS_RDONLY on
    // the first bind. mounted_ is set after the first step, so the destructor unmounts even when
    // the remount fails. Error holds strerror of whichever step failed; the tests skip when it is
    // not empty, for example when the process lacks mount rights.
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
            error_ = std::strerror(errno);
        }
    }
    ~ReadOnlyFolder() { Undo(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    const std::string& Error() const { return error_; }
    // MNT_DETACH unmounts lazily, even while files are open. Clearing mounted_ makes a second
    // Undo, or the destructor after Undo, do nothing.
    void Undo() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
    }

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// All rows share one date, so the time alone gives their call order when two kept files are
// merged.
KeptRow RowOf(const std::string& nummer, const std::string& tijd) {
    KeptRow row;
    row.beller.nummer = nummer;
    row.beller.datum = "2024-03-05";
    row.beller.tijd = tijd;
    return row;
}

// The text in places[0] is not a kept-calls file. Taking in gives one notice that the file stays,
// the new row goes to places[1], and places[0] must come back byte for byte.
TEST_F(KeptLogTest, AKeptFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string unreadable = "geen bewaarde oproepen\n";
    std::ofstream(places[0]) << unreadable;
    {
        RoadDoubles d;
        d.logRefusal = LogFault::ReadOnly;
        auto road = Road(d);
        road->TakeInKeptLog();
        ASSERT_EQ(d.view.notices.size(), 1u);
        EXPECT_NE(d.view.notices[0].find("het bestand blijft staan"), std::string::npos);
        CallFrom(*road, d, "01");
        EXPECT_EQ(road->KeepLog(), (Strings{LogBacklog::KeptAtEnd(1, places[1])}));
    }
    std::ifstream in(places[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), unreadable);
    EXPECT_EQ(KeptNumbers(places[1]), (Strings{"01"}));
}

// The kept file in use lies in a folder that turned read-only: the calls that came since are
// kept in the other place, and the next start takes both files in, in call order.
TEST_F(KeptLogTest, RowsTheKeptFileInUseCannotTakeAreKeptInTheOtherPlace) {
    {
        // The number is "0" plus the last digit of the time, so 14:00:01 gives 01. The first run
        // keeps 01 and 02 in places[0].
        RoadDoubles d;
        d.logRefusal = LogFault::Other;
        auto road = Road(d);
        for (const char* tijd : {"14:00:01", "14:00:02"}) {
            d.now.tijd = tijd;
            CallFrom(*road, d, std::string("0") + tijd[7]);
        }
        road->KeepLog();
    }
    ASSERT_EQ(KeptNumbers(places[0]), (Strings{"01", "02"}));
    {
        // The second run takes in, but the log still refuses, so 01 and 02 keep waiting. Then the
        // program folder turns read-only before 03 arrives. KeepLog reports all three across both
        // paths, joined by " en ", and places[1] holds only 03. The next start merges them by
        // time.
        RoadDoubles d;
        d.logRefusal = LogFault::Other;
        auto road = Road(d);
        road->TakeInKeptLog();
        ReadOnlyFolder readOnly(dir + "/programma");
        if (!readOnly.Error().empty()) {
            GTEST_SKIP() << "no read-only bind mount: " << readOnly.Error();
        }
        d.now.tijd = "14:00:03";
        CallFrom(*road, d, "03");
        EXPECT_EQ(road->KeepLog(),
                  (Strings{LogBacklog::KeptAtEnd(3, places[0] + " en " + places[1])}));
    }
    EXPECT_EQ(KeptNumbers(places[1]), (Strings{"03"}));
    RoadDoubles next;
    auto road = Road(next);
    road->TakeInKeptLog();
    EXPECT_EQ(Logged(next), (Strings{"01", "02", "03"}));
    EXPECT_FALSE(fs::exists(places[0]));
    EXPECT_FALSE(fs::exists(places[1]));
}

// Each case writes both kept files, takes them in, keeps what is left, and starts again. The
// numbers logged across both runs, sorted, must be 01, 02 and 03 exactly once. In the halfway case
// 02 lies in both files and must still land once. Both files must be gone at the end.
TEST_F(KeptLogTest, RowsKeptInTwoPlacesLandOnceEach) {
    struct Case {
        const char* name;
        std::vector<KeptRow> first, second;
        bool firstReadOnly;  // its folder cannot lose the file at the start
    };
    const std::vector<Case> cases = {
        {"two files, their calls interleaved",
         {RowOf("01", "14:00:01"), RowOf("03", "14:00:03")},
         {RowOf("02", "14:00:02")},
         false},
        // Stopped after the merged file replaced the first, before the second was removed.
        {"a merge stopped halfway",
         {RowOf("01", "14:00:01"), RowOf("02", "14:00:02"), RowOf("03", "14:00:03")},
         {RowOf("02", "14:00:02")},
         false},
        {"the first in a folder that cannot lose it yet",
         {RowOf("01", "14:00:01"), RowOf("02", "14:00:02")},
         {RowOf("03", "14:00:03")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptCallsFile(places[0]).Write(c.first);
        KeptCallsFile(places[1]).Write(c.second);
        RoadDoubles d;
        {
            std::unique_ptr<ReadOnlyFolder> readOnly;
            if (c.firstReadOnly) {
                readOnly = std::make_unique<ReadOnlyFolder>(dir + "/programma");
                if (!readOnly->Error().empty()) {
                    // GTEST_SKIP here leaves the whole test, including the cases after it.
                    GTEST_SKIP() << "no read-only bind mount: " << readOnly->Error();
                }
                // The log lies in the read-only folder too, so it refuses as read-only until Undo.
                // RetryLog then writes the waiting rows.
                d.logRefusal = LogFault::ReadOnly;  // the log lies in that folder too
            }
            auto road = Road(d);
            road->TakeInKeptLog();
            if (readOnly) {
                // The folder takes writes again while the program runs.
                readOnly->Undo();
                d.logRefusal.reset();
                road->RetryLog();
            }
            road->KeepLog();
        }
        RoadDoubles next;
        auto road = Road(next);
        road->TakeInKeptLog();
        Strings all = Logged(d);
        for (const auto& n : Logged(next)) {
            all.push_back(n);
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (Strings{"01", "02", "03"}));
        // With no read-only folder, the first run alone logs all three rows in time order.
        if (!c.firstReadOnly) {
            EXPECT_EQ(Logged(d), (Strings{"01", "02", "03"}));
        }
        EXPECT_FALSE(fs::exists(places[0]));
        EXPECT_FALSE(fs::exists(places[1]));
    }
}

// A name holding a tab, a backslash, a newline and a carriage return must come back unchanged,
// along with both flags. A default row is written as well and comes back with meteenopslaan false.
TEST(KeptCallsFileTest, FieldsComeBackAsWrittenAndAHalfFileIsNotRead) {
    char templ[] = "/tmp/belverin-bewaard-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::string path = std::string(templ) + "/rijen.txt";
    KeptRow row;
    row.beller.nummer = "0301234567";
    row.beller.naam = "Tab\there\\ en\nregel\r";
    row.beller.zoekstatus = "In de Klapper gevonden";
    row.meteenopslaan = true;
    row.maybeLogged = true;
    KeptCallsFile file(path);
    file.Write({row, KeptRow{}});
    const auto back = KeptCallsFile(path).Rows();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].beller, row.beller);
    EXPECT_TRUE(back[0].meteenopslaan);
    EXPECT_TRUE(back[0].maybeLogged);
    EXPECT_FALSE(back[1].meteenopslaan);

    // Cut off before its end line: refused whole, not half read.
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file is cut at its last "einde", so its final row has no end line. Reading it must throw
    // KeptCallsError rather than return the rows before the cut.
    std::ofstream(path, std::ios::trunc) << text.substr(0, text.rfind("einde"));
    EXPECT_THROW(KeptCallsFile(path).Rows(), KeptCallsError);
    fs::remove_all(templ);
}

}  // namespace
}  // namespace monitor
