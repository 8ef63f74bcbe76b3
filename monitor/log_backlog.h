#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "monitor/call_road_ports.h"
#include "monitor/kept_calls.h"

namespace monitor {

// The call log's rows that it could not take yet, kept in call order and written, each once,
// as soon as it takes writes again: before the next call's row and whenever Retry is asked.
// A row the log refuses on its own while it takes the next ones is set aside and tried
// again later, so it holds none of the others back. Rows past the bound wait in the kept
// file rather than in memory; at the end whatever still waits goes there too, and the next
// start takes it into the log. Says once why the log cannot be written and once when it can
// again; what to say is returned, for the caller to show. Main thread only; nothing here
// waits.
class LogBacklog {
  public:
    using Notices = std::vector<std::string>;

    static constexpr std::size_t kBound = 1000;

    explicit LogBacklog(RoadCallLog& log) : log_(log) {}

    // Where rows are kept, in the order of preference: the first that takes a write is used.
    void SetKeptFiles(std::vector<std::string> paths) { places_ = std::move(paths); }
    void SetBound(std::size_t bound) { bound_ = bound == 0 ? 1 : bound; }

    // Writes the rows still waiting, then this call's; what cannot be written waits.
    Notices Write(const telefoonrecordtype& beller, bool meteenopslaan);
    // Writes the rows still waiting.
    Notices Retry();
    // At start: takes the rows an earlier run kept into the log, in call order.
    Notices TakeIn();
    // At the end: tries the waiting rows once more and keeps the rest in the kept file.
    Notices Keep();

    // Rows not in the log yet, in memory and in the kept file.
    std::size_t Waiting() const { return rows_.size() + Unloaded(); }
    // The kept file in use, empty when none.
    std::string KeptPath() const { return file_ ? file_->Path() : std::string(); }

    // The notices, in Dutch.
    static std::string CannotWrite(LogFault fault, const std::string& reason);
    static std::string WritesAgain(std::size_t saved);
    static std::string Refused(const telefoonrecordtype& beller, const std::string& reason);
    static std::string Full(std::size_t bound, const std::string& path);
    static std::string TakenIn(std::size_t rows);
    static std::string KeptAtEnd(std::size_t rows, const std::string& path);
    static std::string LostAtEnd(std::size_t rows, const std::string& reason);

  private:
    struct Row {
        KeptRow kept;
        std::optional<std::size_t> fileIndex;  // its place in the kept file
        bool appended = false;                 // in the table, its flush failed
        bool refused = false;                  // refused on its own while others went in
        bool waited = false;                   // it waited for the log
    };

    void Pass(Notices& out);
    void Offer(Row& row);
    void Done(std::size_t at);
    bool LoadMore();
    std::size_t Unloaded() const;
    // Puts the rows that live only in memory, and `extra`, at the end of the kept file.
    void Spill(const std::optional<KeptRow>& extra);
    void SaveStand(std::optional<std::size_t> writing);

    RoadCallLog& log_;
    std::vector<std::string> places_;
    std::size_t bound_ = kBound;
    std::deque<Row> rows_;
    std::optional<KeptCallsFile> file_;
    std::size_t fileRows_ = 0;  // rows in the kept file
    std::size_t loaded_ = 0;    // the file's rows before this index are in rows_ or done
    KeptCallsFile::Stand stand_;
    bool standDirty_ = false;
    bool toldFull_ = false;
    bool toldNoSpill_ = false;
    std::optional<LogFault> told_;  // the fault last told while rows wait
    std::size_t saved_ = 0;         // kept rows written since the fault was told
};

}  // namespace monitor
