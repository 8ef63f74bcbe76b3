// The phone book's start-up, sorting, filters, "Alles wissen", new entries and closing,
// over the engine library.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "monitor/book/tests/klapper_fixture.h"
#include "monitor/settings.h"
#include "platform/db/field.h"
#include "xbase/engine_api.h"
#include "xbase/table.h"
#include "xbase/xbase_component.h"

namespace book::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Entry> kBook = {
    {"0201234567", "Jansen", "Utrecht"},
    {"0101010101", "Weg", "Gouda", true},
    {"0301111111", "de Vries", "'s-Hertogenbosch"},
    {"0201234567", "Bakker", "Amsterdam"},
    {"0404040404", "Müller", ""},
    {"0505050505", "Oud", "Delft", true},
    {"0612345678", "Pietersen", "'s-Hertogenbosch"},
};
constexpr int kLive = 5;

std::string Count(int n) {
    return "Aantal records: " + std::to_string(n);
}

using KlapperCoreTest = KlapperTest;

KlapperBeller Beller(const std::string& nummer, const std::string& naam) {
    return {nummer,          "Piet",   naam,    "jr",
            "Dorpsstraat 1", "1234AB", "Gouda", "Gekopieerd vanuit de Monitor"};
}

// Start-up alone brings the seven stored entries down to the five live ones, makes every index
// file, and leaves order 0 checked with its index "TEL0" active. In number order the two entries
// that share 0201234567 stay side by side.
TEST_F(KlapperCoreTest, StartUpPacksAndMakesTheThirteenIndexes) {
    AddEntries(kBook);
    KlapperCore& k = Start();
    EXPECT_EQ(port.shown.front(), "splash: Klapper database laden en indexen maken ");
    // No message box at all is expected: the pack and the index building each pass without a word.
    EXPECT_TRUE(port.Boxes().empty()) << port.Boxes().front();
    EXPECT_EQ(RecordsOnDisk(), kLive);
    for (int n = 0; n < kKlapperIndexes; ++n) {
        SCOPED_TRACE(n);
        // Order numbers run one above the index position, so index 0 is order 1 and 12 is order
        // 13. A 0 means the index could not be made, as the next-but-one test shows.
        EXPECT_EQ(k.OrderNumber(n), n + 1);
        EXPECT_TRUE(fs::is_regular_file(folder + KlapperIndexFile(n)));
    }
    // After the exclusive pack the table is reopened shared, not left exclusive.
    EXPECT_FALSE(k.t2().Exclusive());
    EXPECT_EQ(k.CheckedSort(), 0);
    EXPECT_EQ(k.t2().IndexName(), "TEL0");
    EXPECT_EQ(Column("NUMMER"), (std::vector<std::string>{"0201234567", "0201234567", "0301111111",
                                                          "0404040404", "0612345678"}));
    EXPECT_EQ(k.CountLabel(), Count(kLive));
    EXPECT_EQ(k.FiltersCaption(), "Filters");
}

// A stored sort choice of 2 or 12 is checked and selects that index. The values 42 and -1 name no
// menu item, so nothing is checked (-1) and the order falls back to "TEL12".
TEST_F(KlapperCoreTest, TheStoredSortChoiceSelectsItsOrder) {
    struct Choice {
        int stored;
        int checked;
        std::string order;
    };
    for (const Choice& c : {Choice{12, 12, "TEL12"}, Choice{2, 2, "TEL2"}, Choice{42, -1, "TEL12"},
                            Choice{-1, -1, "TEL12"}}) {
        SCOPED_TRACE(c.stored);
        ini->WriteInteger("klapper", "sorterenop", c.stored);
        KlapperCore& k = Start();
        EXPECT_EQ(k.CheckedSort(), c.checked);
        EXPECT_EQ(k.t2().IndexName(), c.order);
        Stop();
        // Without a checked item closing writes the choice back as it was.
        EXPECT_EQ(ini->ReadInteger("klapper", "sorterenop", 99), c.stored);
    }
}

