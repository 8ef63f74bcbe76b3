// The monitor program in real processes, offscreen, on the simulated line, each run in a program
// folder of its own laid out as the build lays it out.
#include <signal.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/staged_swap.h"
#include "platform/os/tests/child_pipe.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "belverin-run-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        folder_ = root_ + "/program";
        runtime_ = root_ + "/runtime";
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        fs::copy(BELVERIN_PROGRAM_DIR, folder_, fs::copy_options::recursive);
        fs::create_directories(root_ + "/home");
    }
    void TearDown() override { fs::remove_all(root_); }

    void WriteIni(const std::string& text) { std::ofstream(folder_ + "/belvo.ini") << text; }

    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", runtime_},
                {"CAPISIM_SOCKET", runtime_ + "/capisim.sock"},
                {"HOME", root_ + "/home"},
                {"XDG_CONFIG_HOME", root_ + "/home/.config"},
                {"XDG_DATA_HOME", root_ + "/home/.local/share"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_ + "/no-bus"},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
    std::unique_ptr<os::testing::ChildPipe> Start() {
        return std::make_unique<os::testing::ChildPipe>(
            std::vector<std::string>{folder_ + "/belverin"}, Env());
    }
    std::string Capisim(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {folder_ + "/capisim"};
        argv.insert(argv.end(), args.begin(), args.end());
        os::testing::ChildPipe run(argv, Env());
        std::string all;
        while (auto line = run.ReadLine(5s)) {
            all += *line + "\n";
        }
        run.Wait();
        return all;
    }

    // The calling numbers of the call log's records, in the file's order.
    std::vector<std::string> LogNumbers() const {
        std::ifstream dbf(folder_ + "/belverinlog.DBF", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(dbf)), {});
        auto u16 = [&](std::size_t at) {
            return static_cast<unsigned char>(file.at(at)) |
                   static_cast<unsigned char>(file.at(at + 1)) << 8;
        };
        const std::size_t records = LogRecords();
        const std::size_t headerLength = u16(8);
        const std::size_t recordLength = u16(10);
        std::size_t offset = 1;  // past the deletion flag
        std::optional<std::pair<std::size_t, std::size_t>> nummer;
        for (std::size_t at = 32; at + 32 <= headerLength && file.at(at) != '\r'; at += 32) {
            const std::size_t length = static_cast<unsigned char>(file.at(at + 16));
            if (file.compare(at, 7, std::string("NUMMER\0", 7)) == 0) {
                nummer.emplace(offset, length);
            }
            offset += length;
        }
        std::vector<std::string> numbers;
        for (std::size_t r = 0; nummer && r < records; ++r) {
            std::string value =
                file.substr(headerLength + r * recordLength + nummer->first, nummer->second);
            value.erase(value.find_last_not_of(' ') + 1);
            numbers.push_back(value);
        }
        return numbers;
    }

    // The record count in the call log's header.
    unsigned LogRecords() const {
        std::ifstream dbf(folder_ + "/belverinlog.DBF", std::ios::binary);
        unsigned char header[8] = {};
        dbf.read(reinterpret_cast<char*>(header), sizeof header);
        return header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
    }

    std::string root_;
    std::string folder_;
    std::string runtime_;
};

// The steps the program names, with when each came, up to the line's answer.
struct Steps {
    std::vector<std::string> texts;
    std::vector<Clock::time_point> at;
    std::string line;
};
Steps ReadSteps(os::testing::ChildPipe& program) {
    Steps steps;
    while (auto l = program.ReadLine(60s)) {
        if (l->rfind("Belverin: listening", 0) == 0 || l->rfind("Belverin: no line", 0) == 0) {
            steps.line = *l;
            break;
        }
        if (l->rfind("Belverin: ", 0) == 0) {
            steps.texts.push_back(l->substr(10));
            steps.at.push_back(Clock::now());
        }
    }
    return steps;
}

long IndexOf(const std::vector<std::string>& texts, const std::string& text) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

TEST_F(ProgramRun, StepsInOrderTheLineLastAndTheStartDelay) {
    struct Case {
        std::string configured;
        std::string shown;
        bool waits;
    };
    for (const Case& c : {Case{"2", "Startvertraging (2 seconden)", true},
                          Case{"0", "Startvertraging (0 seconden)", false},
                          Case{"-5", "Startvertraging (0 seconden)", false}}) {
        WriteIni("[algemeen]\nstartvertraging=" + c.configured + "\n[msn0]\nnummer=5551234\n");
        auto program = Start();
        const Steps steps = ReadSteps(*program);
        ASSERT_GE(steps.texts.size(), 3u) << c.configured;
        EXPECT_EQ(steps.texts[0], c.shown);
        EXPECT_EQ(steps.texts[1], "Instellingen laden");
        const auto gap = steps.at[1] - steps.at[0];
        if (c.waits) {
            EXPECT_GE(gap, 1900ms);
        } else {
            EXPECT_LT(gap, 1500ms) << c.configured;
        }
        // Every table is open before the line: "Capi laden " comes after the tables' texts.
        const long capi = IndexOf(steps.texts, "Capi laden ");
        EXPECT_EQ(capi, static_cast<long>(steps.texts.size()) - 1);
        const long log = IndexOf(steps.texts, "Log database laden en indexen maken ");
        const long book = IndexOf(steps.texts, "Klapper database laden en indexen maken ");
        EXPECT_GT(log, 1);
        EXPECT_GT(book, log);
        EXPECT_GT(capi, book);
        EXPECT_EQ(steps.line, "Belverin: listening on controller 1");

        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(30s), 0) << c.configured;
    }
}

