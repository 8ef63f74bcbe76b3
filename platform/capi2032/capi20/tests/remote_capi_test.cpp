// The libcapi20 adapter through Debian's real libcapi20 and its "fritzbox" remote CAPI driver,
// against a remote CAPI of our own: the monitor program and the monitor component in processes
// of their own, with a HOME whose .capi20rc names the server.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/capi2032/capi20/tests/frame_bytes.h"
#include "platform/capi2032/capi20/tests/remote_capi_server.h"
#include "platform/capi2032/capi20/tests/test_network.h"
#include "platform/os/tests/child_pipe.h"
#include "platform/xbase32/xbase32.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using remote_capi::Bytes;
using remote_capi::Word;

namespace {

// Command words as command * 256 + subcommand, the form WaitForMessage and Count take. Subcommand
// 0x80 marks the monitor's requests and 0x83 its responses.
constexpr uint16_t kListenReq = 0x0580;
constexpr uint16_t kAlertReq = 0x0180;
constexpr uint16_t kConnectResp = 0x0283;
constexpr uint16_t kConnectActiveResp = 0x0383;
constexpr uint16_t kConnectB3Resp = 0x8283;
constexpr uint16_t kDisconnectReq = 0x0480;
constexpr uint16_t kDisconnectResp = 0x0483;
constexpr uint16_t kNormalClearing = 0x3490;
// The status text a lost line shows in the probe's state lines, compared whole.
constexpr const char* kLineLostText =
    "Protocol error layer 1 (broken line or B-channel removed by signalling protocol) ($3301)";

struct LogRow {
    std::string nummer, naam, msn, zoekstatus;
};

class RemoteCapiRun : public ::testing::Test {
  protected:
    explicit RemoteCapiRun(std::string address = "127.0.0.1", int netns = -1)
        : server_(std::move(address), netns) {}

    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and creates the directory, so no other run shares
        // root_.
        std::string pattern = (fs::temp_directory_path() / "belverin-remote-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        folder_ = root_ + "/program";
        fs::copy(BELVERIN_PROGRAM_DIR, folder_, fs::copy_options::recursive);
        // The adapter under test overwrites the libcapi2032.so the program folder carried.
        fs::copy_file(ADAPTER, folder_ + "/libcapi2032.so", fs::copy_options::overwrite_existing);
        fs::create_directories(root_ + "/home");
        fs::create_directories(root_ + "/runtime");
        // XDG_RUNTIME_DIR must be usable by its owner alone.
        fs::permissions(root_ + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(root_ + "/home/.capi20rc")
            << "REMOTE fritzbox " << server_.Address() << " " << server_.Port() << "\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::map<std::string, std::string> Env() const {
        // Every location the program might read or write points into root_, and the session bus
        // points at a path that does not exist. keepalive_ reaches SilenceLimitsFromEnvironment
        // through BELVERIN_CAPI_KEEPALIVE.
        std::map<std::string, std::string> env = {
            {"XDG_RUNTIME_DIR", root_ + "/runtime"},
            {"HOME", root_ + "/home"},
            {"XDG_CONFIG_HOME", root_ + "/home/.config"},
            {"XDG_DATA_HOME", root_ + "/home/.local/share"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_ + "/no-bus"},
            {"LD_LIBRARY_PATH", ""},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"ASAN_OPTIONS", "detect_leaks=0"},
            {"BELVERIN_CAPI_KEEPALIVE", keepalive_}};
        return env;
    }

    void WriteIni(const std::string& text) { std::ofstream(folder_ + "/belvo.ini") << text; }

    void AddEntry(const std::map<const char*, std::string>& fields) {
        const std::string table = folder_ + "/belverintel.DBF";
        // sx_Use returns 0 when the table cannot be opened. An ASSERT here returns from this
        // helper only, not from the test.
        ASSERT_NE(sx_Use(table.c_str(), "BOOK", SX_EXCLUSIVE, SX_FOX), 0);
        ASSERT_EQ(sx_AppendEx(), 0);
        for (const auto& [field, value] : fields) {
            sx_Replace(field, SX_R_CHAR, value.c_str());
        }
        sx_Commit();
        sx_Close();
    }

