/*
 * Queues call rows the log has not taken yet, in call order, holding up to bound_ of them in
 * memory (rows_) and the rest in a KeptCallsFile whose progress records which of its rows are in.
 * Write and Retry hand rows to Pass, which offers them in order through Offer, drops each taken
 * row with Done and refills memory from the file with LoadMore. TakeIn adopts or merges kept files
 * found at places_, and Keep writes every still-waiting row to a file. Each public call returns
 * notices for the user, and flags such as told_ keep a message from being repeated.
 */
#include "monitor/log_backlog.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <tuple>
#include <utility>

namespace monitor {

namespace {

// Whether a file can be made and removed beside `path` (a read-only mount refuses even root).
bool FolderTakesWrites(const std::string& path) {
    // A path without a folder part is checked against the working directory.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// Writes `rows` as a new kept file at the first of `places`, other than `skip`, that holds none
// yet; empty when no place took it, each place's reason then added to `why`.
std::optional<KeptCallsFile> KeepAtFreePlace(const std::vector<std::string>& places,
                                             const std::vector<KeptRow>& rows,
                                             const std::string& skip, std::string& why) {
    for (const std::string& place : places) {
        if (place == skip) {
            continue;
        }
        KeptCallsFile file(place);
        std::string reason;
        // A file left there (unreadable, or not taken in yet) keeps its rows.
        if (file.Exists()) {
            reason = place + " bestaat al";
        } else {
            try {
                file.Write(rows);
                return file;
            } catch (const std::exception& e) {
                reason = e.what();
            }
        }
        // Reasons from several places are joined with "; " into one text for the caller.
        why += (why.empty() ? "" : "; ") + reason;
    }
    return std::nullopt;
}

}  // namespace

std::string LogBacklog::CannotWrite(LogFault fault, const std::string& reason) {
    const std::string start = "Het logboek kan niet worden bijgewerkt";
    // DiskFull and ReadOnly get their own text; Other falls through to the generic message, with
    // the reason in parentheses when there is one.
    switch (fault) {
        case LogFault::DiskFull:
            return start +
                   ": de schijf is vol. De oproepen worden bewaard en in het logboek gezet "
                   "zodra er weer ruimte is.";
        case LogFault::ReadOnly:
            return start +
                   ": de map van het logboek is alleen-lezen. De oproepen worden bewaard en in "
                   "het logboek gezet zodra er weer in geschreven kan worden.";
        case LogFault::Other:
            break;
    }
    return start + (reason.empty() ? std::string() : " (" + reason + ")") +
           ". De oproepen worden bewaard en in het logboek gezet zodra dat weer lukt.";
}

std::string LogBacklog::WritesAgain(std::size_t saved) {
    return "Het logboek wordt weer bijgewerkt: " + std::to_string(saved) +
           (saved == 1 ? " bewaarde oproep is" : " bewaarde oproepen zijn") +
           " alsnog in het logboek gezet.";
}

std::string LogBacklog::Refused(const telefoonrecordtype& beller, const std::string& reason) {
    return "Het logboek weigert de oproep van " + beller.nummer + " (" + beller.datum + " " +
           beller.tijd + ")" + (reason.empty() ? std::string() : ": " + reason) +
           ". De andere oproepen worden gewoon in het logboek gezet; deze wordt bewaard en later "
           "opnieuw geprobeerd.";
}

std::string LogBacklog::Full(std::size_t bound, const std::string& path) {
    return "Er wachten " + std::to_string(bound) +
           " oproepen op het logboek. Verdere oproepen worden bewaard in " + path +
           " en in het logboek gezet zodra de eerdere erin staan.";
}

std::string LogBacklog::TakenIn(std::size_t rows) {
    return std::to_string(rows) +
           (rows == 1 ? " oproep die bij het vorige afsluiten bewaard was, is"
                      : " oproepen die bij het vorige afsluiten bewaard waren, zijn") +
           " nu in het logboek gezet.";
}

std::string LogBacklog::KeptAtEnd(std::size_t rows, const std::string& path) {
    return "Het logboek kon niet worden bijgewerkt: " + std::to_string(rows) +
           (rows == 1 ? " oproep is" : " oproepen zijn") + " bewaard in " + path +
           " en worden bij de volgende start in het logboek gezet.";
}

std::string LogBacklog::LostAtEnd(std::size_t rows, const std::string& reason) {
    return "Het logboek kon niet worden bijgewerkt en " + std::to_string(rows) +
           (rows == 1 ? " oproep kon" : " oproepen konden") + " nergens worden bewaard (" + reason +
           "); ze gaan verloren.";
}

// Counts file rows from loaded_ on that are not yet done. Example: fileRows_ 5, loaded_ 3 and done
// {4} give 1.
std::size_t LogBacklog::Unloaded() const {
    if (!file_) {
        return 0;
    }
    std::size_t n = 0;
    for (std::size_t i = loaded_; i < fileRows_; ++i) {
        n += stand_.done.count(i) == 0 ? 1 : 0;
    }
    return n;
}

LogBacklog::Notices LogBacklog::Write(const telefoonrecordtype& beller, bool meteenopslaan) {
    Notices out;
    KeptRow kept{beller, meteenopslaan, false};
    // A new row may go to memory only when no older file row is still unloaded and memory is not
    // full; otherwise it would reach the log ahead of older calls, so it goes to the file after
    // them.
    if (Unloaded() > 0 || rows_.size() >= bound_) {
        try {
            // Spill also writes the memory rows that have no file index, before this one, so the
            // file keeps call order.
            Spill(kept);
            if (!toldFull_) {
                toldFull_ = true;
                // toldFull_ keeps this notice from being repeated.
                out.push_back(Full(bound_, file_->Path()));
            }
            Pass(out);
            return out;
        } catch (const std::exception& e) {
            // Nowhere to put it but memory: it is kept there rather than dropped.
            if (!toldNoSpill_) {
                toldNoSpill_ = true;
                out.push_back("Er wachten " + std::to_string(rows_.size()) +
                              " oproepen op het logboek en ze kunnen niet in een bestand worden "
                              "bewaard (" +
                              e.what() + "). Ze blijven bewaard zolang Belverin draait.");
            }
        }
    }
    // The row enters memory with no file index; the pass below may take it in at once.
    rows_.push_back(Row{kept, std::nullopt});
    Pass(out);
    return out;
}

LogBacklog::Notices LogBacklog::Retry() {
    Notices out;
    // With nothing waiting, no pass is made and no notice changes.
    if (Waiting() > 0) {
        Pass(out);
    }
    return out;
}

LogBacklog::Notices LogBacklog::TakeIn() {
    Notices out;
    struct Found {
        KeptCallsFile file;
        std::vector<KeptRow> rows;  // not yet in the log
        KeptCallsFile::Stand stand;
        std::size_t total = 0;
    };
    std::vector<Found> found;
    for (const std::string& place : places_) {
        KeptCallsFile file(place);
        if (!file.Exists()) {
            continue;
        }
        try {
            std::vector<KeptRow> rows = file.Rows();
            // total is the file's full row count, including done rows, because rows are addressed
            // by their index in the file.
            Found f{file, {}, file.ReadStand(), rows.size()};
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The row the progress says was being appended joins the rows whose flush failed
                // as a candidate for the log's last record.
                if (f.stand.writing == i) {
                    rows[i].maybeLogged = true;
                }
            }
            f.rows = std::move(rows);
            found.push_back(std::move(f));
        } catch (const std::exception& e) {
            out.push_back("De bewaarde oproepen in " + place + " kunnen niet worden gelezen (" +
                          e.what() + "); het bestand blijft staan.");
        }
    }
    if (found.empty()) {
        return out;
    }
    // A row whose flush failed, or that was being written when the program stopped, may be
    // the log's last record: then it is in, and is not written again.
    std::optional<telefoonrecordtype> last;
    try {
        // A last record that cannot be read leaves last empty, so no row counts as already in.
        last = log_.LastRecord();
    } catch (...) {
    }
    for (Found& f : found) {
        for (std::size_t i = 0; i < f.rows.size(); ++i) {
            // At most one row is matched, since last is cleared after the first match, and a row
            // already done is never matched.
            if (f.rows[i].maybeLogged && f.stand.done.count(i) == 0 && last &&
                SameLogFields(*last, f.rows[i].beller)) {
                f.stand.done.insert(i);
                last.reset();
            }
            // Cleared for every row so no later pass treats it as already appended.
            f.rows[i].maybeLogged = false;
        }
    }
    if (found.size() == 1) {
        // One file is used in place with its progress; the writing mark is dropped because it was
        // settled above.
        file_ = found[0].file;
        fileRows_ = found[0].total;
        stand_ = found[0].stand;
        stand_.writing.reset();
    } else {
        // Rows kept in two places become one file, in call order, when every one of them can
        // be removed afterwards: a file left behind would be taken in a second time.
        bool removable = true;
        for (const Found& f : found) {
            removable = removable && FolderTakesWrites(f.file.Path());
        }
        // A row in more than one file (a stop between writing the merged file and removing
        // the others) is one call.
        std::vector<KeptRow> all;
        std::size_t firstOfFile = 0;
        for (const Found& f : found) {
            const std::size_t earlier = all.size();
            // matched lets each row of an earlier file stand for only one duplicate, and rows are
            // compared only with earlier files, so two equal calls in one file both stay.
            std::vector<bool> matched(earlier, false);
            for (std::size_t i = 0; i < f.rows.size(); ++i) {
                if (f.stand.done.count(i) != 0) {
                    continue;
                }
                bool twice = false;
                for (std::size_t j = 0; j < firstOfFile && !twice; ++j) {
                    if (!matched[j] && SameLogFields(all[j].beller, f.rows[i].beller)) {
                        matched[j] = twice = true;
                    }
                }
                if (!twice) {
                    all.push_back(f.rows[i]);
                }
            }
            firstOfFile = all.size();
        }
        // Sorts by date, then time, as strings; rows with equal stamps keep the order of the
        // places and of their files.
        std::stable_sort(all.begin(), all.end(), [](const KeptRow& a, const KeptRow& b) {
            return std::tie(a.beller.datum, a.beller.tijd) <
                   std::tie(b.beller.datum, b.beller.tijd);
        });
        bool merged = false;
        for (const std::string& place : places_) {
            if (!removable) {
                break;
            }
            // The merged file replaces the one at its place whole, before the others go; its
            // new token leaves that place's old progress unread.
            KeptCallsFile target(place);
            try {
                // A place that refuses the write is passed over for the next one.
                target.Write(all);
            } catch (const std::exception&) {
                continue;
            }
            ::unlink((place + ".voortgang").c_str());
            for (Found& f : found) {
                if (f.file.Path() != place) {
                    // The other files go only after the merged file is written, so a stop in
                    // between leaves duplicates that the matching above folds into one.
                    f.file.Remove();
                }
            }
            file_ = target;
            fileRows_ = all.size();
            // The merged file holds only rows not yet in the log, so it starts with no progress.
            stand_ = {};
            merged = true;
            break;
        }
        if (!merged) {
            // When no merged file could be written, the first found file is used and the others
            // stay on disk.
            file_ = found[0].file;
            fileRows_ = found[0].total;
            stand_ = found[0].stand;
        }
    }
    // All file rows are loaded afresh; standDirty_ makes the first Offer save the progress,
    // including a row matched with the last record above.
    loaded_ = 0;
    standDirty_ = true;
    const std::size_t before = Waiting();
    LoadMore();
    // Rows from an earlier run count as waited, so Done adds them to saved_.
    for (Row& row : rows_) {
        row.waited = true;
    }
    // When nothing waits after loading, every kept row was already in and the file is removed.
    if (Waiting() == 0 && file_) {
        file_->Remove();
        file_.reset();
    }
    Pass(out);
    // taken is the fall in Waiting() over the load and pass, never below zero; saved_ is reset so
    // WritesAgain does not report the same rows again.
    const std::size_t taken = before - std::min(before, Waiting());
    if (taken > 0) {
        out.insert(out.begin(), TakenIn(taken));
        saved_ = 0;
    }
    return out;
}

LogBacklog::Notices LogBacklog::Keep() {
    Notices out;
    if (Waiting() == 0) {
        return out;
    }
    Notices ignored;
    // One last pass; its notices are dropped, since only the end notices are returned.
    Pass(ignored);
    const std::size_t waiting = Waiting();
    if (waiting == 0) {
        return out;
    }
    std::string why;
    try {
        Spill(std::nullopt);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (why.empty()) {
        // The last appended row that has a file index is the one whose flush failed; the progress
        // names it so the next start can compare it with the log's last record.
        std::optional<std::size_t> writing;
        for (const Row& row : rows_) {
            if (row.appended && row.fileIndex) {
                writing = row.fileIndex;
            }
        }
        try {
            SaveStand(writing);
        } catch (...) {
            // The rows are kept; without the progress the row being written may go in twice.
        }
        out.push_back(KeptAtEnd(waiting, file_->Path()));
    } else {
        // The kept file in use takes no more rows (its folder full or read-only by now): the
        // rows not in it go to another place, and the next start takes both in.
        std::vector<KeptRow> rest;
        for (const Row& row : rows_) {
            if (!row.fileIndex) {
                KeptRow kept = row.kept;
                // An appended row is stored as maybeLogged, so the next start checks it against
                // the log's last record.
                kept.maybeLogged = row.appended;
                rest.push_back(kept);
            }
        }
        // inFile counts the waiting rows that already lie in the current file.
        const std::size_t inFile = waiting - rest.size();
        std::string elsewhere;
        if (file_ && !rest.empty()) {
            if (const auto other = KeepAtFreePlace(places_, rest, file_->Path(), why)) {
                elsewhere = other->Path();
            }
        }
        if (!elsewhere.empty()) {
            out.push_back(KeptAtEnd(waiting, file_->Path() + " en " + elsewhere));
        } else if (file_ && inFile > 0) {
            out.push_back(KeptAtEnd(inFile, file_->Path()));
            if (!rest.empty()) {
                out.push_back(LostAtEnd(rest.size(), why));
            }
        } else {
            out.push_back(LostAtEnd(waiting, why));
            // Nothing was kept, so the rows stay in memory and the state is not cleared.
            return out;
        }
    }
    // Every waiting row now lies in a file, so memory and the file state are cleared.
    rows_.clear();
    file_.reset();
    fileRows_ = 0;
    loaded_ = 0;
    stand_ = {};
    return out;
}

void LogBacklog::SaveStand(std::optional<std::size_t> writing) {
    if (!file_) {
        return;
    }
    // Progress is the done set of stand_ plus the row being written; stand_ itself keeps no
    // writing mark.
    KeptCallsFile::Stand stand = stand_;
    stand.writing = writing;
    file_->WriteStand(stand);
    standDirty_ = false;
}

void LogBacklog::Spill(const std::optional<KeptRow>& extra) {
    std::vector<KeptRow> all;
    if (file_) {
        // The file is read back first: a row count other than fileRows_ means it changed outside
        // this object, and writing over it would lose rows.
        all = file_->Rows();
        if (all.size() != fileRows_) {
            throw KeptCallsError("het bestand " + file_->Path() + " is onverwacht veranderd");
        }
    }
    // Taken before fileRows_ grows below, since that would make the new rows look unloaded.
    const bool allLoaded = Unloaded() == 0;
    std::vector<Row*> adding;
    for (Row& row : rows_) {
        if (!row.fileIndex) {
            KeptRow kept = row.kept;
            kept.maybeLogged = row.appended;
            all.push_back(kept);
            adding.push_back(&row);
        }
    }
    if (extra) {
        all.push_back(*extra);
    }
    // With no new rows for an existing file nothing is written.
    if (all.size() == fileRows_ && file_) {
        return;
    }
    if (file_) {
        file_->Write(all);
    } else {
        std::string reasons;
        file_ = KeepAtFreePlace(places_, all, std::string(), reasons);
        if (!file_) {
            throw KeptCallsError(reasons.empty() ? "geen plaats om oproepen te bewaren" : reasons);
        }
        // A new file starts with no rows done.
        stand_ = {};
    }
    // New rows take indexes after the existing ones. Example: fileRows_ 4 and two memory rows get
    // indexes 4 and 5, and fileRows_ becomes 6.
    std::size_t index = fileRows_;
    for (Row* row : adding) {
        row->fileIndex = index++;
    }
    fileRows_ = all.size();
    // When every file row was loaded, the memory rows just written count as loaded but extra does
    // not, so LoadMore brings it in later, in file order.
    if (allLoaded) {
        loaded_ = extra ? fileRows_ - 1 : fileRows_;
    }
}

bool LogBacklog::LoadMore() {
    // Nothing to load without a file, when every file row is loaded, or when memory is full.
    if (!file_ || loaded_ >= fileRows_ || rows_.size() >= bound_) {
        return false;
    }
    std::vector<KeptRow> all;
    try {
        // An unreadable file just stops the loading; its rows stay in the file.
        all = file_->Rows();
    } catch (...) {
        return false;
    }
    const std::size_t before = rows_.size();
    while (loaded_ < fileRows_ && loaded_ < all.size() && rows_.size() < bound_) {
        // Rows the progress marks done are passed over but still advance loaded_.
        if (stand_.done.count(loaded_) == 0) {
            Row row{all[loaded_], std::nullopt};
            row.kept.maybeLogged = false;
            row.fileIndex = loaded_;
            row.waited = true;
            rows_.push_back(std::move(row));
        }
        ++loaded_;
    }
    return rows_.size() > before;
}

void LogBacklog::Offer(Row& row) {
    // An appended row is not appended again: only the flush is retried.
    if (row.appended) {
        log_.Flush();
        return;
    }
    // The progress beside the kept file says which row may be going in now, so a stop right
    // after the append does not write it twice at the next start.
    try {
        if (row.fileIndex) {
            SaveStand(row.fileIndex);
        } else if (standDirty_) {
            SaveStand(std::nullopt);
        }
    } catch (...) {
        // Better written twice than not at all.
    }
    // Whatever Append or Flush throws is sorted by Pass into a failing log or a refused row.
    log_.Append(row.kept.beller, row.kept.meteenopslaan);
}

void LogBacklog::Done(std::size_t at) {
    // Copied before the erase, which would otherwise leave the reference dangling.
    const Row row = rows_[at];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    // Only rows that waited through a failure count toward the WritesAgain notice.
    if (row.waited) {
        ++saved_;
    }
    if (row.fileIndex && file_) {
        stand_.done.insert(*row.fileIndex);
        standDirty_ = true;
        // When every file row is done, the file and its progress are removed and the file state
        // starts over.
        if (stand_.done.size() >= fileRows_) {
            file_->Remove();
            file_.reset();
            fileRows_ = 0;
            loaded_ = 0;
            stand_ = {};
            standDirty_ = false;
        }
    }
}

void LogBacklog::Pass(Notices& out) {
    struct Failed {
        std::size_t at;
        std::string reason;
    };
    std::vector<Failed> failed;  // since the last row the log took
    std::optional<LogFault> stop;
    std::string reason;
    std::size_t i = 0;
    for (;;) {
        if (i >= rows_.size()) {
            // At the end of memory, more file rows are loaded and the pass goes on, but not while
            // a failure is still undecided.
            if (failed.empty() && LoadMore()) {
                continue;
            }
            break;
        }
        Row& row = rows_[i];
        LogFault fault = LogFault::Other;
        std::string why;
        try {
            // On success, the rows that failed before this one were refused on their own, since
            // the log did take a later row; each gets one notice.
            Offer(row);
            for (const Failed& f : failed) {
                Row& own = rows_[f.at];
                if (!own.refused) {
                    own.refused = true;
                    out.push_back(Refused(own.kept.beller, f.reason));
                }
            }
            failed.clear();
            // Done erases the row, so i stays and now names the next row.
            Done(i);
            continue;
        } catch (const LogUnflushed& e) {
            // The row is in the log but not flushed, so the next Offer only flushes it; the pass
            // stops, since the log itself is failing.
            row.appended = true;
            fault = e.Fault();
            why = e.what();
            stop = fault == LogFault::Other ? LogFault::Other : fault;
        } catch (const LogRefused& e) {
            // A refusal with DiskFull or ReadOnly stops the pass below; with Other it may concern
            // this row alone.
            fault = e.Fault();
            why = e.what();
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        if (stop || fault != LogFault::Other) {
            stop = fault;
            reason = why;
            break;
        }
        if (row.refused) {
            ++i;  // known to be refused on its own; the others go on
            continue;
        }
        failed.push_back({i, why});
        reason = why;
        // failed holds only failures since the last success, so two entries mean two consecutive
        // new rows failed.
        if (failed.size() >= 2) {
            stop = LogFault::Other;  // the log takes no row at all
            break;
        }
        ++i;
    }
    // With no later row to tell whether the log or the row is at fault, the log is.
    if (!stop && !failed.empty()) {
        stop = LogFault::Other;
    }
    if (stop) {
        // Every waiting row is marked so that a later success counts it in saved_.
        for (Row& row : rows_) {
            row.waited = true;
        }
        // A notice is given only when the fault differs from the one last told.
        if (told_ != stop) {
            told_ = stop;
            out.push_back(CannotWrite(*stop, reason));
        }
        return;
    }
    // The first pass without a fault after one was told reports the recovery, with the number of
    // rows that waited.
    if (told_) {
        told_.reset();
        if (saved_ > 0) {
            out.push_back(WritesAgain(std::exchange(saved_, 0)));
        }
    }
}

}  // namespace monitor
