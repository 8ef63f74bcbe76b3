/*
 * Tests the setup's install and update path end to end. `CopyFileKeepingMode` is checked under a
 * file-size limit, and the `InstallationTest` fixture drives `SetupFlow` through a
 * `RecordingPort`: questions are answered from a queue, and the lines, boxes and endings the flow
 * produces are recorded. Most tests write a distribution, run setup into `target`, and compare the
 * folder tree, the recorded lines and the backups with what they expect. Update tests fill
 * old-layout tables through the engine library, then spoil a table, the disk or the lock to check
 * that a failed update leaves the folder as it was. Forked children stop at named step hooks, and
 * the next run or `os::FinishStagedSwap` must recover.
 */
#include "setup/installation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/os/staged_swap.h"
#include "platform/os/tests/child_pipe.h"
#include "setup/file_copy.h"
#include "setup/instance_claim.h"
#include "setup/setup_flow.h"
#include "setup/tests/setup_fixture.h"
#include "setup/update_backup.h"
#include "xbase/engine_api.h"

namespace setup::testing {
namespace {

namespace fs = std::filesystem;

// Runs a program with arguments, no shell; its exit status.
int RunProgram(std::vector<std::string> argv) {
    // The child builds a null-terminated `char*` array over the strings' own buffers. `execv` does
    // not search `PATH`, so `argv[0]` must be a full path, as each caller gives.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when `execv` fails. `_exit` skips the test framework's exit handlers in the
        // child, and 127 becomes the status the parent sees.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the script named by `CHECK_CARRIED_SCRIPT` on an old and a new table and returns its exit
// status; every caller expects 0. A non-empty `renamed`, such as "NAAM=GEGEVENS", is passed as a
// fifth argument.
int CheckCarried(const std::string& oldTable, const std::string& newTable,
                 const std::string& renamed = "") {
    std::vector<std::string> argv = {"/usr/bin/python3", CHECK_CARRIED_SCRIPT, oldTable, newTable};
    if (!renamed.empty()) {
        argv.push_back(renamed);
    }
    return RunProgram(argv);
}

// A copy that the file system cuts short (here a file-size limit, as a full disk does) is a
// failure and leaves no partial file that would pass for the program.
TEST(FileCopy, ACopyCutShortIsAFailureAndLeavesNothing) {
    // `mkdtemp` fills in the `XXXXXX` inside `pattern`'s own buffer and returns that buffer, so
    // `dir` is the created folder.
    std::string pattern = fs::temp_directory_path() / "file-copy-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern.data())) + "/";
    // The 1 MiB source is sixteen times the 64 KiB limit the child sets, so its copy must be cut
    // short.
    std::ofstream(dir + "bron", std::ios::binary) << std::string(1 << 20, 'x');
    // The limit and the signal setting are changed only in a forked child, so the test process
    // itself keeps writing freely.
    const pid_t child = fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 64 KiB.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool copied = CopyFileKeepingMode(dir + "bron", dir + "doel", 0, error);
        // The exit status encodes the outcome: 0 only when the copy reports failure, leaves no
        // "doel" and gives a reason; 1, 2 and 3 name the first check that went wrong.
        _exit(copied ? 1 : (fs::exists(dir + "doel") ? 2 : (error.empty() ? 3 : 0)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: reported as copied, 2: partial file left, 3: no reason";

    // The parent has no limit, so the same copy must succeed here. This shows the child's failure
    // came from the limit alone.
    std::string error;
    EXPECT_TRUE(CopyFileKeepingMode(dir + "bron", dir + "heel", 0, error)) << error;
    EXPECT_EQ(fs::file_size(dir + "heel"), 1u << 20);
    fs::remove_all(dir);
}

// Adds a small tmpfs disk, engine-filled old tables and a `SetupFlow` run to the base fixture's
// folders, distribution and port.
class InstallationTest : public SetupTest {
  protected:
    void SetUp() override {
        SetupTest::SetUp();
#ifndef REAL_ENGINE_PATH
        GTEST_SKIP() << "the build has no engine library";
#endif
    }

    void TearDown() override {
        // `MNT_DETACH` unmounts lazily, so teardown goes on even if something still holds the
        // disk. It runs before `SetupTest::TearDown` does its own cleanup.
        if (!disk.empty()) {
            ::umount2(disk.c_str(), MNT_DETACH);
        }
        SetupTest::TearDown();
    }

    // Puts the installation folder on a tmpfs of `size` ("48m") mounted at root/schijf/; the
    // system's reason when it refuses the mount.
    std::string TargetOnSmallDisk(const std::string& size) {
        const std::string at = root + "schijf/";
        fs::create_directories(at);
        // Mounting usually needs privilege. On refusal the `errno` text is returned, and the
        // callers turn it into a skip.
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            return std::strerror(errno);
        }
        // `disk` is set only after a successful mount, so `TearDown` unmounts only a mount that
        // exists.
        disk = at;
        // From here on, installs go to a folder on the small disk.
        target = disk + "doel/";
        fs::create_directories(target);
        return {};
    }

    std::uint64_t FreeOnDisk() const {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(disk.c_str(), &st), 0);
        // Free space for an unprivileged writer: available blocks times fragment size, e.g. 1000 ×
        // 4096 = 4,096,000 bytes.
        return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    }

    // Takes `bytes` of the small disk with one file; its path.
    std::string FillDisk(std::uint64_t bytes) const {
        const std::string filler = disk + "vulling";
        std::ofstream out(filler, std::ios::binary);
        const std::string block(1 << 20, 'v');
        // Writes whole 1 MiB blocks, then the rest. For 2.5 MiB that is 1 MiB, 1 MiB and 0.5 MiB.
        for (std::uint64_t n = 0; n < bytes; n += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(
                                        std::min<std::uint64_t>(block.size(), bytes - n)));
        }
        return filler;
    }

    // The whole run as the forms drive it: choose `folder`, OK.
    bool RunSetup(const std::string& folder, std::deque<bool> answers,
                  InstanceClaim* withClaim = nullptr) {
        // A fresh port per run, so `lines`, `boxes`, `endings` and `progress` hold only this run's
        // output.
        port = RecordingPort();
        // The flow uses these answers in order. The first install test shows the order: Startup
        // shortcut, Desktop shortcut, then start the program now.
        port.answers = std::move(answers);
        // Uses the given claim, or else the fixture's own. The launcher only records the program
        // path and reports it started, so no program ever runs.
        SetupFlow flow(setupDir, port, withClaim != nullptr ? *withClaim : claim, Home(),
                       [this](const std::string& program) {
                           started.push_back(program);
                           return true;
                       });
        // The start check must allow the run; its `label2` text is shown when it does not.
        EXPECT_TRUE(flow.Check().startEnabled) << flow.Check().label2;
        flow.ChooseTarget(folder);
        // `Confirm`'s result is returned. The lock tests show it is false when the folder is held.
        return flow.Confirm();
    }

    void InstallFirstVersion() {
        WriteDistribution(StandardFiles("programma 1"), "1.0");
        // Three no's: no shortcuts and no start, so later tests begin from a plain version 1.0
        // install.
        ASSERT_TRUE(RunSetup(target, {false, false, false}));
        ASSERT_EQ(port.endings.back(),
                  "Druk op \"Sluiten\" om de Setup te sluiten | Alles is goed verlopen");
    }

    // Old-layout tables in the installation: a phone book without ZOEKSTATUS and a call log
    // with Gegevens in place of naam; every seventh record deleted.
    void FillOldTables(int phoneRecords, int logRecords) {
        // Drops the shipped tables so that `CreateTable` writes the old layout in their place.
        for (const char* file :
             {"belverintel.DBF", "belverintel.FPT", "belverinlog.DBF", "belverinlog.FPT"}) {
            fs::remove(target + file);
        }
        CreateTable(target + "belverintel.DBF",
                    {"NUMMER:C:20", "VOORNAAM:C:20", "NAAM:C:150", "AANHANGSEL:C:15", "STRAAT:C:50",
                     "POSTCODE:C:7", "PLAATS:C:50", "EXTRA:C:50", "AFWIJZEN:C:10", "GELUID:C:20",
                     "TIJD:C:10", "CMDLINE:C:100", "KLEUR:C:20", "FONTKLEUR:C:20", "OMSCHR:C:50",
                     "MEMO:M"});
        CreateTable(target + "belverinlog.DBF",
                    {"DATUM:C:10", "TIJD:C:10", "NUMMER:C:20", "GEGEVENS:C:150", "MSN:C:15",
                     "SOORT:C:25", "MEMO:M"});
        const xbase::EngineApi& e = library->Api();
        // `ASSERT` inside the lambda returns only from the lambda, so a failed open skips the rest
        // of that one table.
        auto fill = [&](const std::string& table, int count, bool phoneBook) {
            // `sx_Use` returns non-zero on success; the table is opened exclusively in Fox format.
            ASSERT_NE(e.sx_Use(table.c_str(), nullptr, SX_EXCLUSIVE, SX_FOX), 0)
                << e.sx_LastErrorText();
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(e.sx_AppendEx(), 0);
                const std::string n = std::to_string(i);
                // Windows-1252: e-diaeresis and the euro sign; a full-width name every 10th.
                const std::string naam =
                    i % 10 == 0 ? std::string(150, '\xeb') : "  Jans\xebn \x80" + n + " \x81";
                std::string memo;
                // Every 2000th record from 1 on (1, 2001, 4001, …) gets a 100,000-byte memo, five
                // of them among 10,000 records. Every third other record gets a short two-line
                // memo, and the rest get none.
                if (i % 2000 == 1) {
                    memo = std::string(100000, '\x80');
                } else if (i % 3 == 0) {
                    memo = "memo \xeb " + n + "\r\nregel 2";
                }
                // Numbers are "06" followed by the record index, e.g. "0612" for record 12.
                e.sx_Replace("NUMMER", SX_R_CHAR, ("06" + n).c_str());
                // The same name text goes to NAAM in the phone book and to GEGEVENS in the call
                // log, the column the carry-over renames.
                e.sx_Replace(phoneBook ? "NAAM" : "GEGEVENS", SX_R_CHAR, naam.c_str());
                e.sx_Replace(phoneBook ? "PLAATS" : "MSN", SX_R_CHAR, " Zwolle");
                if (!memo.empty()) {
                    e.sx_Replace("MEMO", SX_R_MEMO, memo.c_str());
                }
                // Records 3, 10, 17, … are deleted: 1429 of 10,000, since 3 + 7 × 1428 = 9999 is
                // the last.
                if (i % 7 == 3) {
                    e.sx_Delete();
                }
            }
            // The changes are committed and the table closed before setup opens the same files.
            e.sx_Commit();
            e.sx_Close();
        };
        fill(target + "belverintel.DBF", phoneRecords, true);
        fill(target + "belverinlog.DBF", logRecords, false);
    }