    std::vector<LogRow> LogRows() const {
        std::vector<LogRow> rows;
        const std::string table = folder_ + "/belverinlog.DBF";
        // No rows until the log table can be opened.
        if (sx_Use(table.c_str(), "READLOG", SX_READONLY, SX_FOX) == 0) {
            return rows;
        }
        for (sx_GoTop(); !sx_Eof(); sx_Skip(1)) {
            rows.push_back({sx_GetTrimString("NUMMER"), sx_GetTrimString("NAAM"),
                            sx_GetTrimString("MSN"), sx_GetTrimString("ZOEKSTATUS")});
        }
        sx_Close();
        return rows;
    }

    // Polls every 100 ms for up to 20 s and returns what it last read. That may be fewer than n
    // rows, so callers check the size.
    std::vector<LogRow> WaitForLogRows(size_t n) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::vector<LogRow> rows = LogRows();
        while (rows.size() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            rows = LogRows();
        }
        return rows;
    }

    // With `errorsToo` its standard error comes on the same pipe.
    std::unique_ptr<os::testing::ChildPipe> StartMonitor(bool errorsToo = false) {
        auto monitor = std::make_unique<os::testing::ChildPipe>(
            std::vector<std::string>{folder_ + "/belverin"}, Env(), errorsToo);
        // Waits up to 60 s for the listening line. A miss is recorded, but the monitor is still
        // returned so the test can stop it.
        const auto line = monitor->WaitForLine("Belverin: listening", 60s);
        EXPECT_TRUE(line.has_value()) << "the monitor did not open its line";
        return monitor;
    }

    // The program runs on the real library and its remote driver, not on a stand-in.
    static void ExpectRealLibrary(pid_t pid) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string all((std::istreambuf_iterator<char>(maps)), {});
        // /proc/pid/maps lists resolved paths, so the expected library path is made canonical
        // before the search. The test also checks that nothing named capi20_double is mapped.
        EXPECT_NE(all.find(fs::canonical(REAL_LIBCAPI20).string()), std::string::npos) << all;
        EXPECT_NE(all.find("lib_capi_mod_fritzbox.so"), std::string::npos);
        EXPECT_EQ(all.find("capi20_double"), std::string::npos);
    }

    Bytes Expect(uint16_t command, int n = 0) {
        const auto m = server_.WaitForMessage(command, n);
        EXPECT_TRUE(m.has_value()) << std::hex << "no message 0x" << command << " #" << n;
        // On a miss the caller still gets 16 zero bytes, so slices such as begin() + 12 stay
        // inside the vector.
        return m.value_or(Bytes(16, 0));
    }

    remote_capi::Server server_;
    std::string root_;
    std::string folder_;
    std::string keepalive_;  // the monitor's silence limits; empty for its own
};

// Seconds of processor time the process has used.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    // The command name in parentheses may hold spaces or ')', so fields are read from after the
    // last ')', starting at field 3.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        // Fields 14 and 15 are user and system time in clock ticks: 150 + 50 ticks at 100 per
        // second give 2.0 s.
        if (i == 14 || i == 15) {
            ticks += std::stol(field);
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(RemoteCapiRun, AnOfferedCallIsLoggedWithTheBooksNameAndItsMsn) {
    WriteIni("[msn0]\nnummer=5551234\n");
    AddEntry({{"NUMMER", "0301234567"}, {"VOORNAAM", "Jan"}, {"NAAM", "Jansen"}});
    auto monitor = StartMonitor();
    ASSERT_TRUE(server_.WaitForRegistrations(1));
    ExpectRealLibrary(monitor->Pid());

    // The monitoring listen: controller 1, every speech and data service.
    const Bytes listen = Expect(kListenReq);
    EXPECT_EQ(listen.size(), 29u);
    EXPECT_EQ(Word(listen, 2), server_.ApplId());
    EXPECT_EQ(remote_capi::Dword(listen, 8), 1u);
    EXPECT_EQ(remote_capi::Dword(listen, 16), 0x1FFF03FEu);

    // A call from the book entry's number to the MSN of [msn0], with CIP value 16.
    server_.OfferCall(0x0101, "0301234567", "5551234", 16);
    EXPECT_EQ(remote_capi::Dword(Expect(kAlertReq), 8), 0x0101u);
    // Left to ring its second, then left to the other devices.
    const Bytes ignored = Expect(kConnectResp);
    EXPECT_EQ(ignored.size(), 19u);
    EXPECT_EQ(remote_capi::Dword(ignored, 8), 0x0101u);
    // Reject 1 at byte 12, right after the four-byte PLCI.
    EXPECT_EQ(Word(ignored, 12), 1);
    server_.HangUp(0x0101, kNormalClearing);
    EXPECT_EQ(remote_capi::Dword(Expect(kDisconnectResp), 8), 0x0101u);

    // One row with the book's NAAM, not VOORNAAM, and the called MSN.
    const auto rows = WaitForLogRows(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nummer, "0301234567");
    EXPECT_EQ(rows[0].naam, "Jansen");
    EXPECT_EQ(rows[0].msn, "5551234");
    EXPECT_EQ(rows[0].zoekstatus, "In de Klapper gevonden");

    // A SIGTERM must end the monitor with status 0 within 30 s.
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(30s), 0);
}

