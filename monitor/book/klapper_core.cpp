/*
 * Runs the phone-book table, its data source and its xbase component, and reports everything
 * through the port. Create opens the table at start: it checks the table for damage, opens and
 * packs it exclusively when sound, reopens it shared (read-only when damaged), builds the index
 * files and restores the saved sort order. Sorting, filtering, wiping and new entries then work on
 * the open table and refresh the count label through SetCount, unless HoldCount holds it. Close
 * writes the sort choice back, and Destroy posts a pending edit before closing the table.
 */
#include "monitor/book/klapper_core.h"

#include <ctime>
#include <exception>
#include <utility>

#include "monitor/book/open_failure_text.h"
#include "monitor/settings.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/rtl/ini_file.h"
#include "xbase/filter_literal.h"
#include "xbase/table.h"
#include "xbase/xbase_component.h"

namespace book {

namespace {

constexpr const char* kTableFile = "belverintel.DBF";
constexpr const char* kCloseError = "Wissen: Fout bij sluiten klapper: ";
constexpr const char* kOpenError = "Wissen: Fout bij openen klapper: ";
constexpr const char* kReindexError = "Fout bij Reindex klapper :";
constexpr const char* kNotOpen = "De klapper is niet geopend.";

// Every byte up to and including the space counts as blank, control characters included. The cast
// keeps bytes above 127 from counting as blank. For example, "  0612\r" becomes "0612".
std::string Trimmed(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The grid's updates held back until the scope ends, on every path.
class ControlsHeld {
  public:
    explicit ControlsHeld(db::TDataSet& data) : data_(data) { data_.DisableControls(); }
    ~ControlsHeld() { data_.EnableControls(); }
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

  private:
    db::TDataSet& data_;
};

// Sets the port busy for the length of a scope and clears it again on every exit, exceptions
// included.
class BusyCursor {
  public:
    explicit BusyCursor(KlapperPort& port) : port_(port) { port_.Busy(true); }
    ~BusyCursor() { port_.Busy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    KlapperPort& port_;
};

}  // namespace

// Wires the insert, delete and post hooks so that the count label follows each change to the
// table.
KlapperCore::KlapperCore(KlapperPort& port, rtl::TIniFile& ini, std::string folder)
    : port_(port), ini_(ini), folder_(std::move(folder)) {
    t2_ = new xbase::TTable(&owner_);
    t2_->SetName("t2");
    dataSource2_ = new db::TDataSource(&owner_);
    dataSource2_->SetName("DataSource2");
    dataSource2_->SetDataSet(t2_);
    a2_ = new xbase::TXbase(&owner_);
    a2_->SetName("a2");
    a2_->SetDataSource(dataSource2_);
    t2_->SetTableType(xbase::ttSXFOX);
    t2_->AfterInsert = [this](db::TDataSet&) { AfterInsert(); };
    t2_->AfterDelete = [this](db::TDataSet&) { AfterDelete(); };
    // The count read while inserting misses the new record; the post brings it in.
    t2_->AfterPost = [this](db::TDataSet&) { SetCount(); };
}

KlapperCore::~KlapperCore() {
    try {
        t2_->Close();
    } catch (...) {
        // A table that cannot close cleanly at the end has nothing left to tell.
    }
}

// Turns a std::exception from the step into an error box made of the prefix, the message and two
// trailing spaces. It returns whether the step succeeded, so a caller can act only on success.
// Other exception types pass through.
template <typename Step>
bool KlapperCore::Guarded(const char* text, Step step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        port_.ErrorBox(std::string(text) + error.what() + "  ");
        return false;
    }
}

// Returns the failure text rather than showing it. Callers can then compare the exclusive and the
// shared open and show one box when both fail alike.
std::optional<std::string> KlapperCore::OpenTable() {
    try {
        t2_->Open();
        return std::nullopt;
    } catch (const std::exception& error) {
        return OpenFailureText(kTableFile, error);
    }
}

bool KlapperCore::RequireOpen() {
    if (t2_->Active()) {
        return true;
    }
    port_.ErrorBox(kNotOpen);
    return false;
}

// While the count is held, SetCount does nothing. Releasing it refreshes the label once, e.g.
// after a batch of inserts.
void KlapperCore::HoldCount(bool on) {
    countHeld_ = on;
    if (!on) {
        SetCount();
    }
}

void KlapperCore::SetCount() {
    if (countHeld_) {
        return;
    }
    countLabel_ = "Aantal records: " + std::to_string(a2_->Count());
    port_.StateChanged();
}

// Returns 0 for an index number outside the list, just as for an index that could not be made.
// Callers treat both as "no order to set".
int KlapperCore::OrderNumber(int n) const {
    return n >= 0 && n < kKlapperIndexes ? orders_[static_cast<std::size_t>(n)] : 0;
}

void KlapperCore::Create() {
    port_.SplashStep("Klapper database laden en indexen maken ");
    if (t2_->Active()) {
        t2_->Close();
    }
    a2_->SysProp(1009, 0);
    a2_->SysProp(1007, 0);
    t2_->SetDatabaseName(folder_);
    // The path is built by plain concatenation, so folder_ must end with a separator.
    t2_->SetTableName(folder_ + kTableFile);
    {
        ControlsHeld held(*t2_);
        Guarded(kCloseError, [&] { t2_->Close(); });
        // A damaged phone book is neither packed nor written: its files are copied first, and it
        // is only read, so that what it still holds stays readable.
        std::vector<std::string> indexFiles;
        for (int n = 0; n < kKlapperIndexes; ++n) {
            indexFiles.push_back(folder_ + KlapperIndexFile(n));
        }
        // The index files are passed along so that a kept copy includes them when they exist.
        damage_ = KeepDamagedTable(folder_ + kTableFile, indexFiles, std::time(nullptr));
        std::optional<std::string> openFailure;
        // Only a table found sound is opened exclusively and packed. A damaged one is never
        // written to.
        if (!damage_) {
            t2_->SetExclusive(true);
            openFailure = OpenTable();
            if (openFailure) {
                port_.ErrorBox(kOpenError + *openFailure + "  ");
            } else {
                Guarded("Fout bij Pack klapper :", [&] { a2_->Pack(); });
            }
        }
        // Whatever happened above, the table is reopened shared, read-only when damaged, for
        // normal use.
        t2_->Close();
        t2_->SetExclusive(false);
        t2_->SetReadonly(damage_.has_value());
        const std::optional<std::string> failure = OpenTable();
        if (damage_) {
            port_.ErrorBox(damage_->Notice("De klapper", failure));
        } else if (failure && failure != openFailure) {
            // A shared open that fails as the exclusive one did has nothing new to tell.
            port_.ErrorBox(kOpenError + *failure + "  ");
        }
        // Runs even when the table did not open. The index orders are then reset and the saved
        // sort choice is still read.
        indexenmaken();
        if (t2_->Active() && !damage_) {
            Guarded(kReindexError, [&] { a2_->Reindex(); });
        }
    }
    // Runs after the grid's updates are enabled again, so the label shows the final count.
    SetCount();
}

// Index returns an order number per index file, with 0 meaning the file was not made. Each zero is
// reported by file name.
void KlapperCore::indexenmaken() {
    orders_.fill(0);
    // A closed table was reported already; thirteen more boxes would tell nothing new.
    if (t2_->Active()) {
        for (int n = 0; n < kKlapperIndexes; ++n) {
            orders_[static_cast<std::size_t>(n)] = static_cast<int8_t>(
                a2_->Index(folder_ + KlapperIndexFile(n),
                           kKlapperIndex[static_cast<std::size_t>(n)].key, 0, false, ""));
        }
        for (int n = 0; n < kKlapperIndexes; ++n) {
            if (orders_[static_cast<std::size_t>(n)] == 0) {
                port_.Message("Index \"" + KlapperIndexFile(n) + "\" niet gemaakt");
            }
        }
    }
    // A stored value outside the list, such as 20, leaves no sort checked and the order unchanged.
    // sortChoice_ keeps 20, so Close writes it back unchanged.
    sortChoice_ = ini_.ReadInteger("klapper", "sorterenop", 0);
    const bool listed = sortChoice_ >= 0 && sortChoice_ < kKlapperIndexes;
    checkedSort_ = listed ? sortChoice_ : -1;
    if (listed && OrderNumber(sortChoice_) != 0) {
        a2_->SetOrder(OrderNumber(sortChoice_));
    }
    port_.StateChanged();
}

void KlapperCore::Sorteren(int n) {
    if (n < 0 || n >= kKlapperIndexes || !RequireOpen()) {
        return;
    }
    // The choice is checked even when its index is missing. The order then stays as it was.
    checkedSort_ = n;
    {
        BusyCursor busy(port_);
        sortChoice_ = n;
        if (OrderNumber(n) != 0) {
            a2_->SetOrder(OrderNumber(n));
        }
    }
    port_.StateChanged();
}

void KlapperCore::FilterOp(int n) {
    if (n < 0 || n >= kKlapperFilters || !RequireOpen()) {
        return;
    }
    // Filters on the current record's value of the chosen field. From an entry in a given town,
    // for example, it shows every entry with that same town.
    const char* field = kKlapperFilter[static_cast<std::size_t>(n)].field;
    const std::string value = Trimmed(t2_->FieldByName(field).AsString());
    // The literal picks its quotes, so a value with a quote in it still filters.
    t2_->SetFilter(xbase::XBaseEquals(field, value) + " ");
    t2_->SetFiltered(true);
    checkedFilter_ = n;
    filtersCaption_ = "Filters (aan)";
    SetCount();
}

void KlapperCore::Geenfilter1Click() {
    checkedFilter_ = -1;
    t2_->SetFiltered(false);
    filtersCaption_ = "Filters (uit)";
    SetCount();
}

// Wipes every entry after confirmation. The table is closed and opened exclusively and writable
// without a named index, and then zapped.
void KlapperCore::Wisregel1Click() {
    if (!port_.AskYesCancel("Alles wissen ?")) {
        return;
    }
    {
        BusyCursor busy(port_);
        ControlsHeld held(*t2_);
        Guarded(kCloseError, [&] { t2_->Close(); });
        t2_->SetExclusive(true);
        // The user asked for an empty phone book: a damaged one, whose files were kept at
        // start, too.
        t2_->SetReadonly(false);
        t2_->SetIndexName("");
        std::optional<std::string> openFailure = OpenTable();
        if (openFailure) {
            port_.ErrorBox(kOpenError + *openFailure + "  ");
        } else if (Guarded("Fout bij wissen :", [&] { a2_->Zap(); })) {
            damage_.reset();
        }
        t2_->Close();
        t2_->SetExclusive(false);
        t2_->SetReadonly(damage_.has_value());
        if (std::optional<std::string> failure = OpenTable(); failure && failure != openFailure) {
            port_.ErrorBox(kOpenError + *failure + "  ");
        }
        // Indexes are closed and rebuilt against the emptied table before the reindex.
        a2_->CloseIndexes();
        indexenmaken();
        if (t2_->Active() && !damage_) {
            Guarded(kReindexError, [&] { a2_->Reindex(); });
        }
        if (t2_->Active()) {
            t2_->First();
        }
    }
    SetCount();
}

// Expects a record in edit or insert state, left by Edit or Append. Overwriting an existing entry
// also resets its rejection, sound, time and command fields to their defaults and empties omschr
// and extra.
void KlapperCore::Store(const KlapperBeller& beller) {
    auto put = [this](const char* field, const std::string& value) {
        t2_->FieldByName(field).SetAsString(value);
    };
    put("nummer", beller.nummer);
    put("voornaam", beller.voornaam);
    put("naam", beller.naam);
    put("aanhangsel", beller.aanhangsel);
    put("straat", beller.straat);
    put("postcode", beller.postcode);
    put("plaats", beller.plaats);
    put("afwijzen", "0000000000");
    put("geluid", "Geen");
    put("tijd", "1111111111");
    put("cmdline", "-");
    put("zoekstatus", beller.zoekstatus);
    put("omschr", "");
    put("extra", "");
    t2_->Post();
    if (monitor::instellingen.meteenopslaan) {
        a2_->Commit();
    }
    SetCount();
}

bool KlapperCore::nieuw(const KlapperBeller& beller, const std::string& source) {
    if (!RequireOpen()) {
        return false;
    }
    // An entry the filter hides would be missed and added a second time.
    Geenfilter1Click();
    // The number is looked up in whatever order is active. On a cancel, a request from the monitor
    // brings the monitor back, and in every case the phone book is hidden.
    if (FindNumber(beller.nummer, kCurrentOrder)) {
        if (!port_.AskYesCancel("Telefoon nummer staat al in de klapper \rOverschrijven?")) {
            if (source == "monitor") {
                port_.ShowMonitor();
            }
            port_.HideKlapper();
            return false;
        }
        t2_->Edit();
    } else {
        t2_->Append();
    }
    Store(beller);
    return true;
}

// Appends without a lookup or a filter reset, so a number already present gets a second entry.
bool KlapperCore::nieuwautosave(const KlapperBeller& beller) {
    if (!RequireOpen()) {
        return false;
    }
    t2_->Append();
    Store(beller);
    return true;
}

bool KlapperCore::FindNumber(std::string_view number, int order) {
    return book::FindNumber(*t2_, *a2_, NumberOrder(), number, order);
}

// Placeholders for a record added through the grid. nieuw and nieuwautosave overwrite them in
// Store.
void KlapperCore::AfterInsert() {
    auto put = [this](const char* field, const char* value) {
        t2_->FieldByName(field).SetAsString(value);
    };
    put("nummer", "?");
    put("naam", "?");
    put("omschr", "?");
    put("afwijzen", "0000000000");
    put("geluid", "");
    put("tijd", "1111111111");
    put("cmdline", "");
    SetCount();
}

void KlapperCore::AfterDelete() {
    if (monitor::instellingen.meteenopslaan) {
        a2_->Commit();
    }
    SetCount();
}

void KlapperCore::Close() {
    // Only a pending edit or insert is stored: an empty table gets no entry from closing.
    if (t2_->Active()) {
        a2_->Commit();
    }
    // A checked sort overrides the stored choice. An out-of-range choice read at start is kept as
    // it was.
    if (checkedSort_ >= 0) {
        sortChoice_ = checkedSort_;
    }
    ini_.WriteInteger("klapper", "sorterenop", sortChoice_);
}

// Posts an edit or insert that is still pending so that it is not lost, then closes. It does
// nothing when the table is already closed.
void KlapperCore::Destroy() {
    if (!t2_->Active()) {
        return;
    }
    if (t2_->State() == db::dsEdit || t2_->State() == db::dsInsert) {
        t2_->Post();
    }
    t2_->Close();
}

}  // namespace book
