/*
 * Adapts the program's concrete parts (the phone-log tables, the CAPI line, the wave list, the
 * speaking character, the tray icon, Qt's event loop) to the ports that CallRoad drives, and owns
 * the road built on them. CallRoadHost::Adapters builds every adapter, then the road over
 * references to them, then the retry timer that ticks the road. The constructor hooks the line's
 * events to the road and takes in the kept log rows; the destructor unhooks them before the
 * adapters go. The LogAdapter turns engine and system errors into LogRefused with a LogFault, so
 * the road can tell a full disk from a read-only folder.
 */
#include "monitor/call_road_host.h"

#include "monitor/road_phone_book.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "capi/capi_monitor.h"
#include "components/ms_agent.h"
#include "components/tray_icon.h"
#include "components/wave_file_list.h"
#include "monitor/book/klapper_core.h"
#include "monitor/book/outlook_link.h"
#include "monitor/book/telefoon_log.h"
#include "monitor/directory_lookup.h"
#include "monitor/directory_runner_qt.h"
#include "monitor/external_command.h"
#include "monitor/kept_calls.h"
#include "monitor/settings.h"
#include "platform/db/field.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/dialogs.h"
#include "xbase/db_errors.h"
#include "xbase/engine_refusal.h"
#include "xbase/table.h"
#include "xbase/xbase_component.h"

namespace monitor {

namespace {

// A full disk or a disk or folder that takes no writes, by the system's error number, else
// any other reason.
LogFault FaultOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return LogFault::DiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return LogFault::ReadOnly;
        default:
            return LogFault::Other;
    }
}

// Why the engine refused a write, by the system's error number that the engine error carries.
LogFault FaultOf(const xbase::EDBEngineError& e) {
    if (e.ErrorCode() == xbase::kReadOnly) {
        return LogFault::ReadOnly;
    }
    for (const xbase::TDBError& entry : e.Errors()) {
        // The first entry whose error number maps to a known fault decides; entries [EIO, ENOSPC]
        // give DiskFull, and entries that all map to Other give Other.
        if (const LogFault fault = FaultOfErrno(entry.NativeError()); fault != LogFault::Other) {
            return fault;
        }
    }
    return LogFault::Other;
}

// Whether a file can be made in `folder` now; the reason when not.
std::optional<std::string> FolderRefusesWrites(const std::string& folder) {
    // An empty folder (a table name without a directory part) is tested as the current directory.
    std::string name =
        (folder.empty() ? std::string(".") : folder) + "/.belverin-schrijftest-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so it needs the writable buffer of `name`; the test
    // file is removed at once, leaving the folder as it was.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return std::string(std::strerror(errno));
    }
    ::close(fd);
    ::unlink(name.c_str());
    return std::nullopt;
}

class LogAdapter final : public RoadCallLog {
  public:
    explicit LogAdapter(book::TelefoonLog& log) : log_(log) {}

    void Append(const telefoonrecordtype& b, bool meteenopslaan) override {
        // A log found damaged at start is only read: its rows wait, told why in Dutch.
        if (log_.Damage()) {
            throw LogRefused(LogFault::Other, "het logboek " + log_.Damage()->dbfName +
                                                  " is beschadigd en wordt alleen gelezen");
        }
        // LogRefused thrown by Reopen or Write passes through unchanged; only engine errors are
        // translated here.
        try {
            Reopen();
            Write(b, meteenopslaan);
        } catch (const xbase::EDBEngineError& e) {
            throw LogRefused(FaultOf(e), e.what());
        }
    }

    void Flush() override { Commit<LogRefused>(); }