TEST_F(ProgramRun, StopSignalsEndItCleanlyAndLeaveNothingOnTheLine) {
    unsigned calls = 0;
    for (int sig : {SIGTERM, SIGINT}) {
        auto program = Start();
        ASSERT_EQ(ReadSteps(*program).line, "Belverin: listening on controller 1");
        EXPECT_NE(Capisim({"status"}).find("applications: 1"), std::string::npos);
        const std::string call = Capisim({"call", "0301234567", "5551234"});
        EXPECT_NE(call.find("offered to 1"), std::string::npos) << call;
        ++calls;
        // A call is handled from the event loop; the stop comes once it is in the log.
        for (int i = 0; i < 100 && LogRecords() < calls; ++i) {
            std::this_thread::sleep_for(100ms);
        }
        program->Signal(sig);
        EXPECT_EQ(program->Wait(30s), 0) << sig;
        // The simulated line lives in the program: once ended, nothing is registered on it.
        EXPECT_EQ(Capisim({"status"}).find("applications: 1"), std::string::npos);
    }
    // Each run logged its call; the tables were left whole and free for the next start.
    auto again = Start();
    EXPECT_EQ(ReadSteps(*again).line, "Belverin: listening on controller 1");
    again->Signal(SIGTERM);
    EXPECT_EQ(again->Wait(30s), 0);
    EXPECT_EQ(LogRecords(), 2u);
}

TEST_F(ProgramRun, ATableHeldElsewhereGivesItsBoxWhileNothingListens) {
    os::testing::ChildPipe holder({BELVERIN_TABLE_HOLD_PROBE, folder_ + "/belverinlog.DBF"}, Env());
    ASSERT_EQ(holder.ReadLine(), "held");
    auto program = Start();
    // The log window's start stops at its error box; the line is not open behind it.
    ASSERT_TRUE(program->WaitForLine("Belverin: Log database laden en indexen maken ", 30s));
    std::string status;
    for (int i = 0; i < 10 && status.empty(); ++i) {
        std::this_thread::sleep_for(200ms);
        status = Capisim({"status"});
    }
    EXPECT_EQ(status.find("applications: 1"), std::string::npos) << status;
    EXPECT_FALSE(program->Wait(1s)) << "the box waits for the user";
    program->Signal(SIGKILL);
    program->Wait();
}

// A display that is named but cannot be reached, or none at all: one line and status 1, where Qt
// would abort with several.
TEST_F(ProgramRun, WithoutAReachableDisplayOneLineAndStatusOne) {
    const std::string unreachable = ":4711";
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4711"));
    struct Case {
        std::string display;
        std::string platform;
        std::string line;
    };
    const Case cases[] = {
        {unreachable, "",
         "Belverin: cannot reach the display :4711; start it from a desktop session."},
        {unreachable, "xcb",
         "Belverin: cannot reach the display :4711; start it from a desktop session."},
        {"", "", "Belverin: no display (DISPLAY is empty); start it from a desktop session."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display + " " + c.platform);
        auto env = Env();
        env["DISPLAY"] = c.display;
        env["QT_QPA_PLATFORM"] = c.platform;
        env["WAYLAND_DISPLAY"] = "";
        env["XDG_SESSION_TYPE"] = "";
        os::testing::ChildPipe program({folder_ + "/belverin"}, env, true);
        std::vector<std::string> lines;
        while (auto line = program.ReadLine(30s)) {
            lines.push_back(*line);
        }
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(program.Wait(30s), 1);
    }
}

// A setup stopped after its journal reached the disk: the program finishes the update before it
// opens a table, then starts as usual.
TEST_F(ProgramRun, AnUpdateLeftWithItsJournalIsFinishedAndTheProgramStarts) {
    const std::string newIni = "[msn0]\nnummer=5551234\n; na de update\n";
    WriteIni("[msn0]\nnummer=5559999\n");
    os::StagedSwap swap(folder_);
    swap.Prepare();
    std::ofstream(swap.StagedPath("belvo.ini")) << newIni;
    fs::copy_file(folder_ + "/belverinlog.DBF", swap.StagedPath("belverinlog.DBF"));
    os::SetSwapStepHook([](std::string_view step) {
        if (step == "journal") {
            throw std::runtime_error("stopped");
        }
    });
    EXPECT_THROW(swap.Commit({"belvo.ini", "belverinlog.DBF"}), std::runtime_error);
    os::SetSwapStepHook(nullptr);
    const std::string journal = folder_ + "/" + std::string(os::StagedSwap::kJournalName);
    ASSERT_TRUE(fs::exists(journal));

    auto program = Start();
    EXPECT_EQ(ReadSteps(*program).line, "Belverin: listening on controller 1");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(swap.StagingFolder()));
    std::ifstream ini(folder_ + "/belvo.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}), newIni);
    // The finished update's first number is the one that logs.
    const std::string call = Capisim({"call", "0301234567", "5551234"});
    for (int i = 0; i < 100 && LogRecords() < 1; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(LogRecords(), 1u) << call;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s), 0);
}