// A directory named tel3.idx stands where index 3 must be written, so only that index fails. It
// gets one box, and its order number stays 0 while the others keep theirs.
TEST_F(KlapperCoreTest, AnIndexThatCannotBeMadeIsReportedAndLeavesTheOrder) {
    AddEntries(kBook);
    fs::create_directory(folder + "tel3.idx");
    ini->WriteInteger("klapper", "sorterenop", 3);
    KlapperCore& k = Start();
    EXPECT_EQ(port.Boxes(), (std::vector<std::string>{"message: Index \"tel3.idx\" niet gemaakt"}));
    EXPECT_EQ(k.OrderNumber(3), 0);
    EXPECT_EQ(k.OrderNumber(12), 12);
    // The stored choice 3 stays checked although its index is missing; the table falls back to
    // "TEL12".
    EXPECT_EQ(k.CheckedSort(), 3);
    EXPECT_EQ(k.t2().IndexName(), "TEL12");
    k.Sorteren(2);
    EXPECT_EQ(k.t2().IndexName(), "TEL2");
    // Asking for the missing order moves the check to 3 but leaves the earlier order "TEL2"
    // active, and the busy count is back to 0 afterwards.
    k.Sorteren(3);
    EXPECT_EQ(k.t2().IndexName(), "TEL2");
    EXPECT_EQ(k.CheckedSort(), 3);
    EXPECT_EQ(port.busy, 0);
    Stop();
    EXPECT_EQ(ini->ReadInteger("klapper", "sorterenop", 99), 3);
}

// Sort 2 orders by surname in byte order, so lower-case "de Vries" comes after every capital. Sort
// 6 orders by town, putting Müller's empty town first. The checked item is written on closing and
// read back on the next start.
TEST_F(KlapperCoreTest, SortingReordersAndClosingStoresTheCheckedItem) {
    AddEntries(kBook);
    KlapperCore& k = Start();
    k.Sorteren(2);
    EXPECT_EQ(Column("NAAM"),
              (std::vector<std::string>{"Bakker", "Jansen", "Müller", "Pietersen", "de Vries"}));
    k.Sorteren(6);
    EXPECT_EQ(Column("PLAATS").front(), "");
    Stop();
    EXPECT_EQ(ini->ReadInteger("klapper", "sorterenop", 99), 6);
    EXPECT_EQ(Start().t2().IndexName(), "TEL6");
}

// A second shared open made directly through the engine keeps the exclusive open, and so the pack,
// from succeeding. The table still opens shared.
TEST_F(KlapperCoreTest, ATableHeldByAnotherUserIsNotPackedButOpensShared) {
    AddEntries(kBook);
    const xbase::EngineApi& e = library->Api();
    // The core's work area is noted before the second open and selected again after it, so the
    // core starts on its own area.
    const int32_t previous = e.sx_WorkArea(nullptr);
    const int32_t other = e.sx_Use(TablePath().c_str(), nullptr, SX_SHARED, SX_FOX);
    ASSERT_NE(other, 0);
    e.sx_Select(previous);

    KlapperCore& k = Start();
    // One box, naming the file and why; the pack that needs the exclusive open says nothing.
    const std::vector<std::string> boxes = port.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("error: Wissen: Fout bij openen klapper: belverintel.DBF: ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("is open elsewhere"), std::string::npos) << boxes[0];
    // The error text ends in two spaces, which the test pins exactly.
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - 2), "  ");
    EXPECT_TRUE(k.t2().Active());
    // The count is 5 although 7 records remain on disk: the two marked entries are not counted.
    EXPECT_EQ(k.CountLabel(), Count(kLive));
    EXPECT_EQ(k.OrderNumber(12), 13);
    // The other user's open counts every record: nothing was packed away.
    e.sx_Select(other);
    EXPECT_EQ(e.sx_RecCount(), static_cast<int>(kBook.size()));
    e.sx_Close();
    e.sx_Select(previous);
}