    std::optional<telefoonrecordtype> LastRecord() override {
        auto& t1 = log_.t1();
        auto& a1 = log_.a1();
        // Reading while the table is being edited or inserted into would move its cursor off the
        // open record, so the log must be open and browsing.
        if (!t1.Active() || t1.State() != db::dsBrowse) {
            throw LogRefused(LogFault::Other, "het logboek is niet open");
        }
        // Controls are disabled so bound widgets do not follow the cursor to the last row; Restore
        // puts back the index order taken before SetOrder(0) and re-enables them on every way out,
        // including a throw from a field read.
        t1.DisableControls();
        struct Restore {
            xbase::TTable& table;
            xbase::TXbase& engine;
            int order;
            ~Restore() {
                // An error here is swallowed because a throw from a destructor running during
                // unwinding would end the program.
                try {
                    engine.SetOrder(order);
                } catch (...) {
                }
                table.EnableControls();
            }
        } restore{t1, a1, a1.IndexOrd()};
        // Order 0 is the file's own record order, so Last lands on the last record written rather
        // than the last by an index.
        a1.SetOrder(0);
        t1.Last();
        if (t1.IsEmpty()) {
            return std::nullopt;
        }
        telefoonrecordtype b;
        auto lees = [&](std::string_view naam) { return t1.FieldByName(naam).AsString(); };
        b.datum = lees("DATUM");
        b.tijd = lees("TIJD");
        b.nummer = lees("NUMMER");
        b.voornaam = lees("VOORNAAM");
        b.naam = lees("NAAM");
        b.aanhangsel = lees("AANHANGSEL");
        b.straat = lees("STRAAT");
        b.postcode = lees("POSTCODE");
        b.plaats = lees("PLAATS");
        b.msn = lees("MSN");
        b.soort = lees("SOORT");
        b.zoekstatus = lees("ZOEKSTATUS");
        return b;
    }

  private:
    // A log that could not be opened, or opened read-only, is opened again once its folder
    // takes writes.
    void Reopen() {
        auto& t1 = log_.t1();
        // A log that is open and writable is used as it stands; every later step costs a close and
        // open.
        if (t1.Active() && t1.CanModify()) {
            return;
        }
        if (t1.TableName().empty()) {
            throw LogRefused(LogFault::Other, "het logboek is niet geopend");
        }
        // Closing a table in edit or insert state would lose the pending record, so it is reported
        // as not taking writes for now.
        if (t1.Active() && t1.State() != db::dsBrowse) {
            throw LogRefused(LogFault::ReadOnly, "het logboek wordt bewerkt");
        }
        const std::string folder = std::filesystem::path(t1.TableName()).parent_path().string();
        // The folder is tested before closing, so a log open read-only stays open for reading
        // while its folder still refuses writes.
        if (const auto why = FolderRefusesWrites(folder)) {
            throw LogRefused(LogFault::ReadOnly, *why);
        }
        t1.DisableControls();
        struct Enable {
            xbase::TTable& table;
            ~Enable() { table.EnableControls(); }
        } enable{t1};
        if (t1.Active()) {
            t1.Close();
        }
        // Opened shared, then the index set up again, as after each reopen.
        t1.SetExclusive(false);
        t1.Open();
        log_.indexmaken();
        // A folder that takes writes can still hold a read-only file; that case is reported here.
        if (!t1.CanModify()) {
            throw LogRefused(LogFault::ReadOnly, "het logboek opent alleen-lezen");
        }
    }

    void Write(const telefoonrecordtype& b, bool meteenopslaan) {
        auto& t1 = log_.t1();
        // Rows appended earlier are committed first; if that fails nothing of this call is in the
        // table, which matches Append's contract that a plain LogRefused means no record.
        Commit<LogRefused>();
        t1.DisableControls();
        struct Enable {
            xbase::TTable& table;
            ~Enable() { table.EnableControls(); }
        } enable{t1};
        // An empty table takes Insert, any other Append; either way Post below stores the record.
        if (t1.IsEmpty()) {
            t1.Insert();
        } else {
            t1.Append();
        }
        try {
            auto zet = [&](std::string_view naam, const std::string& waarde) {
                t1.FieldByName(naam).SetAsString(waarde);
            };
            zet("DATUM", b.datum);
            zet("TIJD", b.tijd);
            zet("NUMMER", b.nummer);
            zet("VOORNAAM", b.voornaam);
            zet("NAAM", b.naam);
            zet("AANHANGSEL", b.aanhangsel);
            zet("STRAAT", b.straat);
            zet("POSTCODE", b.postcode);
            zet("PLAATS", b.plaats);
            zet("MSN", b.msn);
            zet("SOORT", b.soort);
            zet("ZOEKSTATUS", b.zoekstatus);
            t1.Post();
        } catch (...) {
            // A half-filled record is never left open for the next call to post.
            t1.Cancel();
            throw;
        }
        if (meteenopslaan) {
            // The record is in the table now; a failed commit must not have it written again.
            Commit<LogUnflushed>();
        }
    }

