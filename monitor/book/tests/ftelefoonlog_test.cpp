// The call-log window and its memo viewer offscreen, over a program folder with a call log.

#include "monitor/book/ftelefoonlog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/book/fmemolog.h"
#include "monitor/book/tests/log_fixture.h"
#include "platform/db/field.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/tests/text_fit.h"

namespace book::testing {
namespace {

// Fixture that opens the call-log window over the folder the base fixture prepares. grids holds
// the grid-layout ini, splash collects each start-up text the window reports through its callback,
// and dialogs records message boxes instead of showing them.
class TelefoonLogFormTest : public LogFolderTest {
  protected:
    void SetUp() override {
        LogFolderTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Opened only after the base SetUp has made the folder; on a skipped test grids stays null
        // and no test body runs.
        grids = std::make_unique<rtl::TIniFile>(folder + "belvodbgrid.ini");
    }
    void EndWindow() override {
        // The memo viewer is reset before the form because the memo test points it at the form's
        // data source, so the viewer never outlives the source it was given.
        memo.reset();
        form.reset();
    }

    TfTelefoonLog& Open() {
        // Any earlier window is destroyed and splash emptied first, so a second Open, as in the
        // restart test, records only its own start-up texts.
        form.reset();
        splash.clear();
        form = std::make_unique<TfTelefoonLog>(
            folder, *ini, *grids, [this](const std::string& text) { splash.push_back(text); });
        // FormCreate is called separately from construction; the checks on columns, sort choice,
        // counter and dialogs all depend on it having run.
        form->FormCreate();
        return *form;
    }

    // Reads the text the grid's model displays, not the field value, so it sees what a user sees,
    // such as the "(MEMO)" marker.
    std::string Cell(int row, int column) {
        QAbstractItemModel* model = form->g1->model();
        return model->data(model->index(row, column)).toString().toStdString();
    }

    // Columns are found by field name because the user can reorder them; -1 comes back when no
    // column has the field.
    int ColumnOf(const std::string& field) {
        for (int n = 0; n < form->g1->Columns().Count(); ++n) {
            if (form->g1->Columns()[n].FieldName() == field) {
                return n;
            }
        }
        return -1;
    }

    // Reads a section's keys in file order, which a TIniFile read does not reveal. A trailing CR
    // is dropped so CRLF files compare, and only lines holding '=' count. For example
    // "[ftelefoonlog]\r\ntop=10\r\n" gives {"top"}.
    std::vector<std::string> KeysOf(const std::string& file, const std::string& section) {
        std::ifstream in(file);
        std::vector<std::string> keys;
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty() && line.front() == '[') {
                // Each header line resets inside, so keys stop being collected at the next
                // section.
                inside = line == "[" + section + "]";
            } else if (inside && line.find('=') != std::string::npos) {
                keys.push_back(line.substr(0, line.find('=')));
            }
        }
        return keys;
    }

    ui::ScriptedDialogs dialogs;
    std::unique_ptr<rtl::TIniFile> grids;
    std::vector<std::string> splash;
    std::unique_ptr<TfTelefoonLog> form;
    std::unique_ptr<Tfmemolog> memo;
};

TEST_F(TelefoonLogFormTest, ShowsTheLogInDesignColumnsAndTheStoredOrder) {
    MakeLog(Calls());
    // Sort choice 3 is stored before opening, so the window must take it from the settings.
    ini->WriteInteger("telefoonlog", "sorterenop", 3);
    TfTelefoonLog& f = Open();

    // Exactly one splash text is expected, trailing space included.
    EXPECT_EQ(splash, (std::vector<std::string>{"Log database laden en indexen maken "}));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(f.Caption(), "Telefoon Log ");
    EXPECT_EQ(f.HelpContext(), 350);
    // With no saved bounds the window keeps its design geometry.
    EXPECT_EQ(f.geometry(), QRect(132, 125, 622, 447));
    EXPECT_EQ(f.FormFont().name, "Arial");
    EXPECT_FALSE(f.isVisible());

    // A width of 0 marks a column with no explicit width; POSTCODE and MEMO are only checked for
    // HasWidth being false.
    const std::vector<std::pair<std::string, int>> design = {
        {"DATUM", 67},       {"TIJD", 57},       {"NUMMER", 72},  {"VOORNAAM", 87},
        {"NAAM", 122},       {"AANHANGSEL", 99}, {"STRAAT", 114}, {"POSTCODE", 0},
        {"PLAATS", 162},     {"MSN", 84},        {"SOORT", 100},  {"ZOEKSTATUS", 136},
        {"CAPISTATUS", 119}, {"MEMO", 0}};
    ASSERT_EQ(f.g1->Columns().Count(), static_cast<int>(design.size()));
    for (int n = 0; n < f.g1->Columns().Count(); ++n) {
        SCOPED_TRACE(n);
        const ui::TColumn& column = f.g1->Columns()[n];
        EXPECT_EQ(column.FieldName(), design[static_cast<std::size_t>(n)].first);
        const int width = design[static_cast<std::size_t>(n)].second;
        EXPECT_EQ(column.HasWidth(), width != 0);
        if (width != 0) {
            EXPECT_EQ(column.Width(), width);
        }
    }

    EXPECT_TRUE(f.msorteren[3]->isChecked());
    EXPECT_EQ(f.lteller->text().toStdString(), "Aantal records: 4");
    // Under choice 3 the rows must come in naam order, ascending.
    const std::vector<std::string> names = Sorted(Calls(), "naam", false);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Cell(row, ColumnOf("NAAM")), names[static_cast<std::size_t>(row)]);
    }
    // The memo column shows the marker, not the text.
    EXPECT_EQ(Cell(0, ColumnOf("MEMO")), "(MEMO)");
}