// The program folder on a disk of its own, small and filled up: the call log's appends fail with
// "no space" once the page its last record lies in is used.
class FullProgramDisk {
  public:
    explicit FullProgramDisk(const std::string& folder) : folder_(folder) {
        const std::string copy = folder + "-kopie";
        fs::rename(folder, copy);
        fs::create_directory(folder);
        std::uintmax_t bytes = 1 << 20;
        for (const auto& entry : fs::recursive_directory_iterator(copy)) {
            if (entry.is_regular_file()) {
                bytes += (entry.file_size() + 4095) / 4096 * 4096 + 4096;
            }
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = std::strerror(errno);
            fs::remove(folder);
            fs::rename(copy, folder);
            return;
        }
        mounted_ = true;
        fs::copy(copy, folder, fs::copy_options::recursive);
        fs::remove_all(copy);
    }
    ~FullProgramDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    FullProgramDisk(const FullProgramDisk&) = delete;
    FullProgramDisk& operator=(const FullProgramDisk&) = delete;

    const std::string& Error() const { return error_; }
    // Fills the disk to its last byte.
    void Fill() {
        std::ofstream filler(Filler(), std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            filler.flush();
        }
    }
    void Free() { fs::remove(Filler()); }

  private:
    std::string Filler() const { return folder_ + "/vulling"; }

    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// Calls that wait for a full log when a stop signal comes are kept in the user's state folder
// (the full program folder cannot take them), said on the way out, and taken into the log at
// the next start, each once and in call order.
TEST_F(ProgramRun, CallsWaitingForAFullLogAtAStopSignalAreKeptAndTakenInAtTheNextStart) {
    FullProgramDisk disk(folder_);
    if (!disk.Error().empty()) {
        GTEST_SKIP() << "no tmpfs for the program folder: " << disk.Error();
    }
    const std::string state = root_ + "/state";
    auto env = Env();
    env["XDG_STATE_HOME"] = state;
    auto start = [&] {
        return std::make_unique<os::testing::ChildPipe>(
            std::vector<std::string>{folder_ + "/belverin"}, env);
    };
    auto handled = [&] {
        const std::string transcript = Capisim({"transcript"});
        std::size_t n = 0;
        for (auto at = transcript.find("DISCONNECT_RESP"); at != std::string::npos;
             at = transcript.find("DISCONNECT_RESP", at + 1)) {
            ++n;
        }
        return n;
    };

    auto program = start();
    ASSERT_EQ(ReadSteps(*program).line, "Belverin: listening on controller 1");
    disk.Fill();
    // Calls until two wait: the first ones may still fit in the log's last page.
    std::vector<std::string> rung;
    for (int i = 0; i < 30 && rung.size() - LogRecords() < 2; ++i) {
        rung.push_back("03012345" + std::to_string(10 + i));
        const std::string call = Capisim({"call", rung.back(), "5551234"});
        ASSERT_NE(call.find("offered to 1"), std::string::npos) << call;
        for (int w = 0; w < 100 && handled() < rung.size(); ++w) {
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_EQ(handled(), rung.size());
    }
    const std::size_t logged = LogRecords();
    ASSERT_LE(logged + 2, rung.size());

    program->Signal(SIGTERM);
    std::vector<std::string> told;
    while (auto line = program->ReadLine(30s)) {
        if (line->find("bewaard") != std::string::npos) {
            told.push_back(*line);
        }
    }
    EXPECT_EQ(program->Wait(30s), 0);
    std::vector<fs::path> kept;
    if (fs::exists(state + "/belverin")) {
        for (const auto& entry : fs::directory_iterator(state + "/belverin")) {
            if (entry.path().extension() == ".txt") {
                kept.push_back(entry.path());
            }
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(fs::exists(folder_ + "/belverinlog-bewaard.txt"));
    const std::string waiting = std::to_string(rung.size() - logged);
    EXPECT_EQ(told,
              std::vector<std::string>{"Belverin: Het logboek kon niet worden bijgewerkt: " +
                                       waiting + " oproepen zijn bewaard in " + kept[0].string() +
                                       " en worden bij de volgende start in het logboek "
                                       "gezet."});
    EXPECT_EQ(LogRecords(), logged);

    // Space again; the next start takes the kept calls in before any call comes.
    disk.Free();
    auto again = start();
    ASSERT_EQ(ReadSteps(*again).line, "Belverin: listening on controller 1");
    again->Signal(SIGTERM);
    EXPECT_EQ(again->Wait(30s), 0);
    EXPECT_EQ(LogNumbers(), rung);
    EXPECT_FALSE(fs::exists(kept[0]));
    EXPECT_FALSE(fs::exists(kept[0].string() + ".voortgang"));
}

}  // namespace
