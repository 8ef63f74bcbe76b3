/*
 * Installs the program's files into a target folder, either as a first installation or as an
 * update. A first installation copies the kept and program files, saving any file it would
 * overwrite into a fresh backup folder. It then copies the sounds into a "geluid" folder and
 * installs the program file last, and only when nothing before it failed. An update first copies
 * every installed non-sound file into a backup folder, stages the program entries in a staging
 * folder, and carries the call log and phone book records from that backup into the staged tables.
 * It then commits the staged files in rank order, or discards the staging and undoes the backup,
 * unless a failed commit leaves a journal for the next start to finish.
 */
#include "setup/installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/os/staged_swap.h"
#include "platform/rtl/program_folder.h"
#include "setup/carry_over.h"
#include "setup/file_copy.h"
#include "setup/update_backup.h"
#include "xbase/table_soundness.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// Given only to the program file; every other file gets 0, which makes CopyFileKeepingMode keep
// the source file's own permission bits.
constexpr unsigned kProgramMode = 0755;

// The match is exact and case-sensitive on the installed name, so only an entry installed as
// "belverin" counts as the program.
bool IsProgram(const InstallEntry& entry) {
    return InstalledName(entry.name) == "belverin";
}

unsigned ModeFor(const InstallEntry& entry) {
    return IsProgram(entry) ? kProgramMode : 0;
}

// symlink_status reports a dangling link as present, and any error other than absence yields
// file_type::none, which also counts as present.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Only ASCII A to Z are lowered; bytes above 127 are left as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

// Only the tail of `text` is lowered, so `end` must be given in lower case: "LOG.FPT" ends with
// ".fpt", but nothing ends with ".FPT".
bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

// A first installation copies a file over an existing one only after keeping the old one.
class OverwriteGuard {
  public:
    explicit OverwriteGuard(std::string target) : target_(std::move(target)) {}

    // A path with nothing there needs no saving. The backup folder is made when the first existing
    // file is met, and each saved copy keeps that file's permission bits.
    bool Keep(const std::string& path, const std::string& name, std::string& error) {
        if (!Exists(path)) {
            return true;
        }
        if (!made_) {
            if (!FreshBackupFolder(target_, error)) {
                return false;
            }
            made_ = true;
        }
        return CopyFileKeepingMode(path, target_ + "backup/" + name, 0, error);
    }

  private:
    std::string target_;
    // Set once the folder exists, so later files go into the same folder instead of pushing it
    // aside again through FreshBackupFolder.
    bool made_ = false;
};

// The && means a file that could not be saved is never overwritten. The reason in `error` is
// dropped, and the caller prints only the entry's name.
bool InstallOne(const std::string& from, const std::string& folder, const InstallEntry& entry,
                OverwriteGuard& guard) {
    const std::string name = InstalledName(entry.name);
    const std::string to = folder + name;
    std::string error;
    return guard.Keep(to, name, error) && CopyFileKeepingMode(from, to, ModeFor(entry), error);
}

// Memo files go in before their tables, the program last.
int SwapRank(const std::string& name) {
    // With stable_sort, {"belverin", "x.dbf", "x.fpt", "help.txt"} becomes help.txt (0), x.fpt
    // (1), x.dbf (2), belverin (3); entries of equal rank keep the list's order.
    if (name == "belverin") {
        return 3;
    }
    if (EndsWith(name, ".fpt")) {
        return 1;
    }
    return EndsWith(name, ".dbf") ? 2 : 0;
}

// Only entries coded kCodeProgram count, and the first one whose lowered name equals `table` is
// returned, so `table` must be in lower case.
const InstallEntry* ReplacedTable(const InstallList& list, std::string_view table) {
    for (const InstallEntry& entry : list.entries) {
        if (entry.code == kCodeProgram && Lower(entry.name) == table) {
            return &entry;
        }
    }
    return nullptr;
}

// The first of the table's files (the DBF, its memo file) that has no whole copy in `backup`;
// empty when every one has.
std::string FileWithoutBackup(const std::string& table, const std::string& backup) {
    // A copy counts as whole only when its size equals the original's. An error reading either
    // size also reports that file, so a table is carried only when every one of its files is
    // saved.
    for (const std::string& file : xbase::TableFiles(table)) {
        const std::string name = fs::path(file).filename().string();
        std::error_code ec;
        std::error_code keptEc;
        const auto size = fs::file_size(file, ec);
        const auto kept = fs::file_size(rtl::ResolveCaseInsensitive(backup, name), keptEc);
        if (ec || keptEc || kept != size) {
            return name;
        }
    }
    return {};
}

