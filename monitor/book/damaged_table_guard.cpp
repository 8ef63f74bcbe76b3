/*
 * Before start-up packs a table, checks whether it is damaged and, if so, keeps a byte-equal copy
 * of its files in a new folder beside it. KeepDamagedTable first looks for an earlier copy folder
 * whose data files match the current ones byte for byte and names that one again. Otherwise it
 * makes a fresh timestamped folder and copies every file into it, removing the folder again if any
 * copy is incomplete. The result's Notice turns the damage, the copy folder or the copy error into
 * the Dutch text shown to the user.
 */
#include "monitor/book/damaged_table_guard.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "xbase/whole_file_copy.h"

namespace book {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyPrefix = "beschadigd-";

// Local time as year, month and day, a dash, then hours, minutes and seconds. This keeps folder
// names sortable and free of separators.
std::string Stamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Sizes are compared first, so files of different length are rejected without reading them. If
// either size cannot be read, the answer is false.
bool SameBytes(const std::string& a, const std::string& b) {
    std::error_code ec;
    std::error_code ecB;
    if (fs::file_size(a, ec) != fs::file_size(b, ecB) || ec || ecB) {
        return false;
    }
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    std::string ba(1 << 16, '\0');
    std::string bb(1 << 16, '\0');
    // Reads both files in 64 KiB chunks. A file that cannot be opened skips the loop and fails the
    // final eof test.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() ||
            ba.compare(0, static_cast<std::size_t>(fa.gcount()), bb, 0,
                       static_cast<std::size_t>(fb.gcount())) != 0) {
            return false;
        }
    }
    // Equal only when both streams ran out together. A read that stopped for another reason counts
    // as different.
    return fa.eof() && fb.eof();
}

// An earlier copy folder of this table that holds `files` byte for byte.
std::optional<std::string> EarlierCopy(const std::string& folder, const std::string& start,
                                       const std::vector<std::string>& files) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The prefix ends in a dash, so the copies of "belverintel2" never match those of
        // "belverintel". Plain files with the prefix are skipped.
        if (name.rfind(start, 0) != 0 || !entry.is_directory(ec)) {
            continue;
        }
        bool same = true;
        for (const std::string& file : files) {
            same = same && SameBytes(file, (entry.path() / fs::path(file).filename()).string());
        }
        if (same) {
            return entry.path().string() + "/";
        }
    }
    return std::nullopt;
}

}  // namespace

std::string KeptDamagedTable::Notice(const std::string& table,
                                     const std::optional<std::string>& openFailure) const {
    std::string text =
        table + " " + dbfName + " is beschadigd: " + damage.Text(dbfName) +
        ". Het bestand wordt niet opgeschoond of herschreven" +
        (openFailure ? "; het is ook niet te lezen (" + *openFailure + ")." : ", alleen gelezen.");
    if (!copyFolder.empty()) {
        text += " Een kopie van de bestanden zoals ze waren staat in " + copyFolder + ".";
    } else {
        text += " Er kon geen kopie van de bestanden worden gemaakt (" + copyError + ").";
    }
    return text;
}

std::optional<KeptDamagedTable> KeepDamagedTable(const std::string& dbfPath,
                                                 const std::vector<std::string>& extraFiles,
                                                 std::time_t now) {
    const xbase::TableSoundness soundness = xbase::CheckTableSoundness(dbfPath);
    if (!soundness.damage) {
        return std::nullopt;
    }
    KeptDamagedTable kept;
    kept.damage = *soundness.damage;
    std::vector<std::string> files = xbase::TableFiles(dbfPath);
    // The name comes from the first file TableFiles reports, with the given path as the fallback.
    // The stem of this name is what the copy folders are named after.
    kept.dbfName = files.empty() ? fs::path(dbfPath).filename().string()
                                 : fs::path(files.front()).filename().string();
    const fs::path folder = fs::path(dbfPath).parent_path();
    const std::string start = kCopyPrefix + fs::path(kept.dbfName).stem().string() + "-";
    // The index files are made anew at every start: the data's files alone tell the same copy.
    if (std::optional<std::string> earlier = EarlierCopy(folder.string(), start, files)) {
        kept.copyFolder = *earlier;
        return kept;
    }
    // Only extras that exist as regular files are copied. They are added after the earlier-copy
    // check, so they never decide whether a copy already exists.
    for (const std::string& extra : extraFiles) {
        std::error_code ec;
        if (fs::is_regular_file(extra, ec)) {
            files.push_back(extra);
        }
    }
    // A new folder for every copy: making it fails when it is there, so nothing is replaced.
    std::string made;
    // The first try has no suffix. If a folder from the same second is already there, "-2", "-3"
    // and so on are tried.
    for (int n = 1;; ++n) {
        const std::string name = start + Stamp(now) + (n == 1 ? "" : "-" + std::to_string(n));
        const std::string candidate = (folder / name).string();
        if (::mkdir(candidate.c_str(), 0755) == 0) {
            made = candidate + "/";
            break;
        }
        // Any failure other than an existing folder stops the loop. copyFolder then stays empty,
        // so Notice reports copyError instead.
        if (errno != EEXIST) {
            kept.copyError = std::strerror(errno);
            return kept;
        }
    }
    for (const std::string& file : files) {
        const xbase::CopyResult copied =
            xbase::CopyWholeFile(file, made + fs::path(file).filename().string());
        if (!copied.Whole()) {
            // Names the file that failed as well as the reason, e.g. "belverintel.DBF: <reason>".
            kept.copyError = fs::path(file).filename().string() + ": " + copied.reason;
            std::error_code ec;
            fs::remove_all(made, ec);  // a copy with a file missing is no copy
            return kept;
        }
    }
    kept.copyFolder = made;
    return kept;
}

}  // namespace book