struct RejectCase {
    const char* name;
    const char* msn_reject;    // [msn0] afwijzen
    const char* entry_reject;  // the entry's AFWIJZEN, or none
    const char* zoekstatus;
};

std::ostream& operator<<(std::ostream& os, const RejectCase& c) {
    return os << c.name;
}

class RemoteCapiReject : public RemoteCapiRun, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RemoteCapiReject, TheCallIsTakenItsB3RefusedAndItIsCleared) {
    const RejectCase& c = GetParam();
    // The case's afwijzen goes under [msn0]. The per-entry value, when a case has one, goes into
    // the book entry.
    WriteIni(std::string("[capi]\nafwijstijd=5\n[msn0]\nnummer=5551234\nafwijzen=") + c.msn_reject +
             "\n");
    if (c.entry_reject != nullptr) {
        AddEntry({{"NUMMER", "0301234567"}, {"NAAM", "Jansen"}, {"AFWIJZEN", c.entry_reject}});
    }
    auto monitor = StartMonitor();
    Expect(kListenReq);
    ExpectRealLibrary(monitor->Pid());

    server_.OfferCall(0x0201, "0301234567", "5551234", 16);
    // This time the call is taken: CONNECT_RESP with Reject 0 and the B protocol in the tail
    // checked below.
    const Bytes taken = Expect(kConnectResp);
    // Reject 0 with B1 1, B2 1, B3 0 and three empty configurations; every other struct empty.
    const Bytes expected_tail = {0x00, 0x00, 0x09, 0x01, 0x00, 0x01, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // 12 bytes up to and including the PLCI, then the 16-byte tail.
    ASSERT_EQ(taken.size(), 28u);
    EXPECT_EQ(remote_capi::Dword(taken, 8), 0x0201u);
    EXPECT_EQ(Bytes(taken.begin() + 12, taken.end()), expected_tail);

    server_.ConnectActive(0x0201);
    Expect(kConnectActiveResp);
    // An NCCI whose low word is the call's PLCI 0x0201.
    server_.ConnectB3(0x00010201);
    const Bytes b3 = Expect(kConnectB3Resp);
    EXPECT_EQ(remote_capi::Dword(b3, 8), 0x00010201u);
    EXPECT_EQ(Word(b3, 12), 2) << "the B3 connection is refused";
    // After refusing B3 the monitor clears the call itself. The server's hang-up then ends it on
    // both sides.
    EXPECT_EQ(remote_capi::Dword(Expect(kDisconnectReq), 8), 0x0201u);
    server_.HangUp(0x0201, kNormalClearing);
    Expect(kDisconnectResp);

    const auto rows = WaitForLogRows(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].zoekstatus, c.zoekstatus);
    EXPECT_EQ(rows[0].msn, "5551234");

    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(30s), 0);
}