std::string DiskFullLine(const std::string& target) {
    return "FOUT: de schijf van " + target +
           " is vol. Maak ruimte vrij en start de Setup opnieuw; de oude installatie is bewaard.";
}

}  // namespace

// True only when every copy succeeded and the "geluid" folder exists or was made; each failure is
// printed and the remaining files are still tried.
bool EersteInstallatie(const InstallContext& context, SetupPort& port) {
    bool ok = true;
    OverwriteGuard guard(context.target);
    const InstallEntry* program = nullptr;
    // The first pass takes only program and kept entries. The program is held back so it can go in
    // last.
    for (const InstallEntry& entry : context.list.entries) {
        if (entry.code != kCodeProgram && entry.code != kCodeKeep) {
            continue;
        }
        if (IsProgram(entry)) {
            program = &entry;
            continue;
        }
        if (InstallOne(SourcePath(context.setupDir, entry.name), context.target, entry, guard)) {
            port.Line(entry.name + " Gekopieerd");
        } else {
            port.Line("FOUT bij kopieren van: " + entry.name);
            ok = false;
        }
    }

    // A failure to make this folder fails the installation, and each sound copied into it then
    // fails and is reported as well.
    const std::string geluid = context.target + "geluid";
    if (!Exists(geluid)) {
        if (::mkdir(geluid.c_str(), 0755) != 0) {
            port.Line("FOUT bij maken directory \"Geluid\" ");
            ok = false;
        }
        if (Exists(geluid)) {
            port.Line("Directory \"Geluid\" gemaakt ");
        }
    }
    const std::string sounds = geluid + "/";
    for (const InstallEntry& entry : context.list.entries) {
        if (entry.code != kCodeSound) {
            continue;
        }
        std::string error;
        const std::string to = sounds + InstalledName(entry.name);
        // Sounds bypass the guard, so an existing sound file is overwritten without a saved copy.
        if (CopyFileKeepingMode(SourcePath(context.setupDir, entry.name), to, 0, error)) {
            port.Line(entry.name + " gekopieerd");
        } else {
            port.Line("FOUT bij kopieren van: " + entry.name);
            ok = false;
        }
    }

    // A failure anywhere before leaves the program uncopied, so no new program is started next to
    // files that failed to install.
    if (program != nullptr) {
        if (!ok) {
            port.Line(program->name + " niet gekopieerd wegens eerdere fouten");
        } else if (InstallOne(SourcePath(context.setupDir, program->name), context.target, *program,
                              guard)) {
            port.Line(program->name + " Gekopieerd");
        } else {
            port.Line("FOUT bij kopieren van: " + program->name);
            ok = false;
        }
    }
    return ok;
}

