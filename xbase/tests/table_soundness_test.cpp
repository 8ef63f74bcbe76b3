// A table's soundness read from its files, as start-up and the setup's carry-over check it before
// they rely on a table: tables built byte by byte, whole and spoiled.

#include "xbase/table_soundness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace xbase::testing {
namespace {

namespace fs = std::filesystem;

// Builds a small table file and its memo file in memory, byte by byte. For each case a fresh copy
// is spoiled in one way, both files are written to a new temporary folder, and the test checks
// what CheckTableSoundness reports. PutLe and PutBe write numbers little- and big-endian, which is
// how the table header and the memo header store them. Table builds the sound pair, and the
// fixture gives each test its own folder and removes it afterwards. A sound result must count five
// records. A damaged result must name the file at fault and give a reason that starts with the
// expected text.
void PutLe(std::string& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // Byte i takes bits 8i to 8i+7 of v, lowest first. For example, 97 in 2 bytes is written
        // as 0x61, 0x00.
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void PutBe(std::string& b, std::size_t at, std::uint32_t v, int bytes) {
    // Writes the low `bytes` bytes of v, highest first. For example, 13 in 4 bytes is written as
    // 00 00 00 0D.
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] =
            static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
    }
}

// A table of NAAM C 10 and MEMO M 10, five records, each with a memo of its own in the memo
// file (block size 64, memo n in block 8 + n); the second record deleted.
struct Table {
    static constexpr int kRecords = 5;
    // 32 header bytes, 32 bytes for each of the two field descriptors, and one terminator byte: 97
    // in all.
    static constexpr std::size_t kHeader = 32 + 2 * 32 + 1;
    // One delete-flag byte, 10 bytes for NAAM and 10 for the memo pointer: 21 in all.
    static constexpr std::size_t kRecord = 1 + 10 + 10;
    std::string dbf;
    std::string fpt;

    Table() {
        dbf.assign(kHeader, '\0');
        dbf[0] = static_cast<char>(0xF5);
        // The record count goes at offset 4, the header length at 8 and the record length at 10,
        // each little-endian.
        PutLe(dbf, 4, kRecords, 4);
        PutLe(dbf, 8, kHeader, 2);
        PutLe(dbf, 10, kRecord, 2);
        // Each field descriptor holds its name at its start, its type at byte 11 and its width at
        // byte 16.
        dbf.replace(32, 4, "NAAM");
        dbf[32 + 11] = 'C';
        dbf[32 + 16] = 10;
        dbf.replace(64, 4, "MEMO");
        dbf[64 + 11] = 'M';
        dbf[64 + 16] = 10;
        // 0x0D ends the field list at the byte just after the two descriptors. The "no end" case
        // overwrites this byte.
        dbf[96] = 0x0D;
        // The memo file starts with a 512-byte header. With block size 64, block n starts at byte
        // 64n, so the first memo, in block 8, starts at byte 512.
        fpt.assign(512, '\0');
        // Offset 0 holds 8 + kRecords = 13, one past the block of the last memo.
        PutBe(fpt, 0, 8 + kRecords, 4);
        PutBe(fpt, 6, 64, 2);
        for (int n = 0; n < kRecords; ++n) {
            // The second record, at index 1, carries the '*' delete flag.
            std::string record = n == 1 ? "*" : " ";
            // "naam n" is 6 characters and is padded with 4 spaces to NAAM's width of 10.
            record += ("naam " + std::to_string(n)).append(4, ' ');
            char pointer[11];
            // The memo pointer is the block number written as 10 zero-padded digits, for example
            // 0000000008 for the first record.
            std::snprintf(pointer, sizeof pointer, "%010d", 8 + n);
            dbf += record + pointer;
            std::string block(64, '\0');
            const std::string memo = "memo " + std::to_string(n);
            // Each block holds 1 at offset 0, the memo's length at offset 4 and its text from
            // offset 8.
            PutBe(block, 0, 1, 4);
            PutBe(block, 4, static_cast<std::uint32_t>(memo.size()), 4);
            block.replace(8, memo.size(), memo);
            fpt += block;
        }
        // A 0x1A byte follows the last record as the table file's end-of-file byte.
        dbf += '\x1A';
    }
};

class TableSoundnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer. Each
        // test gets a new, empty folder.
        std::string pattern = fs::temp_directory_path() / "soundness-XXXXXX";
        folder = std::string(mkdtemp(pattern.data())) + "/";
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::string& bytes) const {
        // Writes the bytes unchanged and replaces any earlier file of that name.
        std::ofstream(folder + name, std::ios::binary) << bytes;
    }

    std::string folder;
};

TEST_F(TableSoundnessTest, EveryContradictionOfTheFilesIsNamedAndWholeTablesPass) {
    struct Case {
        const char* what;
        std::function<void(Table&)> spoil;
        std::string file;    // empty: sound
        std::string reason;  // the start of it
    };
    // The first four cases must stay sound with a count of 5: a missing end-of-file byte, a record
    // beyond the header's count, and a blank memo pointer are all accepted. Each later case breaks
    // one thing and must name the file at fault.
    const std::vector<Case> cases = {
        {"as made", [](Table&) {}, "", ""},
        {"without the end-of-file byte", [](Table& t) { t.dbf.pop_back(); }, "", ""},
        {"a record past the count, as an append leaves it before it counts",
         [](Table& t) { t.dbf.insert(t.dbf.size() - 1, " naam 5       0000000000"); }, "", ""},
        {"no memo in a record", [](Table& t) { t.dbf.replace(Table::kHeader + 11, 10, 10, ' '); },
         "", ""},
        {"the file cut inside a record",
         [](Table& t) { t.dbf.resize(Table::kHeader + 3 * Table::kRecord + 7); }, "T.DBF",
         "het bestand is afgekapt: de kop telt 5 records, het bestand bevat er 3"},
        {"the file cut inside its header", [](Table& t) { t.dbf.resize(20); }, "T.DBF",
         "het bestand is te kort voor een kop (20 bytes)"},
        {"a header length past the file", [](Table& t) { PutLe(t.dbf, 8, 60000, 2); }, "T.DBF",
         "de kop geeft een koplengte van 60000 bytes op, het bestand is "},
        {"a record length of 0", [](Table& t) { PutLe(t.dbf, 10, 0, 2); }, "T.DBF",
         "de kop geeft een recordlengte van 0 op"},
        {"a record length its fields do not make", [](Table& t) { PutLe(t.dbf, 10, 22, 2); },
         "T.DBF",
         "de kop spreekt zichzelf tegen: een record is volgens de kop 22 bytes, de velden zijn "
         "samen 21 bytes"},
        {"a field of width 0", [](Table& t) { t.dbf[64 + 16] = 0; }, "T.DBF",
         "veld 2 in de kop heeft geen naam of breedte"},
        {"no end to the field list", [](Table& t) { t.dbf[96] = 'X'; }, "T.DBF",
         "de lijst van velden loopt voorbij het einde van de kop"},
        {"the memo file gone", [](Table& t) { t.fpt.clear(); }, "T.FPT",
         "het memobestand ontbreekt"},
        {"the memo file cut inside its header", [](Table& t) { t.fpt.resize(100); }, "T.FPT",
         "het memobestand is te kort voor een kop (100 bytes)"},
        {"a memo block size of 0", [](Table& t) { PutBe(t.fpt, 6, 0, 2); }, "T.FPT",
         "de kop van het memobestand geeft een blokgrootte van 0 op"},
        {"the memo file cut inside the last memo",
         [](Table& t) { t.fpt.resize(512 + 4 * 64 + 11); }, "T.FPT",
         "het memobestand is afgekapt (779 bytes): het memo van record 5 (blok 12) loopt voorbij "
         "het einde"},
        {"the memo file cut inside the last memo's block header",
         [](Table& t) { t.fpt.resize(512 + 4 * 64 + 4); }, "T.FPT",
         "het memobestand is afgekapt (772 bytes): het memo van record 5 (blok 12) ligt buiten "
         "het bestand"},
        {"the memo file cut before a deleted record's memo",
         [](Table& t) {
             // Keeps the memo header and two blocks, 640 bytes, so blocks 10 to 12 are gone.
             t.fpt.resize(512 + 2 * 64);
             // Records 3 to 5 lose their memo pointers, so only record 1 can point beyond the end.
             t.dbf.replace(Table::kHeader + 2 * Table::kRecord + 11, 10, 10, ' ');
             t.dbf.replace(Table::kHeader + 3 * Table::kRecord + 11, 10, 10, ' ');
             t.dbf.replace(Table::kHeader + 4 * Table::kRecord + 11, 10, 10, ' ');
             // Record 1 now points to block 10, which would start at byte 640, just past the end.
             // Record 2, the deleted one, keeps block 9, bytes 576 to 639, inside the file.
             t.dbf.replace(Table::kHeader + 0 * Table::kRecord + 11, 10, "0000000010");
         },
         "T.FPT",
         "het memobestand is afgekapt (640 bytes): het memo van record 1 (blok 10) ligt buiten "
         "het bestand"},
        {"a memo pointer into the memo file's header",
         [](Table& t) { t.dbf.replace(Table::kHeader + 11, 10, "0000000002"); }, "T.FPT",
         "het memobestand is afgekapt (832 bytes): het memo van record 1 (blok 2) ligt buiten "
         "het bestand"},
        {"a memo pointer that is no number",
         [](Table& t) { t.dbf.replace(Table::kHeader + 11, 10, "00000000x8"); }, "T.DBF",
         "de memoverwijzing van record 1 is onleesbaar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first, so a case that writes no memo file really has none.
        fs::remove(folder + "T.DBF");
        fs::remove(folder + "T.FPT");
        Table table;
        c.spoil(table);
        Write("T.DBF", table.dbf);
        // An emptied memo file is not written at all. This is how the "memo file gone" case
        // removes it.
        if (!table.fpt.empty()) {
            Write("T.FPT", table.fpt);
        }
        // Cut to 779 bytes, block 12 starts at 768 and its text at 776, but "memo 4" needs bytes
        // up to 782, so it runs past the end. Cut to 772, even its 8-byte block header ends past
        // the file. Block 2 starts at byte 128, inside the 512-byte header, so it counts as
        // outside the memos even though the file is 832 bytes.
        const TableSoundness found = CheckTableSoundness(folder + "T.DBF");
        EXPECT_TRUE(found.exists);
        if (c.file.empty()) {
            EXPECT_TRUE(found.Sound()) << found.damage->file << ": " << found.damage->reason;
            EXPECT_EQ(found.counted, 5u);
            continue;
        }
        ASSERT_TRUE(found.damage.has_value());
        EXPECT_EQ(found.damage->file, c.file);
        // rfind(..., 0) == 0 checks that the reason begins with the expected text, so figures
        // after it, such as the actual file size, are not pinned.
        EXPECT_EQ(found.damage->reason.rfind(c.reason, 0), 0u) << found.damage->reason;
    }
}

// The files are found as the engine finds them: without regard to case, the memo file's
// extension in the case of the table's.
TEST_F(TableSoundnessTest, FilesAreFoundWithoutRegardToCase) {
    const Table table;
    Write("Klapper.dbf", table.dbf);
    Write("KLAPPER.FPT", table.fpt);
    // The table is asked for as klapper.DBF, which matches neither file's case on disk.
    const TableSoundness found = CheckTableSoundness(folder + "klapper.DBF");
    EXPECT_TRUE(found.Sound()) << found.damage->reason;
    // TableFiles gives the names as they are on disk, the table first and the memo file second.
    EXPECT_EQ(TableFiles(folder + "klapper.DBF"),
              (std::vector<std::string>{folder + "Klapper.dbf", folder + "KLAPPER.FPT"}));

    // A table that is not there is no damage: its open says so.
    const TableSoundness absent = CheckTableSoundness(folder + "nergens.DBF");
    EXPECT_FALSE(absent.exists);
    EXPECT_FALSE(absent.damage.has_value());
    EXPECT_TRUE(TableFiles(folder + "nergens.DBF").empty());

    // Named by its own file only when another one is at fault.
    EXPECT_EQ((TableDamage{"Klapper.dbf", "kapot"}.Text("klapper.DBF")), "kapot");
    EXPECT_EQ((TableDamage{"KLAPPER.FPT", "kapot"}.Text("klapper.DBF")), "KLAPPER.FPT: kapot");
}

}  // namespace
}  // namespace xbase::testing
