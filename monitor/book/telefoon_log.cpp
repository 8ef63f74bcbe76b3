/*
 * Runs the call log table: t1_ reaches the file through the data source and the engine component
 * a1_, which packs, indexes, orders, counts, commits and empties it. FormCreate packs, opens
 * shared and indexes the log, or keeps and only reads a damaged one; sort and filter commands
 * change the view, WisAlles empties it, FormClose saves layout and sort choice, FormDestroy
 * commits and closes. The sort choice lives in monitor::instellingen.logsortering and in belvo.ini
 * under [telefoonlog] sorterenop. The record counter goes to the port after inserts, insert posts,
 * deletes and filter changes.
 */
#include "monitor/book/telefoon_log.h"

#include <ctime>
#include <limits>
#include <utility>

#include "monitor/book/open_failure_text.h"
#include "monitor/settings.h"
#include "platform/db/field.h"

namespace book {

namespace {

constexpr const char* kCounterPrefix = "Aantal records: ";

std::string MessageOf(const std::exception& e) {
    return e.what();
}

}  // namespace

TelefoonLog::TelefoonLog(std::string programDir, rtl::TIniFile& belvo, TelefoonLogPort& port)
    : programDir_(std::move(programDir)), belvo_(belvo), port_(port) {
    t1_.SetName("t1");
    t1_.SetTableType(xbase::ttSXFOX);
    dataSource1_.SetName("DataSource1");
    dataSource1_.SetDataSet(&t1_);
    a1_.SetName("a1");
    a1_.SetDataSource(&dataSource1_);
    xbaseEnv1_.SetName("XbaseEnv1");
    // These handlers capture this, which is why the destructor clears all four.
    t1_.AfterInsert = [this](db::TDataSet&) { t1AfterInsert(); };
    t1_.AfterDelete = [this](db::TDataSet&) { t1AfterDelete(); };
    // The counter counts at AfterInsert, before the new record is stored; it is set again
    // once the post has stored it.
    t1_.BeforePost = [this](db::TDataSet& d) { posting_insert_ = d.State() == db::dsInsert; };
    // exchange resets the flag, so only the post that ends an insert recounts; posting an edit
    // leaves the counter alone.
    t1_.AfterPost = [this](db::TDataSet&) {
        if (std::exchange(posting_insert_, false)) {
            ShowCount();
        }
    };
    // A failure here is shown and construction still completes.
    try {
        xbaseEnv1_.SetDeleted(true);
    } catch (const std::exception& e) {
        Report(e);
    }
}

TelefoonLog::~TelefoonLog() {
    t1_.AfterInsert = nullptr;
    t1_.AfterDelete = nullptr;
    t1_.BeforePost = nullptr;
    t1_.AfterPost = nullptr;
}

int TelefoonLog::SortChoice() {
    return monitor::instellingen.logsortering;
}

void TelefoonLog::Report(const std::exception& e) {
    port_.ShowException(MessageOf(e));
}

// Shows the prefix, the message and two spaces in an error box and returns false, so callers may
// go on after a failed step.
bool TelefoonLog::Guarded(const char* prefix, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        port_.ErrorBox(std::string(prefix) + MessageOf(e) + "  ");
        return false;
    }
}

// Empty on success; on failure the text names the log file and the reason.
std::optional<std::string> TelefoonLog::OpenTable() {
    try {
        t1_.Open();
        return std::nullopt;
    } catch (const std::exception& e) {
        return OpenFailureText(kLogTableName, e);
    }
}

std::vector<std::string> TelefoonLog::IndexFiles() const {
    std::vector<std::string> files;
    for (const LogIndex& index : kLogIndexes) {
        files.push_back(programDir_ + std::string(index.file));
    }
    return files;
}