// When the backup folder cannot be made, only backupFailed is set and nothing else is touched;
// otherwise ok reports the whole update.
UpdateResult UpdateInstallation(const InstallContext& context, SetupPort& port) {
    UpdateResult result;
    const std::string& target = context.target;
    UpdateBackup backupFolder(target);
    const std::string backup = backupFolder.Folder();
    std::string error;
    if (!backupFolder.Make(error)) {
        port.Line("FOUT bij maken directory \"backup\" ");
        // kDiskFullText is the text Reason gives for ENOSPC or EDQUOT, so a full disk is
        // recognised by comparing the message.
        if (error == kDiskFullText) {
            port.Line(DiskFullLine(target));
        }
        result.backupFailed = true;
        return result;
    }
    port.Line("Directory \"backup\" aangemaakt ");

    bool ok = true;
    bool diskFull = false;
    // A failed copy says why when the disk was full: that is the user's to mend.
    auto copyFailed = [&](const std::string& line) {
        port.Line(line);
        if (error == kDiskFullText) {
            diskFull = true;
        }
        ok = false;
    };
    // Every non-sound entry, kept files included, is saved when installed; an absent one needs no
    // backup and does not fail the update.
    for (const InstallEntry& entry : context.list.entries) {
        if (entry.code == kCodeSound) {
            continue;
        }
        const std::string name = InstalledName(entry.name);
        const std::string installed = rtl::ResolveCaseInsensitive(target, name);
        if (!Exists(installed)) {
            port.Line(entry.name + " niet aanwezig, geen backup nodig");
        } else if (CopyFileKeepingMode(installed, backup + name, 0, error)) {
            port.Line(entry.name + " backup gemaakt");
        } else {
            copyFailed("FOUT bij backup maken: " + entry.name);
        }
    }
    SetupStep("backup");

    os::StagedSwap swap(target);
    std::vector<std::string> staged;
    // What went into the staging folder and is dropped with it is said to be undone, so that
    // no line above reads as done.
    std::vector<std::string> undone;
    try {
        // Prepare or a staging step may throw. The catch then treats the disk as full when less
        // than 1 MiB is left on the target.
        swap.Prepare();
        for (const InstallEntry& entry : context.list.entries) {
            if (entry.code != kCodeProgram) {
                continue;
            }
            const std::string name = InstalledName(entry.name);
            if (CopyFileKeepingMode(SourcePath(context.setupDir, entry.name), swap.StagedPath(name),
                                    ModeFor(entry), error)) {
                port.Line(entry.name + " geinstalleerd");
                // Only staged names reach Commit. The matching "undone" line is printed only if
                // the update is rolled back.
                staged.push_back(name);
                undone.push_back(entry.name + " niet geinstalleerd (teruggedraaid)");
            } else {
                copyFailed("FOUT bij installeren: " + entry.name);
            }
            SetupStep("copy");
        }
    } catch (const std::exception& e) {
        port.Line(std::string("FOUT bij installeren: ") + e.what());
        diskFull = diskFull || DiskNearlyFull(target);
        ok = false;
    }

    const std::string stagingDir = swap.StagingFolder() + "/";
    // The four texts are printed for a carried table, a failed one, a rollback after a carried
    // one, and an old table that is absent.
    struct Step {
        CarriedTable table;
        const char* good;
        const char* bad;
        const char* notKept;
        const char* nothing;
    };
    std::vector<Step> steps;
    if (const InstallEntry* log = ReplacedTable(context.list, "belverinlog.dbf")) {
        steps.push_back({CallLogTable(log->name), "Logfile bijgewerkt", "FOUT: Logfile bijwerken",
                         "Logfile niet bijgewerkt (teruggedraaid)",
                         "Logfile: geen oude tabel om over te nemen"});
    }
    if (const InstallEntry* tel = ReplacedTable(context.list, "belverintel.dbf")) {
        steps.push_back({PhoneBookTable(tel->name), "Telefoonklapper bijgewerkt",
                         "FOUT: Telefoonklapper bijwerken",
                         "Telefoonklapper niet bijgewerkt (teruggedraaid)",
                         "Telefoonklapper: geen oude tabel om over te nemen"});
    }
    for (const Step& step : steps) {
        // A table the old installation lacks has nothing to carry over; one it has but whose
        // backup failed is not carried.
        if (!Exists(rtl::ResolveCaseInsensitive(target, step.table.tableName))) {
            port.Line(step.nothing);
            continue;
        }
        std::string why;
        bool copied = false;
        // Records are read from the backup copy, not the live table, and go into the staged table.
        // A table is carried only when each of its files has a same-size copy in the backup.
        const std::string unsaved =
            FileWithoutBackup(rtl::ResolveCaseInsensitive(target, step.table.tableName), backup);
        if (unsaved.empty()) {
            try {
                // CarryOver catches its own failures, but this also catches anything thrown
                // through it so that one table cannot stop the other.
                copied = CarryOver(step.table, backup, stagingDir, port, why);
            } catch (const std::exception& e) {
                why = e.what();
            }
        } else {
            why = "Geen backup van de oude " + step.table.messageName + " (" + unsaved + ")";
        }
        if (copied) {
            port.Line(step.good);
            undone.push_back(step.notKept);
        } else {
            port.Line(step.bad);
            if (!why.empty()) {
                port.Line(why);
            }
            diskFull = diskFull || DiskNearlyFull(target);
            ok = false;
        }
    }

    auto rolledBack = [&] {
        swap.Discard();
        backupFolder.Undo();
        port.Line("De oude installatie is ongewijzigd");
        for (const std::string& line : undone) {
            port.Line(line);
        }
        if (diskFull) {
            port.Line(DiskFullLine(target));
        }
    };
    // The backup is kept only when everything so far succeeded. Failing to keep it fails the
    // update before any staged file is swapped in.
    if (ok && !backupFolder.Keep(error)) {
        port.Line("FOUT bij maken backup: " + error);
        ok = false;
    }
    if (ok) {
        std::stable_sort(
            staged.begin(), staged.end(),
            [](const std::string& a, const std::string& b) { return SwapRank(a) < SwapRank(b); });
        try {
            swap.Commit(staged);
        } catch (const std::exception& e) {
            port.Line(std::string("FOUT bij installeren: ") + e.what());
            ok = false;
            // A remaining journal means the swap was partly done and is finished at the next
            // start, so no rollback runs here.
            if (Exists(target + std::string(os::StagedSwap::kJournalName))) {
                port.Line("De update wordt afgemaakt bij de volgende start van Belverin of Setup");
            } else {
                diskFull = diskFull || DiskNearlyFull(target);
                rolledBack();
            }
        }
    } else {
        rolledBack();
    }
    result.ok = ok;
    return result;
}

}  // namespace setup