// PerMsn rejects on the MSN with no book entry at all. PerEntry leaves the MSN's afwijzen at 0 and
// puts the value into the entry's AFWIJZEN.
INSTANTIATE_TEST_SUITE_P(
    Settings, RemoteCapiReject,
    ::testing::Values(RejectCase{"PerMsn", "1", nullptr, "Afgewezen op deze MSN (niet opgezocht)"},
                      RejectCase{"PerEntry", "0", "1000000000", "Afgewezen via Klapper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteCapiRun, AServerThatGoesAwayLeavesTheMonitorRunningAndIsHeardOnceBack) {
    // The call still rings when the server goes: its ring time runs out with nobody there.
    WriteIni("[capi]\nafwijstijd=2\n[msn0]\nnummer=5551234\n");
    auto monitor = StartMonitor();
    Expect(kListenReq);
    server_.OfferCall(0x0301, "0301234567", "5551234", 16);
    Expect(kAlertReq);
    // GoAway closes the monitor's connection while the call still rings.
    server_.GoAway();

    // Running, quiet and not spinning while the server is away.
    EXPECT_FALSE(monitor->Wait(3s)) << "the monitor ended when its line went away";
    const double before = CpuSeconds(monitor->Pid());
    std::this_thread::sleep_for(2s);
    // Less than 0.5 s of processor time over 2 s means the monitor is not retrying in a busy loop.
    EXPECT_LT(CpuSeconds(monitor->Pid()) - before, 0.5) << "seconds of processor time in 2 s";

    ASSERT_TRUE(server_.ComeBack());
    // The second registration is the monitor reconnecting by itself, with 30 s to retry.
    ASSERT_TRUE(server_.WaitForRegistrations(2, 30s)) << "never registered again";
    // n = 1 is the listen sent after the line came back. The first listen came before.
    Expect(kListenReq, 1);
    server_.OfferCall(0x0302, "0301234567", "5551234", 16);
    Expect(kConnectResp);
    server_.HangUp(0x0302, kNormalClearing);
    // The call that rang while the server was gone counts as one of the two.
    EXPECT_EQ(WaitForLogRows(2).size(), 2u) << "both calls logged";

    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(30s), 0) << "a stop after the line came back";
}

TEST_F(RemoteCapiRun, AStopWhileTheServerIsAwayEndsCleanly) {
    WriteIni("[msn0]\nnummer=5551234\n");
    auto monitor = StartMonitor();
    Expect(kListenReq);
    server_.GoAway();
    // Wait(1s) returning false means the monitor is still running after its line went away.
    EXPECT_FALSE(monitor->Wait(1s)) << "the monitor ended when its line went away";
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(30s), 0) << "its release and wake-up go nowhere, quietly";
}

// The status text the monitor's caption shows, from the monitor component in a process alone.
TEST_F(RemoteCapiRun, TheStatusSaysTheLineIsLostAndOkOnceItIsBack) {
    fs::copy_file(LINE_PROBE, folder_ + "/probe");
    // Runs the probe with argument 30. The test reads its open=, call= and state= lines in order.
    os::testing::ChildPipe probe({folder_ + "/probe", "30"}, Env());
    // WaitForLine returns the first line with that prefix, and the comparison with the whole line
    // checks the rest of it too.
    ASSERT_EQ(probe.WaitForLine("open=", 30s), "open=true text=OK");
    ASSERT_TRUE(server_.WaitForMessage(kListenReq));
    ExpectRealLibrary(probe.Pid());
    server_.OfferCall(0x0401, "0301234567", "5551234", 16);
    ASSERT_EQ(probe.WaitForLine("call="), "call=0301234567,5551234,16,telephony");
    ASSERT_TRUE(server_.WaitForMessage(kAlertReq));

    server_.GoAway();
    // The ringing call ends (idle again), then the listen (nothing to change any more).
    std::vector<std::string> lines;
    // Collects two state lines and stops early if none comes within 15 s. A missing line then
    // shows in the comparison.
    while (lines.size() < 2) {
        const auto line = probe.ReadLine(15s);
        if (!line) {
            break;
        }
        lines.push_back(*line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("state=0,1 text=") + kLineLostText,
                                               std::string("state=0,0 text=") + kLineLostText}));

    ASSERT_TRUE(server_.ComeBack());
    EXPECT_EQ(probe.WaitForLine("state=0,1 text=OK", 30s), "state=0,1 text=OK");
    // Two listens: the first one, and the one after the line came back.
    EXPECT_EQ(server_.Count(kListenReq), 2);

    // The probe is ended by closing its input, not by a signal, and must exit with status 0.
    probe.CloseInput();
    EXPECT_EQ(probe.Wait(30s), 0);
}

// A frame whose lengths lie, in the same write as a call behind it: the adapter drops the frame
// whole and names it, and the call behind it is heard.
struct BadFrameCase {
    const char* name;
    Bytes frame;
    const char* named;  // what the monitor's standard error says
};