    // The first lines that hold `part`, for a failure's message.
    bool HasLineWith(const std::string& part) const {
        // True when any recorded line contains `part` anywhere, whereas `Has` needs an exact line.
        return std::any_of(port.lines.begin(), port.lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    bool Failed() const {
        // Only the last ending counts, so a run judged failed is one whose final ending is the
        // abort text.
        return port.endings.back() ==
               "Druk op \"Sluiten\" om de Setup af te breken | Er zijn fouten opgetreden";
    }

    std::vector<std::string> started;
    std::string disk;  // the small disk's mount point, with "/"; empty: none
};

// Exact match of a whole recorded line.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Lines(const std::vector<std::string>& lines) {
    // Joins lines with newlines, so a failed check prints the whole run's output.
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST_F(InstallationTest, FirstInstallationCopiesEverythingAndNoStillMakesTheMenuEntry) {
    WriteDistribution(StandardFiles("programma 1"), "1.0");
    ASSERT_TRUE(RunSetup(target, {false, false, false}));

    Files expected;
    for (const Listed& file : StandardFiles("programma 1")) {
        // Files with code 1 are expected under geluid/ and all others at the top of the folder,
        // with the distribution's own bytes.
        expected[(file.code == 1 ? "geluid/" : "") + file.name] = Read(setupDir + file.name);
    }
    // Comparing the whole tree also proves nothing beyond the expected files was written.
    EXPECT_EQ(Tree(target), expected);
    struct stat program {};
    ASSERT_EQ(stat((target + "belverin").c_str(), &program), 0);
    // Only the permission bits are compared; the program must be executable by all and writable
    // only by its owner.
    EXPECT_EQ(program.st_mode & 07777, 0755u);
    EXPECT_TRUE(Has(port.lines, "Directory \"Geluid\" gemaakt "));
    EXPECT_TRUE(Has(port.lines, "bel.wav gekopieerd"));
    EXPECT_EQ(port.lines.back(), "belverin Gekopieerd");  // the program last
    EXPECT_EQ(port.boxes,
              (std::vector<std::string>{
                  "ask: Shortcut maken in de Startup folder?\rPAS OP: de evt. aanwezige "
                  "snelkoppeling wordt overschreven",
                  "ask: Shortcut toevoegen/maken op de Desktop?",
                  "ask: Alles is goed verlopen\rBelverin meteen opstarten?"}));
    // The menu entry shows the program's icon, installed beside it, under the telephony menu.
    const std::string entry = root + "home/.local/share/applications/belverin/Belverin-1.0.desktop";
    // The menu entry is named after the version given to `WriteDistribution`, here 1.0.
    const std::string text = Read(entry);
    EXPECT_NE(text.find("\nIcon=" + target + "belverin.svg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nCategories=Network;Telephony;\n"), std::string::npos) << text;
    // The entry must also pass the system's desktop-file validator.
    EXPECT_EQ(RunProgram({"/usr/bin/desktop-file-validate", entry}), 0) << text;
    // The first answer was no, so no autostart folder is made.
    EXPECT_FALSE(fs::exists(root + "home/.config/autostart"));
    // The third answer was no, so the launcher was never called.
    EXPECT_TRUE(started.empty());

    // The shipped tables are read by another DBF reader.
    EXPECT_EQ(CheckCarried(setupDir + "belverintel.DBF", target + "belverintel.DBF"), 0);
}

TEST_F(InstallationTest, YesMakesEveryShortcutAndStartsTheProgram) {
    WriteDistribution(StandardFiles("p"), "1.0");
    // The sound folder already exists, so no "gemaakt" line is expected for it.
    fs::create_directories(target + "geluid");
    fs::create_directories(root + "home/Bureaublad");
    fs::create_directories(root + "home/.config");
    // `user-dirs.dirs` moves the desktop to Bureaublad, and the desktop shortcut must follow it
    // there.
    Write(root + "home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n");
    ASSERT_TRUE(RunSetup(target, {true, true, true}));
    EXPECT_FALSE(Has(port.lines, "Directory \"Geluid\" gemaakt "));
    EXPECT_TRUE(fs::exists(root + "home/.config/autostart/Belverin.desktop"));
    EXPECT_TRUE(fs::exists(root + "home/Bureaublad/Belverin-1.0.desktop"));
    // The launcher gets the installed program's full path.
    EXPECT_EQ(started, std::vector<std::string>{target + "belverin"});
    // Starting the program also closes the setup window.
    EXPECT_TRUE(port.closed);
}

TEST_F(InstallationTest, FirstInstallationFailureKeepsTheProgramOutAndSavesTheLog) {
    WriteDistribution(StandardFiles("p"), "1.0");
    // The engine cannot be read: a folder stands in its place.
    fs::remove(setupDir + "libxbase32.so");
    // A folder where the engine library should be makes its copy fail.
    fs::create_directories(setupDir + "libxbase32.so");
    // A user's file already in the target must survive the failed install in backup/.
    Write(target + "leesmij.txt", "van de gebruiker");
    // Only one answer is queued: after the failure, the tests show just one question box.
    ASSERT_TRUE(RunSetup(target, {true}));
    EXPECT_FALSE(fs::exists(target + "belverin"));
    EXPECT_TRUE(Has(port.lines, "FOUT bij kopieren van: libxbase32.so"));
    EXPECT_TRUE(Has(port.lines, "belverin niet gekopieerd wegens eerdere fouten"));
    EXPECT_EQ(port.endings.back(),
              "Druk op \"Sluiten\" om de Setup af te breken | Er zijn fouten opgetreden");
    // The user's file is kept byte-equal in backup/.
    EXPECT_EQ(Read(target + "backup/leesmij.txt"), "van de gebruiker");
    const std::string log = Read(setupDir + "Setup_fouten.txt");
    // The error log beside the setup holds the same error line, ending in a newline.
    EXPECT_NE(log.find("FOUT bij kopieren van: libxbase32.so\n"), std::string::npos) << log;

    // A log that cannot be saved says so.
    fs::remove(setupDir + "Setup_fouten.txt");
    // A non-empty folder named like the log makes saving the log fail.
    fs::create_directories(setupDir + "Setup_fouten.txt/x");
    // A second run into another folder, since `target` already holds the first run's backup.
    ASSERT_TRUE(RunSetup(root + "ander", {true}));
    ASSERT_FALSE(port.boxes.empty());
    // `rfind` with position 0 is a prefix test; the system's reason follows the prefix.
    EXPECT_EQ(
        port.boxes.back().rfind("error: Fout: Setup_fouten.txt kon niet worden opgeslagen: ", 0),
        0u)
        << port.boxes.back();
}

TEST_F(InstallationTest, UpdateCarriesEveryLiveRecordOverAndKeepsEarlierBackups) {
    InstallFirstVersion();
    // 10,000 phone-book and 3,000 call-log records in the old layout; about one in seven is
    // deleted.
    FillOldTables(10000, 3000);
    fs::create_directories(target + "backup");
    Write(target + "backup/eerder.txt", "eerdere backup");
    // Taken before the update, so the backed-up tables can be compared with the old bytes.
    const Files old = Tree(target);

    WriteDistribution(StandardFiles("programma 2"), "2.0");
    // A different program text and version make the update visible in `belverin` itself.
    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    EXPECT_EQ(port.endings.back(),
              "Druk op \"Sluiten\" om de Setup te sluiten | Alles is goed verlopen");
    for (const char* line :
         {"Directory \"backup\" aangemaakt ", "belverin backup gemaakt",
          "belverintel.DBF geinstalleerd", "Logfile bijgewerkt", "Telefoonklapper bijgewerkt"}) {
        EXPECT_TRUE(Has(port.lines, line)) << line;
    }
    EXPECT_TRUE(Has(port.lines, "leesmij.txt backup gemaakt"));
    // bel.wav gets no backup line, unlike the user's leesmij.txt.
    EXPECT_FALSE(Has(port.lines, "bel.wav backup gemaakt"));
    int live = 0;
    // Counts the records `FillOldTables` left undeleted: 10,000 − 1429 = 8571.
    for (int i = 0; i < 10000; ++i) {
        live += i % 7 == 3 ? 0 : 1;
    }
    // The progress bar's maximum is the phone book's live record count, and it ends full.
    EXPECT_EQ(port.progressMax, live);  // the phone book's live records
    EXPECT_EQ(port.progress, port.progressMax);
    // The claim is released once the run ends.
    EXPECT_FALSE(claim.held);

    EXPECT_EQ(Read(target + "belverin"), "programma 2");
    EXPECT_EQ(Read(target + "backup/belverin"), "programma 1");
    // The earlier backup moves to backup.1 to make room for this update's backup.
    EXPECT_EQ(Read(target + "backup.1/eerder.txt"), "eerdere backup");
    for (const char* file : {"belverintel.DBF", "belverintel.FPT", "belverinlog.DBF"}) {
        // The backup holds the old tables byte-equal; the new ones are carried copies.
        EXPECT_EQ(Read(target + "backup/" + file), old.at(file)) << file;
    }
    EXPECT_EQ(CheckCarried(target + "backup/belverintel.DBF", target + "belverintel.DBF"), 0);
    // The call log's GEGEVENS column must come over as NAAM.
    EXPECT_EQ(CheckCarried(target + "backup/belverinlog.DBF", target + "belverinlog.DBF",
                           "NAAM=GEGEVENS"),
              0);
    // The staging folder used to swap in the new files is gone after a successful update.
    EXPECT_FALSE(fs::exists(target + std::string(os::StagedSwap::kStagingName)));
}

TEST_F(InstallationTest, AFailedUpdateLeavesTheInstallationAsItWas) {
    InstallFirstVersion();
    FillOldTables(50, 20);
    WriteDistribution(StandardFiles("programma 2"), "2.0");

    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* line;
    };
    // One case breaks a distribution copy; the other breaks an old table that the carry-over must
    // open.
    const std::vector<Case> cases = {
        {"a copy fails",
         [&] {
             fs::remove(setupDir + "libxbase32.so");
             fs::create_directories(setupDir + "libxbase32.so");
         },
         "FOUT bij installeren: libxbase32.so"},
        {"an old table does not open", [&] { Write(target + "belverinlog.DBF", "geen tabel"); },
         "FOUT: Logfile bijwerken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again each time because the end of each case removes the library, and the first
        // case replaces it with a folder.
        WriteDistribution(StandardFiles("programma 2"), "2.0");
        c.spoil();
        // Taken after the spoiling, so the folder must come back exactly to its spoiled state.
        const Files before = Tree(target);
        ASSERT_TRUE(RunSetup(target, {false}));
        EXPECT_TRUE(Has(port.lines, c.line));
        // Each line that reads as done is taken back after the unchanged line.
        const auto& lines = port.lines;
        // Done lines before "De oude installatie is ongewijzigd" are checked against take-back
        // lines after it.
        const auto unchanged =
            std::find(lines.begin(), lines.end(), "De oude installatie is ongewijzigd");
        ASSERT_NE(unchanged, lines.end());
        int taken = 0;
        for (auto line = lines.begin(); line != unchanged; ++line) {
            for (const std::string done : {" bijgewerkt", " geinstalleerd"}) {
                // A line equal to the bare suffix, or a FOUT line, is not a done line.
                if (line->size() > done.size() && line->ends_with(done) &&
                    line->rfind("FOUT", 0) != 0) {
                    // For "Logfile bijgewerkt" the take-back is "Logfile niet bijgewerkt
                    // (teruggedraaid)", and it must appear after the unchanged line.
                    const std::string back = line->substr(0, line->size() - done.size()) + " niet" +
                                             done + " (teruggedraaid)";
                    EXPECT_NE(std::find(unchanged, lines.end(), back), lines.end()) << back;
                    ++taken;
                }
            }
        }
        EXPECT_TRUE(Has(lines, "Telefoonklapper niet bijgewerkt (teruggedraaid)"));
        // At least two steps were reported done and then taken back in each case.
        EXPECT_GE(taken, 2);
        EXPECT_EQ(port.endings.back(),
                  "Druk op \"Sluiten\" om de Setup af te breken | Er zijn fouten opgetreden");
        EXPECT_EQ(Tree(target), before);
        EXPECT_FALSE(claim.held);
        // Clears the spoiled library, whichever case ran, before the next distribution is written.
        fs::remove_all(setupDir + "libxbase32.so");
    }
}

TEST_F(InstallationTest, AnUpdateWaitsForTheRunningProgram) {
    InstallFirstVersion();
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    const Files before = Tree(target, true);
    // The fixture's claim reports the folder as held by another process.
    claim.heldElsewhere = true;
    EXPECT_FALSE(RunSetup(target, {}));
    EXPECT_EQ(port.boxes,
              std::vector<std::string>{std::string("message: ") + SetupFlow::kLockedText});
    // No lines at all: nothing was copied or backed up before the refusal.
    EXPECT_TRUE(port.lines.empty());
    EXPECT_TRUE(Tree(target, true) == before);
}

// A monitor running from the folder holds its lock whatever its runtime folder: the update waits;
// one running from another folder is none of this update's business.
TEST_F(InstallationTest, AMonitorOfThisFolderInAnotherRuntimeFolderKeepsTheUpdateOut) {
    InstallFirstVersion();
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    const Files before = Tree(target, true);
    fs::create_directories(root + "runtime-elders");
    ProgramFolderClaim folderClaim;
    // Starts the lock probe for a folder with its own `XDG_RUNTIME_DIR`, separate from the
    // setup's.
    auto monitor = [&](const std::string& folder) {
        return std::make_unique<os::testing::ChildPipe>(
            std::vector<std::string>{BELVERIN_LOCK_PROBE, "--folder", folder},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", root + "runtime-elders"}});
    };
    {
        // The probe runs from the installation folder itself.
        auto running = monitor(target);
        // Setup starts only after the probe's line beginning "first ", so the lock is already
        // held.
        ASSERT_EQ(running->ReadLine().value_or("").rfind("first ", 0), 0u);
        // Uses the real folder claim instead of the fixture's recording one.
        EXPECT_FALSE(RunSetup(target, {}, &folderClaim));
        EXPECT_EQ(port.boxes,
                  std::vector<std::string>{std::string("message: ") + SetupFlow::kLockedText});
        EXPECT_TRUE(port.lines.empty());
        EXPECT_TRUE(Tree(target, true) == before);
    }
    fs::create_directories(root + "ander");
    // A probe from another folder; setup must go ahead beside it.
    auto elsewhere = monitor(root + "ander");
    ASSERT_EQ(elsewhere->ReadLine().value_or("").rfind("first ", 0), 0u);
    ASSERT_TRUE(RunSetup(target, {false, false, false}, &folderClaim));
    EXPECT_FALSE(Failed()) << Lines(port.lines);
    EXPECT_EQ(Read(target + "belverin"), "programma 2");
}

// An old table that holds less than it says fails the whole update: the old folder, earlier
// backup included, is as it was, and the log names the table and what is wrong.
TEST_F(InstallationTest, ADamagedOldTableFailsTheUpdateAndLeavesTheFolderByteEqual) {
    InstallFirstVersion();
    FillOldTables(2000, 1000);
    fs::create_directories(target + "backup");
    Write(target + "backup/eerder.txt", "eerdere backup");
    // A copy of the filled installation, restored before each case so that the spoils do not add
    // up.
    const std::string pristine = root + "ongerept/";
    fs::copy(target, pristine, fs::copy_options::recursive);

    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* kept;    // the line the damaged table must not get
        const char* failed;  // its FOUT line
        std::string says;    // in the line that names what is wrong
    };
    const std::vector<Case> cases = {
        {"the phone book's header overwritten",
         [&] {
             // A fixed seed, so the garbage bytes are the same on every run.
             std::mt19937 random(45);
             std::string garbage(32, '\0');
             for (char& c : garbage) {
                 c = static_cast<char>(random());
             }
             // Opened for reading and writing, so the first 32 bytes are overwritten without
             // truncating the file.
             std::fstream f(target + "belverintel.DBF",
                            std::ios::in | std::ios::out | std::ios::binary);
             f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         },
         "Telefoonklapper bijgewerkt", "FOUT: Telefoonklapper bijwerken",
         "De oude belverintel.dbf is beschadigd"},
        {"the call log cut",
         [&] {
             // Keeps three fifths of the call log, so its header counts more records than the file
             // holds.
             fs::resize_file(target + "belverinlog.DBF",
                             fs::file_size(target + "belverinlog.DBF") * 3 / 5);
         },
         "Logfile bijgewerkt", "FOUT: Logfile bijwerken",
         "De oude belverinlog.dbf is beschadigd: het bestand is afgekapt: de kop telt 1000 "
         "records, het bestand bevat er "},
        {"the phone book's memo file cut",
         [&] {
             // Halves the phone book's memo file, cutting records' memos off.
             fs::resize_file(target + "belverintel.FPT",
                             fs::file_size(target + "belverintel.FPT") / 2);
         },
         "Telefoonklapper bijgewerkt", "FOUT: Telefoonklapper bijwerken",
         "De oude belverintel.dbf is beschadigd: belverintel.FPT: het memobestand is afgekapt ("},
        {"the call log's memo file gone", [&] { fs::remove(target + "belverinlog.FPT"); },
         "Logfile bijgewerkt", "FOUT: Logfile bijwerken",
         "De oude belverinlog.dbf is beschadigd: belverinlog.FPT: het memobestand ontbreekt"},
        {"a phone-book record pointing past the memo file's end",
         [&] {
             std::fstream f(target + "belverintel.DBF",
                            std::ios::in | std::ios::out | std::ios::binary);
             char head[12];
             f.read(head, sizeof head);
             // The header length is the little-endian 16-bit value at bytes 8 and 9, e.g. 0x41 and
             // 0x03 give 0x0341 = 833.
             const int headerLength =
                 static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
             // The memo pointer of the first record: the field after OMSCHR, 592 bytes in.
             f.seekp(headerLength + 1 + 592);
             // Ten digits written over the memo pointer name a block far past the end of the memo
             // file.
             f.write("0009999999", 10);
         },
         "Telefoonklapper bijgewerkt", "FOUT: Telefoonklapper bijwerken",
         "De oude belverintel.dbf is beschadigd: belverintel.FPT: het memobestand is afgekapt ("},
    };
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target);
        fs::copy(pristine, target, fs::copy_options::recursive);
        c.spoil();
        const Files before = Tree(target, true);
        // The failure must surface in the lines and the folder, not in `Confirm`'s result.
        ASSERT_TRUE(RunSetup(target, {false}));
        EXPECT_TRUE(Failed());
        EXPECT_FALSE(Has(port.lines, c.kept)) << Lines(port.lines);
        EXPECT_TRUE(Has(port.lines, c.failed)) << Lines(port.lines);
        EXPECT_TRUE(HasLineWith(c.says)) << Lines(port.lines);
        EXPECT_TRUE(Has(port.lines, "De oude installatie is ongewijzigd"));
        // Each spoiled folder must come back byte for byte, including backup/eerder.txt.
        EXPECT_TRUE(Tree(target, true) == before);
        EXPECT_FALSE(fs::exists(target + std::string(os::StagedSwap::kStagingName)));
    }
}

// A table whose backup failed is not carried over, and never called updated; a table the old
// installation lacks has nothing to carry.
TEST_F(InstallationTest, OnlyACarriedTableIsCalledUpdated) {
    InstallFirstVersion();
    FillOldTables(30, 20);
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    fs::remove(target + "belverintel.DBF");
    // A folder under the table's name cannot be copied, so its backup fails.
    fs::create_directories(target + "belverintel.DBF");  // cannot be copied
    const Files before = Tree(target, true);
    ASSERT_TRUE(RunSetup(target, {false}));
    EXPECT_TRUE(Failed());
    EXPECT_TRUE(Has(port.lines, "FOUT bij backup maken: belverintel.DBF"));
    EXPECT_TRUE(Has(port.lines, "FOUT: Telefoonklapper bijwerken")) << Lines(port.lines);
    EXPECT_FALSE(Has(port.lines, "Telefoonklapper bijgewerkt")) << Lines(port.lines);
    // The failed backup leaves the folder as it was.
    EXPECT_TRUE(Tree(target, true) == before);

    // Without the phone book's files there is nothing to carry. The run succeeds, and only the
    // call log is reported updated.
    fs::remove_all(target + "belverintel.DBF");
    fs::remove(target + "belverintel.FPT");
    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    EXPECT_FALSE(Failed()) << Lines(port.lines);
    EXPECT_TRUE(Has(port.lines, "Telefoonklapper: geen oude tabel om over te nemen"));
    EXPECT_FALSE(Has(port.lines, "Telefoonklapper bijgewerkt"));
    EXPECT_TRUE(Has(port.lines, "Logfile bijgewerkt"));
}

// Old tables named in upper case are carried over, and replaced: one copy of each stays,
// under the name the monitor opens.
TEST_F(InstallationTest, OldTablesInUpperCaseAreReplacedNotKeptBeside) {
    InstallFirstVersion();
    FillOldTables(40, 30);
    for (const char* name :
         {"belverintel.DBF", "belverintel.FPT", "belverinlog.DBF", "belverinlog.FPT"}) {
        std::string upper = name;
        // Uppercases the whole name, so belverintel.DBF becomes BELVERINTEL.DBF.
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        fs::rename(target + name, target + upper);
    }
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    EXPECT_FALSE(Failed()) << Lines(port.lines);
    std::vector<std::string> tables;
    for (const auto& entry : fs::directory_iterator(target)) {
        const std::string name = entry.path().filename().string();
        // Collects every name with a table extension in either case, so a leftover upper-case copy
        // would show.
        if (name.find(".DBF") != std::string::npos || name.find(".FPT") != std::string::npos ||
            name.find(".dbf") != std::string::npos || name.find(".fpt") != std::string::npos) {
            tables.push_back(name);
        }
    }
    std::sort(tables.begin(), tables.end());
    // Exactly the four tables remain, under their lower-case base names.
    EXPECT_EQ(tables, (std::vector<std::string>{"belverinlog.DBF", "belverinlog.FPT",
                                                "belverintel.DBF", "belverintel.FPT"}));
    EXPECT_EQ(CheckCarried(target + "backup/belverintel.DBF", target + "belverintel.DBF"), 0);
    EXPECT_EQ(CheckCarried(target + "backup/belverinlog.DBF", target + "belverinlog.DBF",
                           "NAAM=GEGEVENS"),
              0);
}

// On a disk too small for the update, the update fails saying so and takes away what it made,
// so that freeing the space it lacked is enough for the retry.
TEST_F(InstallationTest, ARetryAfterAFullDiskSucceedsOnceTheMissingSpaceIsFree) {
    if (const std::string refused = TargetOnSmallDisk("48m"); !refused.empty()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << refused;
    }
    InstallFirstVersion();
    FillOldTables(6000, 4000);
    WriteDistribution(StandardFiles("programma 2"), "2.0");

    // The room an update takes at its fullest: its backup and the staged files beside the old.
    auto onDisk = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
    };
    const std::string pristine = root + "ongerept/";
    fs::copy(target, pristine, fs::copy_options::recursive);
    // A trial update on the full-size filled folder measures what an update needs.
    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    ASSERT_FALSE(Failed()) << Lines(port.lines);
    std::uint64_t needed = 0;
    // Everything in backup/ plus each distribution file with code 0 in the installed folder.
    for (const auto& entry : fs::directory_iterator(target + "backup")) {
        needed += onDisk(entry.path().string());
    }
    for (const Listed& file : StandardFiles("")) {
        needed += file.code == 0 ? onDisk(target + file.name) : 0;
    }
    // Back to the pre-update folder before the disk is filled.
    fs::remove_all(target);
    fs::copy(pristine, target, fs::copy_options::recursive);
    const Files before = Tree(target, true);