    // A refused flush raises the refusal in words; its cause is the engine's last errno.
    template <class Refusal>
    void Commit() {
        try {
            log_.a1().Commit();
        } catch (const xbase::EDBEngineError& e) {
            throw Refusal(FaultOf(e), e.what());
        } catch (const std::exception& e) {
            throw Refusal(FaultOfErrno(xbase::LastEngineSystemError()), e.what());
        }
    }

    book::TelefoonLog& log_;
};

class LookupViewAdapter final : public LookupView {
  public:
    explicit LookupViewAdapter(RoadView& view) : view_(view) {}
    void ShowImage(LookupImage image) override {
        // Found, not found and lookup error show Image2, Image3 and Image4; the image is only made
        // visible here, none is hidden.
        switch (image) {
            case LookupImage::Gevonden:
                view_.SetImageVisible(RoadImage::Image2, true);
                break;
            case LookupImage::NietGevonden:
                view_.SetImageVisible(RoadImage::Image3, true);
                break;
            case LookupImage::Zoekfout:
                view_.SetImageVisible(RoadImage::Image4, true);
                break;
        }
    }
    void SetStatusMemo(const std::vector<std::string>& lines) override {
        view_.SetStatusMemo(lines);
    }
    void Waarschuwing(const std::string& text) override {
        ui::dialogs().MessageDlg(text, ui::MsgDlgType::Warning, ui::mbOK);
    }

  private:
    RoadView& view_;
};

class DirectoryAdapter final : public RoadDirectory {
  public:
    explicit DirectoryAdapter(DirectoryLookup& lookup) : lookup_(lookup) {}
    void maakstartbat(std::function<void()> done) override {
        lookup_.maakstartbat(std::move(done));
    }

  private:
    DirectoryLookup& lookup_;
};

class ContactsAdapter final : public RoadContacts {
  public:
    bool vindnummer(const std::string& nummer, bool openen) override {
        return monitor::vindnummer(nummer, openen);
    }
    void addcontact(const std::string& nummer, const std::string& voornaam,
                    const std::string& achternaam, const std::string& aanhangsel,
                    const std::string& straat, const std::string& postcode,
                    const std::string& plaats, bool openen) override {
        monitor::addcontact(nummer, voornaam, achternaam, aanhangsel, straat, postcode, plaats,
                            openen);
    }
};

class SoundAdapter final : public RoadSoundPlayer {
  public:
    explicit SoundAdapter(TWaveFileList& wave) : wave_(wave) {}
    void Play(const std::vector<std::string>& names) override {
        // The sound folder is set on every call, so each play looks in programmadir() followed by
        // "geluid".
        wave_.SetFilePath(programmadir() + "geluid");
        rtl::TStringList items;
        for (const auto& name : names) {
            items.Add(name);
        }
        wave_.SetItems(items);
        wave_.PlayAll();
    }

  private:
    TWaveFileList& wave_;
};

class CharacterAdapter final : public RoadCharacter {
  public:
    // The road checks Present first; SpeakWithAttention and HideCharacter use MsAgent without a
    // null check, so they are called only while it is present.
    bool Present() const override { return MsAgent != nullptr; }
    // Language 0 is the character's own; position 0 puts it in the corner of the screen.
    void SpeakWithAttention(const std::string& text) override {
        MsAgent->SpeakWithAttention(text, 0, 0, 0);
    }
    void HideCharacter() override { MsAgent->HideCharacter(); }
};

class CommandsAdapter final : public RoadCommands {
  public:
    void aktie(const std::string& commandline) override { monitor::aktie(commandline); }
    void StartLanTelHost(const std::string& dir, const std::string& sjabloon) override {
        monitor::StartLanTelHost(dir, sjabloon);
    }
};

class LineAdapter final : public RoadLine {
  public:
    explicit LineAdapter(capi::TBelverin& line) : line_(line) {}
    void RejectCall() override { line_.RejectCall(); }
    bool ResetCapi() override { return line_.ResetCapi(); }
    bool Open(int controller, int rejectTimeOut) override {
        return line_.Open(controller, rejectTimeOut);
    }
    std::string ErrorString() const override { return line_.ErrorString(); }

  private:
    capi::TBelverin& line_;
};