// Without the table file the start gives one box, leaves the table inactive with a count of 0, and
// turns away each of the four commands that follow with the same refusal.
TEST_F(KlapperCoreTest, AMissingTableLeavesAClosedBookWhoseCommandsChangeNothing) {
    fs::remove(TablePath());
    KlapperCore& k = Start();
    // One box, naming the file and why: the pack and the shared open that follow it fail for
    // the same want of the file and say nothing of their own.
    const std::vector<std::string> boxes = port.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("error: Wissen: Fout bij openen klapper: belverintel.DBF: ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("does not exist"), std::string::npos) << boxes[0];
    EXPECT_FALSE(k.t2().Active());
    EXPECT_EQ(k.CountLabel(), Count(0));

    // Clearing what was shown leaves Boxes() holding only the refusals from the commands below.
    port.shown.clear();
    k.Sorteren(2);
    k.FilterOp(1);
    EXPECT_FALSE(k.nieuw(Beller("0201234567", "X"), "monitor"));
    EXPECT_FALSE(k.nieuwautosave(Beller("0201234567", "X")));
    const std::vector<std::string> refused(4, "error: De klapper is niet geopend.");
    EXPECT_EQ(port.Boxes(), refused);
    // The refused sort and filter change neither checked item: sort stays 0 and filter stays -1.
    EXPECT_EQ(k.CheckedSort(), 0);
    EXPECT_EQ(k.CheckedFilter(), -1);
    // The queued true answers yes to the "Alles wissen" question. Even then no table or index file
    // is created.
    port.answers = {true};
    k.Wisregel1Click();
    EXPECT_FALSE(k.t2().Active());
    EXPECT_FALSE(fs::exists(TablePath()));
    EXPECT_FALSE(fs::exists(folder + "tel0.idx"));
    Stop();
}

// Reads the whole file as raw bytes, so two snapshots can be compared byte for byte.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A cut phone book is not packed at start: the user is told which file and what is wrong, a
// byte-equal copy of its files lies beside it, what it still holds is read, and a new entry is
// refused rather than written into it. "Alles wissen", asked for, empties it for use again.
TEST_F(KlapperCoreTest, ACutBookIsKeptToldAndOnlyRead) {
    AddEntries(kBook);
    // Cutting 2 * 400 bytes leaves a file holding 5 records while its header counts 7, as the
    // expected message spells out.
    fs::resize_file(TablePath(), fs::file_size(TablePath()) - 2 * 400);
    // Snapshots are taken before start-up, to prove later that neither the table nor its memo file
    // was rewritten.
    const std::string before = Bytes(TablePath());
    const std::string memoBefore = Bytes(folder + "belverintel.FPT");

    KlapperCore& k = Start();
    const std::vector<std::string> boxes = port.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("error: De klapper belverintel.DBF is beschadigd: het bestand is "
                             "afgekapt: de kop telt 7 records, het bestand bevat er 5. Het "
                             "bestand wordt niet opgeschoond of herschreven, alleen gelezen. Een "
                             "kopie van de bestanden zoals ze waren staat in " +
                                 folder + "beschadigd-belverintel-",
                             0),
              0u)
        << boxes[0];
    ASSERT_TRUE(k.Damage().has_value());
    // Damage() carries the folder of the copy the start-up made. Both files there must equal the
    // snapshots.
    const std::string copy = k.Damage()->copyFolder;
    EXPECT_EQ(Bytes(copy + "belverintel.DBF"), before);
    EXPECT_EQ(Bytes(copy + "belverintel.FPT"), memoBefore);
    EXPECT_TRUE(k.t2().Active());
    // Five records are held but one of them is marked deleted, so the label counts 4.
    EXPECT_EQ(k.CountLabel(), Count(4)) << "five held, one of them deleted";
    // A new entry into a damaged book throws instead of writing. Any insert left open is then
    // cancelled, so that Stop has nothing to post.
    EXPECT_ANY_THROW(k.nieuwautosave(Beller("0699999999", "Nieuw")));
    if (k.t2().State() == db::dsInsert) {
        k.t2().Cancel();
    }
    Stop();
    EXPECT_TRUE(Bytes(TablePath()) == before) << "the phone book was rewritten";

    // The damaged file is still there at the second start. Answering yes to "Alles wissen" clears
    // the damage, and a new entry is then written as the only record.
    port.answers = {true};
    KlapperCore& again = Start();
    again.Wisregel1Click();
    EXPECT_FALSE(again.Damage().has_value());
    EXPECT_TRUE(again.nieuwautosave(Beller("0699999999", "Nieuw")));
    EXPECT_EQ(RecordsOnDisk(), 1);
    Stop();
}