    // Fill the disk so that the update lacks a part of what it needs.
    const std::uint64_t lacking = needed / 3;
    ASSERT_GT(FreeOnDisk(), needed);
    const std::string filler = FillDisk(FreeOnDisk() - (needed - lacking));
    ASSERT_TRUE(RunSetup(target, {false}));
    EXPECT_TRUE(Failed());
    EXPECT_TRUE(HasLineWith("FOUT: de schijf van " + target + " is vol")) << Lines(port.lines);
    EXPECT_TRUE(Tree(target, true) == before);
    EXPECT_FALSE(fs::exists(target + std::string(os::StagedSwap::kStagingName)));

    // Free what was lacking, and a little.
    fs::resize_file(filler, fs::file_size(filler) - lacking - (2u << 20));
    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    EXPECT_FALSE(Failed()) << Lines(port.lines);
    EXPECT_TRUE(Has(port.lines, "Telefoonklapper bijgewerkt"));
    EXPECT_EQ(Read(target + "belverin"), "programma 2");
    // The failed run left no backup of its own, so the retry's backup does not shift anything to
    // backup.1.
    EXPECT_FALSE(fs::exists(target + "backup.1"));
}

// A disk that fills during the backup cuts a copy short: the copy carries on until the disk
// refuses it, and the update says the disk is full, not that the old tables are damaged. The
// carry-over takes no table with a file whose backup is missing.
TEST_F(InstallationTest, ADiskFullDuringTheBackupIsNamedAsAFullDisk) {
    if (const std::string refused = TargetOnSmallDisk("64m"); !refused.empty()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << refused;
    }
    InstallFirstVersion();
    FillOldTables(30, 20);
    // A call log whose memos make up most of what the backup copies.
    const xbase::EngineApi& e = library->Api();
    ASSERT_NE(e.sx_Use((target + "belverinlog.DBF").c_str(), nullptr, SX_EXCLUSIVE, SX_FOX), 0);
    // 160 records with 100,000-byte memos make the memo file over 15 MiB, most of what the backup
    // copies.
    for (int i = 0; i < 160; ++i) {
        ASSERT_EQ(e.sx_AppendEx(), 0);
        e.sx_Replace("NUMMER", SX_R_CHAR, ("07" + std::to_string(i)).c_str());
        e.sx_Replace("MEMO", SX_R_MEMO,
                     std::string(100000, static_cast<char>('a' + i % 26)).c_str());
    }
    e.sx_Commit();
    e.sx_Close();
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    const std::uint64_t memo = fs::file_size(target + "belverinlog.FPT");
    ASSERT_GT(memo, 15u << 20);

    // Room for everything the backup copies before the call log's memo file, and half of that.
    std::uint64_t before = 0;
    // Sums the files the backup copies before the call log's memo file, taken in the order of
    // `StandardFiles`.
    for (const Listed& file : StandardFiles("")) {
        if (file.name == "belverinlog.FPT") {
            break;
        }
        before += fs::file_size(target + file.name);
    }
    // Leaves free room for those files, half the memo file and 256 KiB, so the backup runs out
    // partway through the memo file.
    FillDisk(FreeOnDisk() - before - memo / 2 - (256u << 10));
    const Files kept = Tree(target, true);

    ASSERT_TRUE(RunSetup(target, {false}));
    EXPECT_TRUE(Failed());
    EXPECT_TRUE(Has(port.lines, "FOUT bij backup maken: belverinlog.FPT")) << Lines(port.lines);
    EXPECT_TRUE(HasLineWith("FOUT: de schijf van " + target + " is vol")) << Lines(port.lines);
    EXPECT_FALSE(HasLineWith("beschadigd")) << Lines(port.lines);
    // The carry-over names the table it skips and the file whose backup is missing.
    EXPECT_TRUE(Has(port.lines, "Geen backup van de oude belverinlog.dbf (belverinlog.FPT)"))
        << Lines(port.lines);
    EXPECT_FALSE(Has(port.lines, "Logfile bijgewerkt")) << Lines(port.lines);
    EXPECT_TRUE(Has(port.lines, "De oude installatie is ongewijzigd"));
    EXPECT_TRUE(Tree(target, true) == kept);
}

