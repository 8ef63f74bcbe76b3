#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/caller_record.h"

namespace monitor {

// A call-log row that waits for the log, as a file keeps it.
struct KeptRow {
    telefoonrecordtype beller;
    bool meteenopslaan = false;
    // The row may already be the log's last record: it was appended but its flush failed.
    bool maybeLogged = false;
};

// The log's fields of a row, the ones a kept row and a log record are compared by.
bool SameLogFields(const telefoonrecordtype& a, const telefoonrecordtype& b);

class KeptCallsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One file of kept call-log rows, in call order, and beside it the file that says how far
// they were taken into the log. Both are always written whole (a temporary file, flushed,
// then renamed over the old one), so a stop at any moment leaves the old or the new file.
// The rows file keeps its token while rows are added, so the progress file stays valid.
class KeptCallsFile {
  public:
    // Which rows are in the log, and which one was being written when the progress was saved.
    struct Stand {
        std::set<std::size_t> done;
        std::optional<std::size_t> writing;
    };

    explicit KeptCallsFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    bool Exists() const;
    // Every row in the file. Throws KeptCallsError when it cannot be read or is not whole.
    std::vector<KeptRow> Rows();
    // The progress for this rows file; empty when there is none or it belongs to another.
    Stand ReadStand() const;
    // Writes `rows` as the whole file; throws KeptCallsError when that fails.
    void Write(const std::vector<KeptRow>& rows);
    void WriteStand(const Stand& stand);
    // Removes the rows file, then its progress.
    void Remove();

  private:
    std::string StandPath() const { return path_ + ".voortgang"; }

    std::string path_;
    std::string token_;
};

// Where a program folder's kept rows may lie, in the order of preference: the program folder
// (ending in "/"), then the user's state folder ($XDG_STATE_HOME, else ~/.local/state), in a
// file named after the program folder.
std::vector<std::string> KeptCallsPlaces(const std::string& programDir);

}  // namespace monitor