std::ostream& operator<<(std::ostream& os, const BadFrameCase& c) {
    return os << c.name;
}

Bytes Frame(size_t payload, uint16_t length_field) {
    // The frame header states the true payload size, and only the message's own length field lies.
    // Frame(26, 0xFFFF) gives 0x80 0x1A 0x00, then 26 bytes starting 0xFF 0xFF.
    return remote_capi::FritzboxFrame(remote_capi::RawMessage(payload, length_field), payload);
}

class RemoteCapiBadFrame : public RemoteCapiRun,
                           public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(RemoteCapiBadFrame, IsDroppedAndNamedAndTheCallBehindItIsHeard) {
    const BadFrameCase& c = GetParam();
    WriteIni("[capi]\nafwijstijd=1\n[msn0]\nnummer=5551234\n");
    // Standard error goes on the pipe, where the adapter names the frame it drops.
    auto monitor = StartMonitor(true);
    Expect(kListenReq);
    Bytes both = c.frame;
    const Bytes call = server_.CallFrame(0x0501, "0301234567", "5551234", 16);
    // The bad frame and the call go out in one write, so the call already waits behind the bad
    // frame.
    both.insert(both.end(), call.begin(), call.end());
    server_.SendRaw(both);

    EXPECT_EQ(monitor->WaitForLine("capi: ", 20s),
              std::string("capi: the remote CAPI sent ") + c.named + "; dropped");
    EXPECT_EQ(remote_capi::Dword(Expect(kAlertReq), 8), 0x0501u);
    EXPECT_EQ(remote_capi::Dword(Expect(kConnectResp), 8), 0x0501u);
    server_.HangUp(0x0501, kNormalClearing);
    Expect(kDisconnectResp);
    EXPECT_EQ(WaitForLogRows(1).size(), 1u);
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(30s), 0);
}

// The five cases: a message length above or below a header's worth inside a 26-byte frame, a frame
// above the 2048 bytes the message names, a frame shorter than a header, and an empty frame.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RemoteCapiBadFrame,
    ::testing::Values(
        BadFrameCase{"LengthFieldBeyondTheFrame", Frame(26, 0xFFFF),
                     "a frame of 26 bytes whose message says 65535 bytes"},
        BadFrameCase{"LengthFieldBelowAHeader", Frame(26, 4),
                     "a frame of 26 bytes whose message says 4 bytes"},
        BadFrameCase{"LongerThanTheDriverHolds", Frame(3000, 3000),
                     "a frame of 3000 bytes, more than the driver's 2048-byte buffer"},
        BadFrameCase{"ShorterThanAHeader", Frame(5, 5),
                     "a frame of 5 bytes, shorter than a message header"},
        BadFrameCase{"Empty", Frame(0, 0), "a frame of 0 bytes, shorter than a message header"}),
    [](const auto& info) { return std::string(info.param.name); });

// A far end that stops in the middle of a frame (or sends one with nothing in it) right behind
// a call: the call is answered all the same, and a stop ends the monitor well within the
// engine's wait for its receive thread, its registration released.
struct StallCase {
    const char* name;
    Bytes stall;
};

std::ostream& operator<<(std::ostream& os, const StallCase& c) {
    return os << c.name;
}

class RemoteCapiStall : public RemoteCapiRun, public ::testing::WithParamInterface<StallCase> {};