// A run stopped before its move leaves a backup marked as its own: the next run takes it away
// and puts the earlier backup back before it makes its own.
TEST_F(InstallationTest, AStoppedRunsBackupIsTakenAwayByTheNextRun) {
    InstallFirstVersion();
    fs::create_directories(target + "backup");
    Write(target + "backup/eerder.txt", "eerdere backup");
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    // Flushes buffered output so that the child and the parent do not both write it later.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child ends with status 9 at the first "copy" step, after the backup has been made.
        SetSetupStepHook([](const char* step) {
            if (std::strcmp(step, "copy") == 0) {
                _exit(9);
            }
        });
        RunSetup(target, {false, false, false});
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    // The stopped run's backup carries the marker that names it as the run's own.
    ASSERT_TRUE(fs::exists(target + "backup/" + UpdateBackup::kMarkerName));
    // The earlier backup was already moved aside when the run stopped.
    ASSERT_EQ(Read(target + "backup.1/eerder.txt"), "eerdere backup");

    ASSERT_TRUE(RunSetup(target, {false, false, false}));
    EXPECT_FALSE(Failed()) << Lines(port.lines);
    EXPECT_EQ(Read(target + "backup.1/eerder.txt"), "eerdere backup");
    // The stopped run's backup was taken away, not shifted to backup.2, and backup.1 went back.
    EXPECT_FALSE(fs::exists(target + "backup.2"));
    EXPECT_FALSE(fs::exists(target + "backup/" + UpdateBackup::kMarkerName));
    EXPECT_EQ(Read(target + "backup/belverin"), "programma 1");
}