void TelefoonLog::FormCreate() {
    port_.SplashStep("Log database laden en indexen maken ");
    bool controlsDisabled = false;
    try {
        port_.RestoreWindowLayout();
        if (t1_.Active()) {
            t1_.Close();
        }
        a1_.SysProp(1009, 0);
        a1_.SysProp(1007, 0);
        t1_.SetDatabaseName(programDir_);
        t1_.SetTableName(programDir_ + kLogTableName);
        // Tracks whether the catch below must re-enable the controls.
        t1_.DisableControls();
        controlsDisabled = true;

        // A failing close is reported and start-up goes on.
        Guarded("Wissen: Fout bij sluiten log:", [this] { t1_.Close(); });
        // A damaged log is neither packed nor written: its files are copied first, and it is
        // only read, so that what it still holds stays readable.
        damage_ = KeepDamagedTable(programDir_ + kLogTableName, IndexFiles(), std::time(nullptr));
        std::optional<std::string> openFailure;
        // Only a sound log is opened exclusively and packed; the pack is skipped when that open
        // failed.
        if (!damage_) {
            t1_.SetExclusive(true);
            openFailure = OpenTable();
            if (openFailure) {
                port_.ErrorBox("Wissen: Fout bij openen:" + *openFailure + "  ");
            } else {
                Guarded("Fout bij Pack Table :", [this] { a1_.Pack(); });
            }
        }

        // Reopened shared in every case, read-only when damaged.
        t1_.Close();
        t1_.SetExclusive(false);
        t1_.SetReadonly(damage_.has_value());
        const std::optional<std::string> failure = OpenTable();
        if (damage_) {
            port_.ErrorBox(damage_->Notice("Het logboek", failure) +
                           " Nieuwe oproepen worden bewaard en niet in dit bestand gezet.");
        } else if (failure && failure != openFailure) {
            // A shared open that fails as the exclusive one did has nothing new to tell.
            port_.ShowException(*failure);
        }
        // With no open table there is nothing to index or count, but the controls and the stored
        // grid layout are still restored.
        if (failure) {
            controlsDisabled = false;
            t1_.EnableControls();
            port_.LoadGridLayout(kLogGridName);
            return;
        }
        // A damaged, read-only log gets its index orders but is not reindexed.
        indexmaken();
        if (!damage_) {
            Guarded("Fout bij Reindex log :", [this] { a1_.Reindex(); });
        }
        controlsDisabled = false;
        t1_.EnableControls();

        port_.LoadGridLayout(kLogGridName);
        ShowCount();
        // Returns before the fallback layout load below, which only runs after an exception.
        return;
    } catch (const std::exception& e) {
        if (controlsDisabled) {
            t1_.EnableControls();
        }
        Report(e);
    }
    // Without the stored grid layout the next close would write the design layout over it.
    try {
        port_.LoadGridLayout(kLogGridName);
    } catch (const std::exception& e) {
        Report(e);
    }
}

// Each index's engine order is kept as a small integer, 0 meaning it was not made; failures are
// reported one by one only after every index was tried.
void TelefoonLog::indexmaken() {
    for (std::size_t n = 0; n < kLogIndexes.size(); ++n) {
        const LogIndex& index = kLogIndexes[n];
        const int order = a1_.Index(programDir_ + std::string(index.file), std::string(index.key),
                                    0, index.descending, "");
        orders_[n] = static_cast<std::int8_t>(order);
    }
    for (std::size_t n = 0; n < kLogIndexes.size(); ++n) {
        if (orders_[n] == 0) {
            port_.MessageBox("index \"" + std::string(kLogIndexes[n].file) + "\" niet gemaakt");
        }
    }

    // A stored value outside the 16-bit range becomes 0, e.g. 70000 reads as 0; -1 is kept and
    // stored.
    int stored = belvo_.ReadInteger("telefoonlog", "sorterenop", 0);
    if (stored < std::numeric_limits<std::int16_t>::min() ||
        stored > std::numeric_limits<std::int16_t>::max()) {
        stored = 0;
    }
    monitor::instellingen.logsortering = static_cast<std::int16_t>(stored);
    // A choice outside the menu checks nothing and keeps the order the last index left.
    if (stored < 0 || stored >= kLogIndexCount) {
        port_.CheckSortItem(-1);
        return;
    }
    port_.CheckSortItem(stored);
    if (orders_[static_cast<std::size_t>(stored)] != 0) {
        a1_.SetOrder(orders_[static_cast<std::size_t>(stored)]);
    }
}