// Each case clears any filter, stands on an entry, and filters on that entry's value for the
// chosen field. A value holding a single quote is put in double quotes, and each filter text ends
// in a space.
TEST_F(KlapperCoreTest, FiltersNarrowToTheCurrentValue) {
    struct Filter {
        std::string naam;  // the entry to stand on
        int item;
        std::string text;
        int shown;
    };
    AddEntries(kBook);
    KlapperCore& k = Start();
    xbase::TTable& t = k.t2();
    for (const Filter& f :
         {Filter{"Müller", 4, "PLAATS = '' ", 1},
          Filter{"de Vries", 4, "PLAATS = \"'s-Hertogenbosch\" ", 2},
          Filter{"Müller", 1, "NAAM = 'Müller' ", 1}, Filter{"Jansen", 0, "VOORNAAM = '' ", 5}}) {
        SCOPED_TRACE(f.text);
        k.Geenfilter1Click();
        ASSERT_TRUE(t.Locate("NAAM", {db::TFieldValue(f.naam)}, 0));
        // kKlapperFilter maps the filter menu item to the field it compares.
        const std::string field = kKlapperFilter[static_cast<std::size_t>(f.item)].field;
        const std::string value = t.FieldByName(field).AsString();
        k.FilterOp(f.item);
        EXPECT_EQ(t.Filter(), f.text);
        EXPECT_TRUE(t.Filtered());
        // Every row still shown must carry the value of the entry that was stood on; the empty
        // first name of item 0 lets all five through.
        EXPECT_EQ(Column(field.c_str()), std::vector<std::string>(f.shown, value));
        EXPECT_EQ(k.CountLabel(), Count(f.shown));
        EXPECT_EQ(k.CheckedFilter(), f.item);
        EXPECT_EQ(k.FiltersCaption(), "Filters (aan)");
    }
    // "Geen filter" keeps the last filter text but switches filtering off. The caption then reads
    // "Filters (uit)", not the "Filters" shown at start.
    k.Geenfilter1Click();
    EXPECT_EQ(t.Filter(), "VOORNAAM = '' ");
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(Column("NUMMER").size(), static_cast<std::size_t>(kLive));
    EXPECT_EQ(k.CountLabel(), Count(kLive));
    EXPECT_EQ(k.CheckedFilter(), -1);
    EXPECT_EQ(k.FiltersCaption(), "Filters (uit)");
}

// With no answer queued the question is taken as no, and the book is left as it was. With yes it
// is emptied and reopened shared, all indexes are made again, and the stored order 2 is still the
// active one.
TEST_F(KlapperCoreTest, AllesWissenAsksThenEmptiesTheBookAndItsIndexes) {
    AddEntries(kBook);
    ini->WriteInteger("klapper", "sorterenop", 2);
    KlapperCore& k = Start();
    port.shown.clear();
    k.Wisregel1Click();
    EXPECT_EQ(port.Boxes(), (std::vector<std::string>{"ask: Alles wissen ?"}));
    EXPECT_EQ(k.CountLabel(), Count(kLive));
    EXPECT_EQ(Column("NUMMER").size(), static_cast<std::size_t>(kLive));

    port.answers = {true};
    k.Wisregel1Click();
    // Two boxes in all: the question from the first click and again from the second.
    EXPECT_EQ(port.Boxes().size(), 2u);
    EXPECT_TRUE(k.t2().Active());
    EXPECT_FALSE(k.t2().Exclusive());
    EXPECT_EQ(k.CountLabel(), Count(0));
    EXPECT_TRUE(Column("NUMMER").empty());
    for (int n = 0; n < kKlapperIndexes; ++n) {
        EXPECT_EQ(k.OrderNumber(n), n + 1) << n;
    }
    EXPECT_EQ(k.t2().IndexName(), "TEL2");
    EXPECT_EQ(port.busy, 0);
    // A filter on the empty book compares with an empty value.
    k.FilterOp(1);
    EXPECT_EQ(k.t2().Filter(), "NAAM = '' ");
    EXPECT_EQ(k.CountLabel(), Count(0));
    // The table is closed before the disk count is taken.
    k.t2().Close();
    EXPECT_EQ(RecordsOnDisk(), 0);
}