TEST_P(RemoteCapiStall, LeavesTheCallAnsweredAndAStopQuick) {
    WriteIni("[capi]\nafwijstijd=1\n[msn0]\nnummer=5551234\n");
    auto monitor = StartMonitor();
    Expect(kListenReq);
    Bytes both = server_.CallFrame(0x0601, "0301234567", "5551234", 16);
    // The stall follows the call in the same write, so the call arrives whole before the stream
    // stops.
    both.insert(both.end(), GetParam().stall.begin(), GetParam().stall.end());
    server_.SendRaw(both);

    EXPECT_EQ(remote_capi::Dword(Expect(kAlertReq), 8), 0x0601u);
    // The monitor still sends its CONNECT_RESP, though the stream stops right after the call.
    EXPECT_EQ(remote_capi::Dword(Expect(kConnectResp), 8), 0x0601u) << "left to ring out";

    const auto asked = std::chrono::steady_clock::now();
    monitor->Signal(SIGTERM);
    // Waits up to 6 s, so a stop that misses the 4000 ms bound is still measured and reported.
    const auto status = monitor->Wait(6s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    std::cout << "from SIGTERM to the end: " << took.count() << " ms\n";
    EXPECT_EQ(status, 0) << "still running or ended badly after " << took.count() << " ms";
    // Within the engine's 4000 ms wait for its thread, though the far end may swallow the
    // answer to the engine's wake-up.
    EXPECT_LT(took, 4000ms);
    // The monitor's release reaches the server even though the far end stalled.
    EXPECT_TRUE(server_.WaitForReleases(1, 5s)) << "the registration was not released";
}

// HalfAFrame's header promises 42 bytes but only 10 follow. EmptyFrame's header promises 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, RemoteCapiStall,
    ::testing::Values(StallCase{"HalfAFrame", {0x80, 0x2A, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      StallCase{"EmptyFrame", {0x80, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the status says, line by line, from the monitor component alone.
class RemoteCapiStatus : public RemoteCapiRun {
  protected:
    using RemoteCapiRun::RemoteCapiRun;

    std::unique_ptr<os::testing::ChildPipe> StartProbe() {
        fs::copy_file(LINE_PROBE, folder_ + "/probe");
        auto probe = std::make_unique<os::testing::ChildPipe>(
            std::vector<std::string>{folder_ + "/probe", "30"}, Env());
        // Requires, before any test step, that the probe is open, has sent its listen, and has
        // printed a first OK state line.
        EXPECT_EQ(probe->WaitForLine("open=", 30s), "open=true text=OK");
        EXPECT_TRUE(server_.WaitForMessage(kListenReq));
        EXPECT_EQ(probe->WaitForLine("state=", 30s), "state=0,1 text=OK") << "listening";
        return probe;
    }

    // The next state line, and how long it took to come.
    std::pair<std::string, std::chrono::milliseconds> NextState(os::testing::ChildPipe& probe,
                                                                std::chrono::seconds limit) {
        const auto start = std::chrono::steady_clock::now();
        const auto line = probe.WaitForLine("state=", limit);
        // The time counts from the call, and a line that never comes reads as (none).
        return {line.value_or("(none)"), std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)};
    }

    static std::string Lost(int can_reject) {
        // The expected lost-line state, with can_reject as its second number.
        return "state=0," + std::to_string(can_reject) + " text=" + kLineLostText;
    }
};

TEST_F(RemoteCapiStatus, AFrameLeftUnfinishedForTheSilenceLimitLosesTheLineUntilItIsBack) {
    // A frame left unfinished for Total() = 1 + 1 * 1 = 2 s counts as a lost line. The check
    // allows it from 1.5 s.
    keepalive_ = "1,1,1";  // two seconds
    auto probe = StartProbe();
    // The header promises 42 bytes, only 10 follow, and the server sends nothing more.
    server_.SendRaw({0x80, 0x2A, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const auto [line, took] = NextState(*probe, 15s);
    EXPECT_EQ(line, Lost(0));
    EXPECT_GE(took, 1500ms);
    std::cout << "an unfinished frame counted as a lost line after " << took.count() << " ms\n";
    // The far end still answers: registered again, listening again.
    EXPECT_EQ(probe->WaitForLine("state=0,1 text=OK", 30s), "state=0,1 text=OK");
    // The lost line led to a new registration on the same server.
    EXPECT_EQ(server_.Registrations(), 2);
    probe->CloseInput();
    EXPECT_EQ(probe->Wait(30s), 0);
}

// The far end behind a veth pair in a namespace of the test's own; it falls silent when its
// link goes down, without closing anything.
class SilentFarEnd {
  protected:
    // SilentFarEnd comes first among RemoteCapiSilence's bases, so network_ exists before
    // RemoteCapiStatus builds server_ from it.
    remote_capi::TestNetwork network_;
};

class RemoteCapiSilence : protected SilentFarEnd, public RemoteCapiStatus {
  protected:
    RemoteCapiSilence() : RemoteCapiStatus(FarAddress(network_), network_.Namespace()) {}

    void SetUp() override {
        if (!network_.Error().empty()) {
            GTEST_SKIP() << network_.Error();
        }
        RemoteCapiStatus::SetUp();
    }

    static std::string FarAddress(const remote_capi::TestNetwork& n) {
        return n.Error().empty() ? n.FarAddress() : "127.0.0.1";
    }
};

TEST_F(RemoteCapiSilence, AFarEndThatFallsSilentIsSeenWithinItsLimitsAndHeardOnceBack) {
    // 2 s idle + 1 s interval * 2 probes = 4 s. The check accepts 3 s to 10 s after the link goes
    // down.
    keepalive_ = "2,1,2";  // four seconds
    auto probe = StartProbe();
    server_.OfferCall(0x0701, "0301234567", "5551234", 16);
    ASSERT_EQ(probe->WaitForLine("call="), "call=0301234567,5551234,16,telephony");
    ASSERT_TRUE(server_.WaitForMessage(kAlertReq));

    // The link goes down without closing anything, so only the probes and the user timeout can
    // notice.
    ASSERT_TRUE(network_.SetFarLink(false));
    // The ringing call ends (idle again), then the listen.
    const auto [first, took] = NextState(*probe, 20s);
    EXPECT_EQ(first, Lost(1));
    // The ringing call's end (can_reject 1) comes first, then the listen's (0).
    EXPECT_EQ(NextState(*probe, 5s).first, Lost(0));
    std::cout << "a silent far end was seen after " << took.count() << " ms\n";
    EXPECT_GE(took, 3000ms) << "before the far end had been silent for its limits";
    EXPECT_LT(took, 10000ms);

    ASSERT_TRUE(network_.SetFarLink(true));
    EXPECT_EQ(probe->WaitForLine("state=0,1 text=OK", 30s), "state=0,1 text=OK");
    // A second listen shows the probe registered again once the link came back.
    EXPECT_EQ(server_.Count(kListenReq), 2);
    probe->CloseInput();
    EXPECT_EQ(probe->Wait(30s), 0);
}

// A line lost and registered again under another library ApplID, then a second application
// handed the library's freed one: each application keeps its own ApplID and its own messages.
TEST_F(RemoteCapiRun, ARegistrationAgainUnderAnotherNumberKeepsApartFromANewOneHandedTheOld) {
    const uint16_t first = server_.ApplId();
    const uint16_t other = server_.SecondApplId();
    // The first registration gets first, the re-registration after the loss gets other, and every
    // later one gets first again. That is how the second application receives the ApplID the
    // library freed.
    server_.HandOut({first, other, first});
    fs::copy_file(TWO_APPS_PROBE, folder_ + "/probe");
    os::testing::ChildPipe probe({folder_ + "/probe"}, Env());
    const auto a = probe.WaitForLine("first=", 30s);
    ASSERT_TRUE(a.has_value());
    // Cuts "first=" to keep the ApplID the probe printed.
    const std::string a_id = a->substr(6);
    // 0581 is the LISTEN_CONF the server answers every listen with.
    EXPECT_EQ(probe.WaitForLine("first got", 20s), "first got 0581 appl=" + a_id);

    server_.GoAway();
    EXPECT_EQ(probe.WaitForLine("first got", 20s), "first got 0581 appl=" + a_id) << "lost";
    ASSERT_TRUE(server_.ComeBack());
    ASSERT_TRUE(server_.WaitForRegistrations(2, 30s));
    EXPECT_EQ(probe.WaitForLine("first got", 20s), "first got 0581 appl=" + a_id) << "back";

    probe.Write("second\n");
    const auto b = probe.WaitForLine("second", 30s);
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE(b->starts_with("second=")) << *b;
    // Cuts "second=".
    const std::string b_id = b->substr(7);
    EXPECT_NE(b_id, a_id);
    EXPECT_EQ(probe.WaitForLine("second got", 20s), "second got 0581 appl=" + b_id);

    // A call on the first application's connection reaches the first application alone.
    server_.SendRawTo(other, server_.CallFrame(0x0801, "0301234567", "5551234", 16));
    EXPECT_EQ(probe.ReadLine(10s), "first got 0282 appl=" + a_id);
    // first now belongs to the second application's connection, so only that application receives
    // this call.
    server_.SendRawTo(first, server_.CallFrame(0x0802, "0301234567", "5551234", 16));
    EXPECT_EQ(probe.ReadLine(10s), "second got 0282 appl=" + b_id);

    probe.CloseInput();
    EXPECT_EQ(probe.Wait(30s), 0);
}

}  // namespace