// Each step has its own handler, so one failure does not skip the steps after it.
void TelefoonLog::FormClose() {
    try {
        port_.StoreWindowLayout();
    } catch (const std::exception& e) {
        Report(e);
    }
    // Only a pending edit or insert is stored: an empty log stays empty and an untouched
    // record is not rewritten.
    try {
        if (t1_.Active()) {
            a1_.Commit();
        }
    } catch (const std::exception& e) {
        Report(e);
    }
    try {
        port_.SaveGridLayout(kLogGridName);
    } catch (const std::exception& e) {
        Report(e);
    }
    try {
        // An item outside the menu leaves the previous setting, which is still written back.
        const int checked = port_.CheckedSortItem();
        if (checked >= 0 && checked < kLogIndexCount) {
            monitor::instellingen.logsortering = static_cast<std::int16_t>(checked);
        }
        belvo_.WriteInteger("telefoonlog", "sorterenop", monitor::instellingen.logsortering);
    } catch (const std::exception& e) {
        Report(e);
    }
}

// Does nothing when the table is not open.
void TelefoonLog::FormDestroy() {
    if (!t1_.Active()) {
        return;
    }
    // Closing the table would drop a row still in edit state.
    try {
        a1_.Commit();
    } catch (const std::exception& e) {
        Report(e);
    }
    try {
        if (t1_.State() == db::dsEdit || t1_.State() == db::dsInsert) {
            t1_.Cancel();
        }
        t1_.Close();
    } catch (const std::exception& e) {
        Report(e);
    }
}

// An out-of-range n is ignored. The choice is recorded even with the table closed; the order
// changes only when the table is open and that index was made.
void TelefoonLog::Sorteren(int n) {
    if (n < 0 || n >= kLogIndexCount) {
        return;
    }
    port_.CheckSortItem(n);
    monitor::instellingen.logsortering = static_cast<std::int16_t>(n);
    if (t1_.Active() && Order(n) != 0) {
        a1_.SetOrder(Order(n));
    }
}

// The filter matches the current record's value in the item's field, built by LogFilterText; the
// counter is shown again.
void TelefoonLog::FilterOp(int n) {
    if (n < 0 || n >= kLogFilterCount || !t1_.Active()) {
        return;
    }
    const std::string_view field = kLogFilters[static_cast<std::size_t>(n)].field;
    const std::string value = t1_.FieldByName(std::string(field)).AsString();
    t1_.SetFilter(LogFilterText(field, value));
    t1_.SetFiltered(true);
    ShowCount();
}

// Filtering is switched off even on a closed table, but the counter is only refreshed when it is
// open.
void TelefoonLog::FiltersUit() {
    t1_.SetFiltered(false);
    if (t1_.Active()) {
        ShowCount();
    }
}

// Errors from guarded steps are collected in errors instead of shown; an unguarded step that
// throws re-enables the controls and passes the exception on.
void TelefoonLog::WisAlles(std::vector<std::string>& errors) {
    const auto guarded = [&](const char* prefix, const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            errors.push_back(std::string(prefix) + MessageOf(e) + "  ");
            return false;
        }
    };
    t1_.DisableControls();
    try {
        guarded("Fout bij sluiten log:", [this] { t1_.Close(); });
        t1_.SetExclusive(true);
        // The user asked for an empty log: a damaged one, whose files were kept at start, too.
        t1_.SetReadonly(false);
        // The natural order, as the order number 0 selects it.
        t1_.SetIndexName("");
        std::optional<std::string> failure = OpenTable();
        if (failure) {
            errors.push_back("Fout bij openen:" + *failure + "  ");
        } else if (guarded("Fout bij alles wissen :", [this] { a1_.Zap(); })) {
            damage_.reset();
        }

        t1_.Close();
        t1_.SetExclusive(false);
        t1_.SetReadonly(damage_.has_value());
        // This shared open is not guarded, so its failure reaches the caller.
        t1_.Open();
        // The old indexes are closed first, so indexmaken makes them again and stores fresh
        // orders.
        a1_.CloseIndexes();
        indexmaken();
        if (!damage_) {
            guarded("Fout bij Reindex log :", [this] { a1_.Reindex(); });
        }
        t1_.First();
    } catch (...) {
        t1_.EnableControls();
        throw;
    }
    t1_.EnableControls();
}

void TelefoonLog::ShowCount() {
    port_.ShowCounter(kCounterPrefix + std::to_string(a1_.Count()));
}

void TelefoonLog::t1AfterInsert() {
    ShowCount();
}

// With immediate saving on, a delete is committed at once.
void TelefoonLog::t1AfterDelete() {
    ShowCount();
    if (monitor::instellingen.meteenopslaan) {
        a1_.Commit();
    }
}

}  // namespace book
