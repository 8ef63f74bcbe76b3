/*
 * Stands in for every port of the call road at once, each as an in-memory double that records what
 * it is asked and answers from fields the test sets beforehand. A test hands Ports() to the road,
 * drives it, then reads the recorded fields. Posted second stages and directory lookups only queue
 * up; nothing runs until the test calls RunPosted, FinishLookup or Settle, so it chooses when and
 * in what order they finish. Setting `failing` makes the methods of that one port throw before
 * they record anything.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/call_road.h"
#include "monitor/caller_record.h"
#include "monitor/tests/recording_road_view.h"
#include "platform/rtl/exception.h"

namespace monitor::testing {

// The port that throws, when one does.
enum class FailingPort {
    // None lets every port answer; any other value names the port whose methods here throw
    // rtl::Exception once it is set in `failing`.
    None,
    Klapper,
    Log,
    Directory,
    Contacts,
    Sound,
    Character,
    Commands,
    Line,
    Clock,
    View,
    Dde,
    Post,
};

// The retry timer, ticked by hand.
struct ManualRetryTimer : RoadRetryTimer {
    // Start sets this and Stop clears it; `starts` counts every Start, including one made while
    // the timer already runs, so a test can tell a restart from a single start.
    bool running = false;
    int starts = 0;
    void Start() override {
        running = true;
        ++starts;
    }
    void Stop() override { running = false; }
};

// Every port of the road as a recording double; `failing` makes one of them throw.
struct RoadDoubles : RoadPhoneBook,
                     RoadCallLog,
                     RoadDirectory,
                     RoadContacts,
                     RoadSoundPlayer,
                     RoadCharacter,
                     RoadCommands,
                     RoadLine,
                     RoadClock,
                     RoadDde,
                     RoadPost {
    // Read by Check at the entry of each port method here, before any recording, so a call on the
    // failing port leaves no trace in the fields below.
    FailingPort failing = FailingPort::None;

    // Phone book: entries by number; the table's current record follows the last hit.
    std::map<std::string, KlapperTreffer> entries;
    int filterCleared = 0;
    int commits = 0;
    std::vector<std::vector<std::string>> autosaves;
    std::vector<std::string> memosShown;
    // While false, ShowMemo answers false and does not add the bookmark to memosShown.
    bool memoViewable = true;

    // Grows in step with logCommits: one entry per row Append accepted, with that row's
    // meteenopslaan beside it.
    std::vector<telefoonrecordtype> logRecords;
    std::vector<bool> logCommits;
    // While set, the log refuses every row with this fault.
    std::optional<LogFault> logRefusal;
    // Rows with this number are refused on their own, for another reason.
    std::string logRefusesNumber;
    // While set, the commit after a row fails with this fault: the row is in the table.
    std::optional<LogFault> flushRefusal;
    // Counts only the Flush calls that got through; a refused flush is not counted.
    int flushes = 0;

    // Directory: what the lookup writes into huidigebeller, and the lookups still running.
    std::function<void(telefoonrecordtype&)> directoryResult;
    // Each maakstartbat adds its done callback here; FinishLookup takes the oldest first.
    std::deque<std::function<void()>> directoryPending;
    int directoryRuns = 0;

    std::map<std::string, telefoonrecordtype> contacts;  // by number: what a hit fills in
    // Every vindnummer call, hit or miss, as its number with " open" appended when openen was set.
    std::vector<std::string> contactSearches;
    std::vector<std::vector<std::string>> contactsAdded;

    std::vector<std::vector<std::string>> plays;

    bool characterPresent = true;
    std::vector<std::string> spoken;
    int hides = 0;

    std::vector<std::string> akties;
    std::vector<std::pair<std::string, std::string>> lanHosts;

    int rejects = 0;
    // What ResetCapi answers; `resets` counts each call whatever it answers.
    bool resetAnswer = true;
    int resets = 0;
    // Open answers true every time and adds its controller and rejectTimeOut here.
    std::vector<std::pair<int, int>> opens;
    std::string errorString = "OK";

    // Now answers this fixed time until a test changes it.
    RoadTime now{"2024-03-05", "14:05:09"};

    std::vector<std::pair<std::string, std::string>> dde;

    // Post only queues its work here; it runs in RunPosted or Settle, in posting order.
    std::deque<std::function<void()>> posted;

    RecordingRoadView view;

    // This object serves every port except the tenth, which is the recording view; the order
    // follows RoadPorts's members.
    RoadPorts Ports() {
        return RoadPorts{*this, *this, *this, *this, *this, *this,
                         *this, *this, *this, view,  *this, *this};
    }

    // Runs the posted second stages and finishes the lookups until nothing is left.
    void Settle() {
        // Posted work goes first and a lookup is finished only once the post queue is empty, so
        // whatever a finished lookup posts runs before the next lookup. Work queued during the
        // loop is picked up, since both queues are checked again each turn.
        while (!posted.empty() || !directoryPending.empty()) {
            if (!posted.empty()) {
                auto work = std::move(posted.front());
                posted.pop_front();
                work();
            } else {
                FinishLookup();
            }
        }
    }
    // Leaves pending lookups alone; work posted while this runs is run too, since the loop checks
    // the queue again.
    void RunPosted() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
    }
    void FinishLookup() {
        // Needs a pending lookup: front() on an empty deque is undefined.
        auto done = std::move(directoryPending.front());
        directoryPending.pop_front();
        // The result is written before done runs, so the callback sees huidigebeller already
        // filled.
        if (directoryResult) {
            directoryResult(huidigebeller);
        }
        done();
    }

    void Geenfilter1Click() override {
        Check(FailingPort::Klapper);
        ++filterCleared;
    }
    void Commit() override {
        Check(FailingPort::Klapper);
        ++commits;
    }
    // An exact match on the number in `entries`; the hit comes back as a copy of the stored entry.
    std::optional<KlapperTreffer> FindNumber(const std::string& nummer) override {
        Check(FailingPort::Klapper);
        auto it = entries.find(nummer);
        if (it == entries.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    void nieuwautosave(const std::string& nummer, const std::string& voornaam,
                       const std::string& naam, const std::string& aanhangsel,
                       const std::string& straat, const std::string& postcode,
                       const std::string& plaats, const std::string& zoekstatus) override {
        Check(FailingPort::Klapper);
        autosaves.push_back(
            {nummer, voornaam, naam, aanhangsel, straat, postcode, plaats, zoekstatus});
    }
    bool ShowMemo(const std::string& bookmark) override {
        Check(FailingPort::Klapper);
        if (!memoViewable) {
            return false;
        }
        memosShown.push_back(bookmark);
        return true;
    }

    void Append(const telefoonrecordtype& beller, bool meteenopslaan) override {
        Check(FailingPort::Log);
        // The order decides what a test sees. A refusal of the whole log throws LogRefused and a
        // refused number throws rtl::Exception, neither recording the row. Otherwise the row is
        // recorded, and only when meteenopslaan is set does flushRefusal then throw LogUnflushed
        // with the row already in logRecords.
        if (logRefusal) {
            throw LogRefused(*logRefusal, "IDAPI Error : 10243");
        }
        if (!logRefusesNumber.empty() && beller.nummer == logRefusesNumber) {
            throw rtl::Exception("Veld NUMMER kan deze waarde niet bevatten");
        }
        logRecords.push_back(beller);
        logCommits.push_back(meteenopslaan);
        if (meteenopslaan && flushRefusal) {
            throw LogUnflushed(*flushRefusal, "IDAPI Error : 10242");
        }
    }
    void Flush() override {
        Check(FailingPort::Log);
        // While flushRefusal is set, Flush throws LogRefused and does not add to flushes.
        if (flushRefusal) {
            throw LogRefused(*flushRefusal, "IDAPI Error : 10242");
        }
        ++flushes;
    }
    // Answers the last row Append recorded, which includes a row whose commit then failed.
    std::optional<telefoonrecordtype> LastRecord() override {
        Check(FailingPort::Log);
        if (logRecords.empty()) {
            return std::nullopt;
        }
        return logRecords.back();
    }

    void maakstartbat(std::function<void()> done) override {
        Check(FailingPort::Directory);
        ++directoryRuns;
        directoryPending.push_back(std::move(done));
    }

    bool vindnummer(const std::string& nummer, bool openen) override {
        Check(FailingPort::Contacts);
        contactSearches.push_back(nummer + (openen ? " open" : ""));
        auto it = contacts.find(nummer);
        if (it == contacts.end()) {
            return false;
        }
        // A hit copies only voornaam, naam and zoekstatus; huidigebeller's other fields keep what
        // they held.
        huidigebeller.voornaam = it->second.voornaam;
        huidigebeller.naam = it->second.naam;
        huidigebeller.zoekstatus = it->second.zoekstatus;
        return true;
    }
    void addcontact(const std::string& nummer, const std::string& voornaam,
                    const std::string& achternaam, const std::string& aanhangsel,
                    const std::string& straat, const std::string& postcode,
                    const std::string& plaats, bool openen) override {
        Check(FailingPort::Contacts);
        // The openen flag is kept as the list's last element, as "openen" or "dicht".
        contactsAdded.push_back({nummer, voornaam, achternaam, aanhangsel, straat, postcode, plaats,
                                 openen ? "openen" : "dicht"});
    }

    void Play(const std::vector<std::string>& names) override {
        Check(FailingPort::Sound);
        plays.push_back(names);
    }

    bool Present() const override {
        Check(FailingPort::Character);
        return characterPresent;
    }
    void SpeakWithAttention(const std::string& text) override {
        Check(FailingPort::Character);
        spoken.push_back(text);
    }
    void HideCharacter() override {
        Check(FailingPort::Character);
        ++hides;
    }

    void aktie(const std::string& commandline) override {
        Check(FailingPort::Commands);
        akties.push_back(commandline);
    }
    void StartLanTelHost(const std::string& dir, const std::string& sjabloon) override {
        Check(FailingPort::Commands);
        lanHosts.emplace_back(dir, sjabloon);
    }

    void RejectCall() override {
        Check(FailingPort::Line);
        ++rejects;
    }
    bool ResetCapi() override {
        Check(FailingPort::Line);
        ++resets;
        return resetAnswer;
    }
    bool Open(int controller, int rejectTimeOut) override {
        Check(FailingPort::Line);
        opens.emplace_back(controller, rejectTimeOut);
        return true;
    }
    std::string ErrorString() const override {
        Check(FailingPort::Line);
        return errorString;
    }

    RoadTime Now() override {
        Check(FailingPort::Clock);
        return now;
    }

    void Publish(const std::string& ddenummer, const std::string& ddenaam) override {
        Check(FailingPort::Dde);
        dde.emplace_back(ddenummer, ddenaam);
    }

    void Post(std::function<void()> work) override {
        Check(FailingPort::Post);
        posted.push_back(std::move(work));
    }

  private:
    // Const so that the const port methods Present and ErrorString can fail as well.
    void Check(FailingPort port) const {
        if (failing == port) {
            throw rtl::Exception("kapot");
        }
    }
};

}  // namespace monitor::testing