class ClockAdapter final : public RoadClock {
  public:
    RoadTime Now() override {
        // Both strings come from one reading of the clock, so a call at 23:59:59.999 never gets
        // the next day's date with the old day's time.
        const auto nu = rtl::Now();
        return {rtl::FormatDateTime("yyyy-mm-dd", nu), rtl::FormatDateTime("hh:nn:ss", nu)};
    }
};

// The window's view, with the tray icon taking the tip as well.
class HostView final : public RoadView {
  public:
    HostView(RoadView& view, TTrayIcon* tray) : view_(view), tray_(tray) {}
    void SetNummerLabel(const std::string& t) override { view_.SetNummerLabel(t); }
    void SetGegevensLabel(const std::string& t) override { view_.SetGegevensLabel(t); }
    void SetTeller(std::int32_t t) override { view_.SetTeller(t); }
    void SetImageVisible(RoadImage i, bool v) override { view_.SetImageVisible(i, v); }
    void SetMsnColours(std::int32_t k, std::int32_t f) override { view_.SetMsnColours(k, f); }
    void SetPanel1Colour(std::int32_t k) override { view_.SetPanel1Colour(k); }
    void SetGegevensFontColour(std::int32_t k) override { view_.SetGegevensFontColour(k); }
    void SetStayOnTop() override { view_.SetStayOnTop(); }
    void PopUp() override { view_.PopUp(); }
    void ShowWindow() override { view_.ShowWindow(); }
    void HideWindow() override { view_.HideWindow(); }
    void StartPopupTimer(int ms) override { view_.StartPopupTimer(ms); }
    void StopPopupTimer() override { view_.StopPopupTimer(); }
    void AddMemoLine(const std::string& l) override { view_.AddMemoLine(l); }
    void ClearMemo() override { view_.ClearMemo(); }
    void SetMemoEnabled(bool e) override { view_.SetMemoEnabled(e); }
    void SetHourglass(bool on) override { view_.SetHourglass(on); }
    void SetTrayTip(const std::string& tip) override {
        view_.SetTrayTip(tip);
        // The tray icon is optional; a null tray only loses the tray tip.
        if (tray_ != nullptr) {
            tray_->SetToolTip(tip);
        }
    }
    void SetRejectEnabled(bool e) override { view_.SetRejectEnabled(e); }
    void SetMemoButtonEnabled(bool e) override { view_.SetMemoButtonEnabled(e); }
    void SetCaption(const std::string& c) override { view_.SetCaption(c); }
    void SetStatusMemo(const std::vector<std::string>& l) override { view_.SetStatusMemo(l); }
    void ShowNotice(const std::string& t) override { view_.ShowNotice(t); }

  private:
    RoadView& view_;
    TTrayIcon* tray_;
};

// Ticks the road's retry of the call log's waiting rows on the event loop.
class RetryTimerAdapter final : public RoadRetryTimer {
  public:
    explicit RetryTimerAdapter(std::function<void()> tick) {
        // The default rhythm is kLogRetryMilliseconds until the host calls SetInterval.
        timer_.setInterval(kLogRetryMilliseconds);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }
    void Start() override {
        // Starting a running timer would restart its interval; it is left alone so repeated Starts
        // do not push the next tick back.
        if (!timer_.isActive()) {
            timer_.start();
        }
    }
    void Stop() override { timer_.stop(); }
    void SetInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    bool Active() const { return timer_.isActive(); }

  private:
    QTimer timer_;
};

// Work posted here runs on a later turn of the event loop, and not at all once the host
// has gone.
class PostAdapter final : public RoadPost {
  public:
    void Post(std::function<void()> work) override {
        // The functor runs queued in the thread of context_; when context_ is destroyed with the
        // host, pending work is dropped.
        QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
    }

  private:
    QObject context_;
};

}  // namespace

struct CallRoadHost::Adapters {
    // Members are built in declaration order: parts is copied first so klapper can bind to
    // parts.toonmemo, each adapter exists before whatever holds a reference to it, and the road
    // comes after all its ports.
    explicit Adapters(Parts& p)
        : parts(p),
          klapper(p.klapper, parts.toonmemo),
          log(p.log),
          view(p.view, p.tray),
          lookupView(view),
          lookup(SharedDirectoryRunner(), lookupView),
          directory(lookup),
          sound(p.wave),
          line(p.line),
          road(RoadPorts{klapper, log, directory, contacts, sound, character, commands, line, clock,
                         view, p.dde, post}) {}