// The update in a child that ends at one of its steps; after the recovery the folder, backups
// aside, is the old installation or the new one.
TEST_F(InstallationTest, AStopAtAnyStepRecoversToTheOldOrTheNewInstallation) {
    InstallFirstVersion();
    FillOldTables(1200, 600);
    WriteDistribution(StandardFiles("programma 2"), "2.0");
    const Files oldTree = Tree(target);
    const std::string pristine = root + "ongerept/";
    fs::copy(target, pristine, fs::copy_options::recursive);

    // Static locals, so the hook lambdas, which capture nothing, can read them.
    static const char* stopStep = nullptr;
    static int stopCount = 0;
    auto runChild = [&](const char* step, int count) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            stopStep = step;
            stopCount = count;
            SetSetupStepHook([](const char* s) {
                // Each matching step counts down; the child exits at the count-th one, e.g.
                // `Stop{"copy", 3}` ends at the third copy step.
                if (stopStep != nullptr && std::strcmp(s, stopStep) == 0 && --stopCount == 0) {
                    _exit(9);
                }
            });
            os::SetSwapStepHook([](std::string_view s) {
                if (stopStep != nullptr && s == stopStep && --stopCount == 0) {
                    _exit(9);
                }
            });
            RunSetup(target, {false, false, false});
            // Exit 0 only when the run ended with the success ending.
            _exit(port.endings.empty() ||
                          port.endings.back().find("Alles is goed") == std::string::npos
                      ? 1
                      : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto restore = [&] {
        fs::remove_all(target);
        fs::copy(pristine, target, fs::copy_options::recursive);
    };

    // An unstopped run gives the new tree that the late stops must reach.
    ASSERT_EQ(runChild(nullptr, 0), 0);
    const Files newTree = Tree(target);
    ASSERT_NE(newTree, oldTree);

    struct Stop {
        const char* step;
        int count;
        bool expectNew;
    };
    for (const Stop& stop :
         {Stop{"backup", 1, false}, Stop{"copy", 3, false}, Stop{"record", 1, false},
          Stop{"journal", 1, true}, Stop{"rename", 1, true}, Stop{"rename", 4, true}}) {
        SCOPED_TRACE(std::string(stop.step) + " " + std::to_string(stop.count));
        restore();
        ASSERT_EQ(runChild(stop.step, stop.count), 9);
        // The recovery a next run performs finishes or undoes the staged swap in the folder.
        os::FinishStagedSwap(target);
        EXPECT_TRUE(Tree(target) == (stop.expectNew ? newTree : oldTree));
        EXPECT_FALSE(fs::exists(target + std::string(os::StagedSwap::kStagingName)));
    }
}

}  // namespace
}  // namespace setup::testing