TEST_F(TelefoonLogFormTest, AtItsDesignSizeTheWindowShowsItsTextsWhole) {
    MakeLog(Calls());
    TfTelefoonLog& f = Open();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.size(), QSize(622, 447));
    // The design's widths are Arial's: the window must get it, or its metric twin.
    EXPECT_EQ(QFontInfo(f.g1->font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(f.g1->Font().name, "Arial") << "the grid follows the window's font";

    f.g1->setFocus();
    f.mfilters[6]->trigger();  // "Filters (aan)" is the menu's widest state
    ASSERT_EQ(f.Filters1->title().toStdString(), "Filters (aan)");
    // Lets the retitled menu and the layout settle before any text is measured.
    QCoreApplication::processEvents();
    std::vector<std::string> cut = ui::testing::CutLabelsAndButtons(f);
    for (const std::string& c : ui::testing::CutMenuTitles(*f.MainMenu1)) {
        cut.push_back(c);
    }
    // Only the DATUM, TIJD and NUMMER columns are checked for cut text.
    for (const std::string& c : ui::testing::CutGridTexts(
             *f.g1, {ColumnOf("DATUM"), ColumnOf("TIJD"), ColumnOf("NUMMER")})) {
        cut.push_back(c);
    }
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_F(TelefoonLogFormTest, WindowBoundsAndFontFromTheSettings) {
    struct Case {
        const char* name;
        std::string belvo;
        std::string grid;
        QRect bounds;
        int fontSize;
    };
    // In the second case top and left apply, while zero sizes, colour and an empty font name keep
    // 8-point Arial. In the last case the grid ini's [log] left=300, top=200 replace belvo's 20
    // and 10, while belvo's width and height still give 700 by 500.
    const std::vector<Case> cases = {
        {"no section keeps the design", "", "", QRect(132, 125, 622, 447), 8},
        {"zeros keep the design font",
         "[ftelefoonlog]\r\ntop=10\r\nleft=20\r\nfontsize=0\r\nfontcolor=0\r\nfontname=\r\n", "",
         QRect(20, 10, 622, 447), 8},
        {"size and font applied", "[ftelefoonlog]\r\nwidth=700\r\nheight=500\r\nfontsize=11\r\n",
         "", QRect(132, 125, 700, 500), 11},
        {"the grid layout's position wins",
         "[ftelefoonlog]\r\ntop=10\r\nleft=20\r\nwidth=700\r\nheight=500\r\n",
         "[log]\r\nleft=300\r\ntop=200\r\n", QRect(300, 200, 700, 500), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(Calls());
        // trunc replaces the previous case's file; an empty string leaves an empty file.
        std::ofstream(folder + "belvo.ini", std::ios::trunc) << c.belvo;
        std::ofstream(folder + "belvodbgrid.ini", std::ios::trunc) << c.grid;
        TfTelefoonLog& f = Open();
        EXPECT_EQ(f.geometry(), c.bounds);
        EXPECT_EQ(f.FormFont().size, c.fontSize);
        EXPECT_EQ(f.FormFont().name, "Arial");
        EXPECT_EQ(f.FormFont().color, ui::clWindowText);
        // The window is destroyed before the next case rewrites the log and both ini files.
        form.reset();
    }
}

TEST_F(TelefoonLogFormTest, RestartRestoresTheChangedLayoutAndChoice) {
    MakeLog(Calls());
    TfTelefoonLog& f = Open();
    f.show();
    // DATUM, column 0, is widened to 150, then TIJD is moved in front of it, so DATUM should come
    // back at index 1 with width 150.
    f.g1->Columns()[0].SetWidth(150);
    f.g1->Columns().Move(1, 0);
    f.msorteren[5]->trigger();
    f.move(40, 30);
    // close succeeds, yet the window is only hidden.
    ASSERT_TRUE(f.close());

    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.t1().Active()) << "the window is only hidden";
    // The window's section must hold these seven keys in this written order.
    EXPECT_EQ(KeysOf(folder + "belvo.ini", "ftelefoonlog"),
              (std::vector<std::string>{"top", "width", "left", "height", "fontsize", "fontcolor",
                                        "fontname"}));
    EXPECT_EQ(ini->ReadInteger("telefoonlog", "sorterenop", -1), 5);
    EXPECT_EQ(monitor::instellingen.logsortering, 5);
    // The saved grid layout stores the first column under "log0", which must now be TIJD.
    EXPECT_EQ(grids->ReadString("log0", "fieldname", ""), "TIJD");
    // Closing leaves all four records in the log file.
    EXPECT_EQ(RecordsInFile(Real(), LogPath()), 4);

    form.reset();
    TfTelefoonLog& again = Open();
    EXPECT_EQ(again.g1->Columns()[0].FieldName(), "TIJD");
    EXPECT_EQ(again.g1->Columns()[1].FieldName(), "DATUM");
    EXPECT_EQ(again.g1->Columns()[1].Width(), 150);
    EXPECT_EQ(again.pos(), QPoint(40, 30));
    EXPECT_TRUE(again.msorteren[5]->isChecked());
    // Choice 5 is checked through POSTCODE: the first row must hold the smallest postcode.
    EXPECT_EQ(Cell(0, ColumnOf("POSTCODE")), Sorted(Calls(), "postcode", false).front());
}

TEST_F(TelefoonLogFormTest, StartUpFailuresReachTheDialogService) {
    // MakeLog is not called, so the log table is absent and start-up must fail.
    Open();  // no table in the folder
    std::vector<std::string> texts;
    for (const ui::ScriptedDialogs::Shown& s : dialogs.shown()) {
        EXPECT_EQ(s.type, ui::MsgDlgType::Error);
        EXPECT_EQ(s.buttons, static_cast<unsigned>(ui::mbOK));
        texts.push_back(s.text);
    }
    // One box, naming the file and why: the pack and the reopen that cannot run without the
    // file say nothing of their own.
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    // rfind with position 0 tests that the text starts with this prefix.
    EXPECT_EQ(texts[0].rfind("Wissen: Fout bij openen:belverinlog.DBF: IDAPI Error : 10024", 0), 0u)
        << texts[0];
    EXPECT_NE(texts[0].find("does not exist"), std::string::npos) << texts[0];
    // After the failed start the table stays inactive and no sort item is checked.
    EXPECT_FALSE(form->t1().Active());
    for (QAction* item : form->msorteren) {
        EXPECT_FALSE(item->isChecked());
    }
}

TEST_F(TelefoonLogFormTest, MemoViewerFollowsTheCurrentRow) {
    MakeLog(Calls());
    ini->WriteInteger("telefoonlog", "sorterenop", 3);
    memo = std::make_unique<Tfmemolog>();
    TfTelefoonLog& f = Open();
    // Bound after Open, once FormCreate has set up the data source.
    memo->SetDataSource(&f.DataSource1());

    EXPECT_EQ(memo->Caption(), "Memo log bestand");
    EXPECT_TRUE(memo->StayOnTop());
    EXPECT_TRUE(memo->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(memo->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(memo->isVisible());

    // In naam order the first row is Aalders with memo "teruggebeld", and the next is Bakker with
    // an empty memo.
    f.t1().First();
    EXPECT_EQ(memo->DBText1->text().toStdString(), "Aalders");
    EXPECT_EQ(memo->DBMemo1->toPlainText().toStdString(), "teruggebeld");
    f.t1().Next();
    EXPECT_EQ(memo->DBText1->text().toStdString(), "Bakker");
    EXPECT_EQ(memo->DBMemo1->toPlainText().toStdString(), "");

    memo->show();
    // The viewer has no close button, so BitBtn1 is how it is hidden.
    QTest::mouseClick(memo->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(memo->isVisible());
}

}  // namespace
}  // namespace book::testing