    Parts parts;
    RoadKlapper klapper;
    LogAdapter log;
    HostView view;
    LookupViewAdapter lookupView;
    DirectoryLookup lookup;
    DirectoryAdapter directory;
    ContactsAdapter contacts;
    SoundAdapter sound;
    CharacterAdapter character;
    CommandsAdapter commands;
    LineAdapter line;
    ClockAdapter clock;
    PostAdapter post;
    CallRoad road;
    // Declared last so it is destroyed first: no tick can reach the road while the road or its
    // ports are being torn down.
    RetryTimerAdapter retry{[this] { road.RetryLog(); }};
};

// The parts are copied into Adapters, so the host works on its own copy while the line, table and
// window objects it refers to are shared.
CallRoadHost::CallRoadHost(Parts parts) : adapters_(std::make_unique<Adapters>(parts)) {
    auto& line = adapters_->parts.line;
    // Hooked only after the adapters exist; the lambdas capture this, which the destructor undoes.
    line.OnIncomingCall = [this](const std::string& calling, const std::string& called,
                                 std::uint16_t cip, const std::string& cipText) {
        IncomingCall(calling, called, cip, cipText);
    };
    line.OnStateChange = [this](bool reject, bool noDisturb) {
        RiduZevovIzuzedi1StateChange(reject, noDisturb);
    };
    line.OnDoResetCapi = [this](capi::TBelverin&) { RiduZevovIzuzedi1DoResetCapi(); };
    // The line's error string at start-up becomes the road's CAPI status.
    adapters_->road.SetCapiStatus(line.ErrorString());
    // The retry timer and the kept-row places are set before TakeInKeptLog, so kept rows the log
    // cannot take yet can wait and be retried.
    adapters_->road.SetLogRetryTimer(&adapters_->retry);
    adapters_->road.Backlog().SetKeptFiles(KeptCallsPlaces(programmadir()));
    adapters_->road.TakeInKeptLog();
    // Registers this host's lookup as the monitor's; the destructor takes it back only if it is
    // still this one.
    SetMonitorLookup(&adapters_->lookup);
}

void CallRoadHost::SetLogRetryInterval(int milliseconds) {
    adapters_->retry.SetInterval(milliseconds);
}

bool CallRoadHost::LogRetryRunning() const {
    return adapters_->retry.Active();
}

CallRoadHost::~CallRoadHost() {
    // Another host may have registered its own lookup since; that registration is left standing.
    if (MonitorLookup() == &adapters_->lookup) {
        SetMonitorLookup(nullptr);
    }
    auto& line = adapters_->parts.line;
    // The line is shared, so its callbacks are cleared before adapters_ goes, and a later line
    // event finds no handler instead of a destroyed host.
    line.OnIncomingCall = nullptr;
    line.OnStateChange = nullptr;
    line.OnDoResetCapi = nullptr;
}

void CallRoadHost::IncomingCall(const std::string& CallingPartyNumber,
                                const std::string& CalledPartyNumber, std::uint16_t CipValue,
                                const std::string& CipValueString, bool simulated) {
    adapters_->road.IncomingCall(CallingPartyNumber, CalledPartyNumber, CipValue, CipValueString,
                                 simulated);
}

void CallRoadHost::RiduZevovIzuzedi1StateChange(bool bUserCanReject,
                                                bool bUserCanCangeNoDisturbMode) {
    adapters_->road.RiduZevovIzuzedi1StateChange(bUserCanReject, bUserCanCangeNoDisturbMode);
}

void CallRoadHost::RiduZevovIzuzedi1DoResetCapi() {
    adapters_->road.RiduZevovIzuzedi1DoResetCapi();
}

void CallRoadHost::bkillClick() {
    adapters_->road.bkillClick();
}

void CallRoadHost::Timer1Timer() {
    adapters_->road.Timer1Timer();
}

// Goes straight to the directory lookup, not through the road, so it neither marks the monitor
// busy nor writes a log row.
void CallRoadHost::maakstartbat(std::function<void()> done) {
    adapters_->lookup.maakstartbat(std::move(done));
}

CallRoad& CallRoadHost::Road() {
    return adapters_->road;
}

}  // namespace monitor