// An unknown number is appended and posted, leaving the table browsing. The fields Beller does not
// supply get their defaults, and no box is shown.
TEST_F(KlapperCoreTest, NieuwAppendsANewCallerWithTheDefaults) {
    AddEntries(kBook);
    KlapperCore& k = Start();
    ASSERT_TRUE(k.nieuw(Beller("0999", "Nieuw"), "monitor"));
    xbase::TTable& t = k.t2();
    EXPECT_EQ(t.State(), db::dsBrowse);
    EXPECT_EQ(k.CountLabel(), Count(kLive + 1));
    ASSERT_TRUE(k.FindNumber("0999", kCurrentOrder));
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"VOORNAAM", "Piet"},
        {"NAAM", "Nieuw"},
        {"AANHANGSEL", "jr"},
        {"STRAAT", "Dorpsstraat 1"},
        {"POSTCODE", "1234AB"},
        {"PLAATS", "Gouda"},
        {"AFWIJZEN", "0000000000"},
        {"GELUID", "Geen"},
        {"TIJD", "1111111111"},
        {"CMDLINE", "-"},
        {"OMSCHR", ""},
        {"EXTRA", ""},
        {"KLEUR", ""},
        {"ZOEKSTATUS", "Gekopieerd vanuit de Monitor"}};
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(t.FieldByName(field).AsString(), value) << field;
    }
    EXPECT_EQ(port.Boxes().size(), 0u);
}

// Jansen and Bakker share 0201234567, and in name order Bakker comes first, so Bakker's entry is
// the one overwritten. KLEUR keeps its value, while OMSCHR and GELUID go back to their defaults.
TEST_F(KlapperCoreTest, NieuwOverwritesTheFirstSharedEntryInTheCurrentOrder) {
    AddEntries(kBook);
    KlapperCore& k = Start();
    xbase::TTable& t = k.t2();
    k.Sorteren(2);
    ASSERT_TRUE(t.Locate("NAAM", {db::TFieldValue(std::string("Bakker"))}, 0));
    t.Edit();
    t.FieldByName("KLEUR").SetAsString("rood");
    t.FieldByName("OMSCHR").SetAsString("oude omschrijving");
    t.FieldByName("GELUID").SetAsString("bel.wav");
    t.Post();
    // A filter that hides both would make the entry look new.
    ASSERT_TRUE(t.Locate("NAAM", {db::TFieldValue(std::string("de Vries"))}, 0));
    // Filter item 4 on de Vries's town hides both entries that hold the number.
    k.FilterOp(4);

    port.answers = {true};
    ASSERT_TRUE(k.nieuw(Beller("0201234567", "Bakker BV"), "log"));
    EXPECT_EQ(
        port.Boxes(),
        (std::vector<std::string>{"ask: Telefoon nummer staat al in de klapper \rOverschrijven?"}));
    // The overwrite drops the filter, so all five entries are shown again.
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(k.CountLabel(), Count(kLive));
    EXPECT_EQ(Column("NAAM"),
              (std::vector<std::string>{"Bakker BV", "Jansen", "Müller", "Pietersen", "de Vries"}));
    ASSERT_TRUE(t.Locate("NAAM", {db::TFieldValue(std::string("Bakker BV"))}, 0));
    EXPECT_EQ(t.FieldByName("KLEUR").AsString(), "rood");
    EXPECT_EQ(t.FieldByName("OMSCHR").AsString(), "");
    EXPECT_EQ(t.FieldByName("GELUID").AsString(), "Geen");
}

// With no yes queued, the overwrite is declined and nieuw returns false with the record untouched.
// From "monitor" the monitor is shown again and the book hidden; from "log" the book is only
// hidden.
TEST_F(KlapperCoreTest, CancellingTheOverwriteWritesNothing) {
    struct Source {
        std::string name;
        std::vector<std::string> after;
    };
    AddEntries(kBook);
    KlapperCore& k = Start();
    for (const Source& s :
         {Source{"monitor", {"show monitor", "hide klapper"}}, Source{"log", {"hide klapper"}}}) {
        SCOPED_TRACE(s.name);
        port.shown.clear();
        EXPECT_FALSE(k.nieuw(Beller("0301111111", "Anders"), s.name));
        std::vector<std::string> expected = {
            "ask: Telefoon nummer staat al in de klapper \rOverschrijven?"};
        expected.insert(expected.end(), s.after.begin(), s.after.end());
        EXPECT_EQ(port.Boxes(), expected);
        EXPECT_EQ(k.t2().State(), db::dsBrowse);
        ASSERT_TRUE(k.FindNumber("0301111111", kCurrentOrder));
        EXPECT_EQ(k.t2().FieldByName("NAAM").AsString(), "de Vries");
        EXPECT_EQ(k.CountLabel(), Count(kLive));
    }
}

// With meteenopslaan off, the two new entries reach disk only at Stop; with it on, they reach it
// at once. The count runs over both passes, 2 and then 4.
TEST_F(KlapperCoreTest, StoredAtOnceAnotherOpenSeesTheNewEntries) {
    int stored = 0;
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce);
        monitor::instellingen.meteenopslaan = atOnce;
        KlapperCore& k = Start();
        // The tag keeps the numbers of the two passes apart, so the second pass appends rather
        // than overwrites.
        const std::string tag = atOnce ? "1" : "2";
        ASSERT_TRUE(k.nieuw(Beller("0" + tag, "Nieuw"), "monitor"));
        ASSERT_TRUE(k.nieuwautosave(Beller("00" + tag, "Auto")));
        stored += 2;
        EXPECT_EQ(k.CountLabel(), Count(stored));
        if (atOnce) {
            EXPECT_EQ(RecordsOnDisk(), stored);
        }
        Stop();
    }
    EXPECT_EQ(RecordsOnDisk(), stored);
}

// A grid insert fills NUMMER, NAAM and OMSCHR with "?". The count label changes only after Post,
// and again after Delete.
TEST_F(KlapperCoreTest, AGridInsertStartsWithQuestionMarksAndCountsAfterItsPost) {
    AddEntries(kBook);
    KlapperCore& k = Start();
    xbase::TTable& t = k.t2();
    t.Insert();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"NUMMER", "?"}, {"NAAM", "?"},          {"OMSCHR", "?"}, {"AFWIJZEN", "0000000000"},
        {"GELUID", ""},  {"TIJD", "1111111111"}, {"CMDLINE", ""}};
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(t.FieldByName(field).AsString(), value) << field;
    }
    t.Post();
    EXPECT_EQ(k.CountLabel(), Count(kLive + 1));
    t.Delete();
    EXPECT_EQ(k.CountLabel(), Count(kLive));
}

// Starting and stopping an empty book writes no records.
TEST_F(KlapperCoreTest, ClosingStoresOnlyAPendingEdit) {
    KlapperCore& k = Start();
    EXPECT_EQ(k.CountLabel(), Count(0));
    Stop();
    EXPECT_EQ(RecordsOnDisk(), 0);

    AddEntries(kBook);
    KlapperCore& again = Start();
    xbase::TTable& t = again.t2();
    t.First();
    t.Edit();
    t.FieldByName("NAAM").SetAsString("Bewerkt");
    // The entry forms leave their edit pending until the program ends.
    again.Destroy();
    KlapperCore& third = Start();
    ASSERT_TRUE(third.FindNumber("0201234567", 0));
    EXPECT_EQ(third.t2().FieldByName("NAAM").AsString(), "Bewerkt");
    EXPECT_EQ(third.CountLabel(), Count(kLive));
}

}  // namespace
}  // namespace book::testing
