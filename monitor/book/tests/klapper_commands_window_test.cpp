// The phone-book window's commands driven offscreen through its menus, grid and dial button
// over the engine library.

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/book/f_zoeken.h"
#include "monitor/book/fimporterenkomma.h"
#include "monitor/book/fmemo.h"
#include "monitor/book/ftelefoonklapper.h"
#include "monitor/book/ftelklapperedit.h"
#include "monitor/book/printdbgrids.h"
#include "monitor/book/tests/klapper_fixture.h"
#include "monitor/book/zoeken.h"
#include "monitor/settings.h"
#include "platform/db/field.h"
#include "platform/os/desktop_dialer.h"
#include "platform/os/recording_dialer.h"
#include "platform/rtl/whole_file.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/font_spec.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/scripted_dialogs.h"
#include "xbase/table.h"
#include "xbase/xbase_component.h"

namespace book::testing {
namespace {

// The grid column the helpers read names from; RowPoint clicks land in it.
constexpr int kNaamColumn = 2;

// Entries "0001" .. with names "Naam 001" ..; every tenth lives in Gouda, the rest in Utrecht.
std::vector<Entry> Book(int count) {
    std::vector<Entry> entries;
    for (int i = 1; i <= count; ++i) {
        char nummer[16];
        char naam[24];
        // %04d and %03d zero-pad, so 7 gives "0007" and "Naam 007". Every tenth entry is Gouda, so
        // 200 entries hold 20 Gouda entries, which the export test relies on.
        std::snprintf(nummer, sizeof nummer, "%04d", i);
        std::snprintf(naam, sizeof naam, "Naam %03d", i);
        entries.push_back({nummer, naam, i % 10 == 0 ? "Gouda" : "Utrecht"});
    }
    return entries;
}

// Fixture that opens the phone-book window with scripted dialogs and a RecordingDialer installed
// as the process-wide dialer, so dial-button presses are recorded instead of dialled.
class KlapperCommandsTest : public KlapperTest {
  protected:
    void SetUp() override {
        KlapperTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        gridIni = std::make_unique<rtl::TIniFile>(folder + "belvodbgrid.ini");
        // Installed after the base SetUp; TearDown removes it before the dialer member is
        // destroyed.
        os::SetDialer(&dialer);
    }
    void TearDown() override {
        os::SetDialer(nullptr);
        // The window is destroyed before the memo because SetMemo hands it a pointer to that memo.
        window.reset();
        memo.reset();
        KlapperTest::TearDown();
    }

    TFTelefoonklapper& Open() {
        window = std::make_unique<TFTelefoonklapper>(*ini, *gridIni, folder);
        window->FormCreate();
        // Shown so grid rows have on-screen rectangles for the mouse clicks to hit.
        window->show();
        return *window;
    }

    // The item of a menu of the bar, by their captions.
    QAction& Item(const char* menu, const char* item) {
        for (QAction* m : window->findChild<QMenuBar*>()->actions()) {
            if (m->text() == menu && m->menu() != nullptr) {
                for (QAction* a : m->menu()->actions()) {
                    if (a->text() == item) {
                        return *a;
                    }
                }
            }
        }
        // A missing item records a failure and returns one unowned static action, so the caller's
        // trigger does nothing instead of dereferencing null.
        ADD_FAILURE() << menu << " / " << item;
        static QAction none;
        return none;
    }

    std::vector<std::string> Items(const char* menu) {
        std::vector<std::string> items;
        for (QAction* m : window->findChild<QMenuBar*>()->actions()) {
            if (m->text() == menu && m->menu() != nullptr) {
                for (QAction* a : m->menu()->actions()) {
                    // Separators are listed as "-" so the expected lists can show where they fall.
                    items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
                }
            }
        }
        return items;
    }

    // The centre of a grid row, in the viewport.
    QPoint RowPoint(int row) {
        ui::TDBGrid& g = window->g2();
        // The centre of the naam cell of that row, in viewport coordinates as QTest mouse calls
        // expect.
        return g.visualRect(g.model()->index(row, kNaamColumn)).center();
    }

    std::vector<std::string> GridNames() {
        QAbstractItemModel* model = window->g2().model();
        std::vector<std::string> names;
        for (int row = 0; row < model->rowCount(); ++row) {
            names.push_back(model->data(model->index(row, kNaamColumn)).toString().toStdString());
        }
        return names;
    }

    // Counts edit windows among all top-level widgets, to prove a window is reused and later freed
    // rather than duplicated.
    int EditWindows() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            count += qobject_cast<TFtelklapperedit*>(w) != nullptr ? 1 : 0;
        }
        return count;
    }

    ui::ScriptedDialogs dialogs;
    os::RecordingDialer dialer;
    std::unique_ptr<rtl::TIniFile> gridIni;
    std::unique_ptr<Tfmemo> memo;
    std::unique_ptr<TFTelefoonklapper> window;
};

TEST_F(KlapperCommandsTest, TheMenusHoldTheCommandsInTheirOrder) {
    AddEntries(Book(3));
    TFTelefoonklapper& w = Open();
    EXPECT_EQ(Items("Instellingen"), (std::vector<std::string>{"Lettertype", "Memo zichtbaar"}));
    EXPECT_EQ(Items("Rapport/Printen"), std::vector<std::string>{"Rapport maken"});
    EXPECT_EQ(Items("Wissen"), (std::vector<std::string>{"Geselecteerde regels", "Alles wissen"}));
    EXPECT_EQ(Items("Import/Export"),
              (std::vector<std::string>{"Exporteren: Comma Separated Values (CSV)",
                                        "Exporteren: Gescheiden door spaties", "-",
                                        "Importeren: Comma Separated Values (CSV)"}));
    EXPECT_EQ(Items("Zoeken"), std::vector<std::string>{"Zoek"});
    EXPECT_EQ(w.bbel().toolTip().toStdString(), "Nummer bellen (Phone Dailer)");
}

TEST_F(KlapperCommandsTest, DoubleClickAndEnterOpenOneEditWindowOnTheRecord) {
    AddEntries(Book(5));
    TFTelefoonklapper& w = Open();
    ui::TDBGrid& g = w.g2();
    // As a hand does it: the first click of the two lands on the row.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, RowPoint(2));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, RowPoint(2));
    TFtelklapperedit* edit = w.EditWindow();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(w.Core().t2().FieldByName("naam").AsString(), "Naam 003");

    // Again: the same window comes forward.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, RowPoint(3));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, RowPoint(3));
    // The second double-click brings the same window forward on the newly clicked record, Naam
    // 004.
    EXPECT_EQ(w.EditWindow(), edit);
    EXPECT_EQ(w.Core().t2().FieldByName("naam").AsString(), "Naam 004");
    EXPECT_EQ(EditWindows(), 1);

    // Closed, it is freed; Enter opens a new one on the current record.
    edit->close();
    // close schedules deletion; delivering DeferredDelete events frees the window, after which
    // EditWindow reports null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.EditWindow(), nullptr);
    EXPECT_EQ(EditWindows(), 0);
    g.setFocus();
    // Down moves from Naam 004 to Naam 005, and Return opens a new edit window there.
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Return);
    ASSERT_NE(w.EditWindow(), nullptr);
    EXPECT_EQ(EditWindows(), 1);
    EXPECT_EQ(w.Core().t2().FieldByName("naam").AsString(), "Naam 005");
}

TEST_F(KlapperCommandsTest, TheOtherWindowsOpenOnThePhoneBook) {
    AddEntries(Book(5));
    TFTelefoonklapper& w = Open();
    memo = std::make_unique<Tfmemo>();
    // The memo is bound to the core's data source and handed to the window, so "Memo zichtbaar"
    // has a window to show.
    memo->SetDataSource(&w.Core().DataSource2());
    w.SetMemo(memo.get());

    Item("Instellingen", "Memo zichtbaar").trigger();
    EXPECT_TRUE(memo->isVisible());

    Item("Rapport/Printen", "Rapport maken").trigger();
    Tprintdbgridsform* chooser = Tprintdbgridsform::Current();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle().toStdString(), "Print DBgrid: Telefoonklapper");
    EXPECT_EQ(chooser->ListBox().count(), 17);
    chooser->close();

    Item("Import/Export", "Importeren: Comma Separated Values (CSV)").trigger();
    ASSERT_NE(TFimporterenkomma::Current(), nullptr);
    EXPECT_TRUE(TFimporterenkomma::Current()->isVisible());

    Item("Zoeken", "Zoek").trigger();
    ASSERT_NE(Tf_zoeken::Current(), nullptr);
    // Searching is aimed at the window's own t2 table.
    EXPECT_EQ(zoeken().Doel().data, &w.Core().t2());

    // The windows on this phone book go with it.
    window.reset();
    // Destroying the window and flushing deferred deletes must close the import and search windows
    // and clear the search target.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFimporterenkomma::Current(), nullptr);
    EXPECT_EQ(Tf_zoeken::Current(), nullptr);
    EXPECT_EQ(zoeken().Doel().data, nullptr);
}

TEST_F(KlapperCommandsTest, DeletingMarkedRowsAsksAndLeavesTheNormalCursor) {
    monitor::instellingen.meteenopslaan = true;
    AddEntries(Book(200));
    TFTelefoonklapper& w = Open();
    ui::TDBGrid& g = w.g2();
    for (int row : {1, 3, 6}) {
        // Ctrl-clicks mark rows 1, 3 and 6, which hold Naam 002, Naam 004 and Naam 007.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(row));
    }
    ASSERT_EQ(g.SelectedRows().Count(), 3);

    // Cancel keeps all 200 rows, and the busy cursor must not be left behind.
    dialogs.AnswerMessage(ui::mrCancel);
    Item("Wissen", "Geselecteerde regels").trigger();
    EXPECT_EQ(GridNames().size(), 200u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Geselecteerde regels wissen ?");
    EXPECT_EQ(dialogs.shown()[0].type, ui::MsgDlgType::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, unsigned{ui::mbYes | ui::mbCancel});

    dialogs.AnswerMessage(ui::mrYes);
    Item("Wissen", "Geselecteerde regels").trigger();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const std::vector<std::string> names = GridNames();
    // Removing Naam 002, 004 and 007 leaves 197 rows starting 001, 003, 005, 006, 008.
    ASSERT_EQ(names.size(), 197u);
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + 5),
        (std::vector<std::string>{"Naam 001", "Naam 003", "Naam 005", "Naam 006", "Naam 008"}));
    EXPECT_EQ(w.lteller().text().toStdString(), "Aantal records: 197");
}

// What the clicks mark is what "Geselecteerde regels" deletes; nothing marked, nothing deleted.
TEST_F(KlapperCommandsTest, GeselecteerdeRegelsDeletesTheRowsTheClicksMarked) {
    AddEntries(Book(20));
    TFTelefoonklapper& w = Open();
    ui::TDBGrid& g = w.g2();
    auto names = [this](std::size_t count) {
        const std::vector<std::string> all = GridNames();
        return std::vector<std::string>(all.begin(), all.begin() + std::min(count, all.size()));
    };
    auto remove = [this] {
        dialogs.AnswerMessage(ui::mrYes);
        Item("Wissen", "Geselecteerde regels").trigger();
    };

    // A plain click marks row 2, Naam 003, alone, so only it goes.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, RowPoint(2));
    remove();
    EXPECT_EQ(names(4), (std::vector<std::string>{"Naam 001", "Naam 002", "Naam 004", "Naam 005"}));

    // Of the 19 left, row 1 to row 3 holds Naam 002, 004 and 005, and row 6 holds Naam 008.
    // Removing those four leaves 15 rows starting 001, 006, 007, 009.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, RowPoint(1));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(3));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(6));
    remove();
    EXPECT_EQ(names(4), (std::vector<std::string>{"Naam 001", "Naam 006", "Naam 007", "Naam 009"}));
    EXPECT_EQ(w.lteller().text().toStdString(), "Aantal records: 15");

    // The only mark taken away again: the question comes, nothing goes.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, RowPoint(0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(0));
    ASSERT_EQ(g.SelectedRows().Count(), 0);
    remove();
    EXPECT_EQ(GridNames().size(), 15u);
    // One question per remove call, whether or not anything was marked.
    EXPECT_EQ(dialogs.shown().size(), 3u);
}

TEST_F(KlapperCommandsTest, TheExportsAskForAFileAndWriteTheVisibleRecords) {
    AddEntries(Book(200));
    TFTelefoonklapper& w = Open();
    // Standing on a Gouda entry, filter on the town.
    w.Core().t2().First();
    // From the first entry, MoveBy(9) stands on Naam 010, a Gouda entry in default order; filter
    // item 4 then keeps the 20 Gouda rows.
    w.Core().t2().MoveBy(9);
    w.FilterMenu().actions()[4]->trigger();
    ASSERT_EQ(GridNames().size(), 20u);

    struct Case {
        const char* item;
        const char* filter;
        const char* ext;
        const char* file;
        std::string firstLine;
    };
    // The CSV line quotes each field and shows an empty second field. The space-separated line
    // pads "0010" with 38 spaces before the name.
    const Case cases[] = {
        {"Exporteren: Comma Separated Values (CSV)",
         "Comma Separated Values (CSV)|*.csv|Alles  (*.*)|*.*|Tekst (txt)|*.txt", "csv",
         "gouda.csv", "\"0010\",\"\",\"Naam 010\","},
        {"Exporteren: Gescheiden door spaties",
         "Alles  (*.*)|*.*|LOG (log)|*.log|Tekst (txt)|*.txt", "txt", "gouda.txt",
         "0010" + std::string(38, ' ') + "Naam 010 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string target = folder + c.file;
        // A cancelled save dialog must write no file.
        dialogs.AnswerFile(std::nullopt);
        Item("Import/Export", c.item).trigger();
        EXPECT_FALSE(rtl::ReadWholeFile(target).has_value());

        dialogs.AnswerFile(target);
        Item("Import/Export", c.item).trigger();
        const ui::ScriptedDialogs::Shown& shown = dialogs.shown().back();
        EXPECT_EQ(shown.kind, ui::ScriptedDialogs::Kind::Save);
        EXPECT_EQ(shown.file.filter, c.filter);
        EXPECT_EQ(shown.file.defaultExt, c.ext);
        EXPECT_TRUE(shown.file.overwritePrompt);
        const std::string text = rtl::ReadWholeFile(target).value_or("");
        EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << text.substr(0, 80);
        // One line per visible record, so 20 newlines and no header.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(KlapperCommandsTest, AChosenFontReachesEveryColumnAndItsTitleAndIsKept) {
    AddEntries(Book(3));
    {
        TFTelefoonklapper& w = Open();
        ui::TColumn& naam = w.g2().Columns()[kNaamColumn];
        // The naam column is made bold first, to show that its own style survives a font chosen
        // for the whole window.
        ui::FontSpec bold = naam.Font();
        bold.bold = true;
        naam.SetFont(bold);
        // The chosen font is DejaVu Serif, 14 points, red.
        const ui::FontSpec chosen{"DejaVu Serif", 14, ui::clRed, false, true, false, false};
        dialogs.AnswerFont(chosen);
        Item("Instellingen", "Lettertype").trigger();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, ui::ScriptedDialogs::Kind::Font);
        EXPECT_EQ(w.FormFont(), chosen);
        EXPECT_EQ(w.g2().Font(), chosen);
        for (int i = 0; i < w.g2().Columns().Count(); ++i) {
            ui::TColumn& column = w.g2().Columns()[i];
            for (const ui::FontSpec& f : {column.Font(), column.Title().Font()}) {
                EXPECT_EQ(f.name, "DejaVu Serif") << i;
                EXPECT_EQ(f.size, 14) << i;
                EXPECT_EQ(f.color, ui::clRed) << i;
            }
        }
        // The menu bar keeps the menu font, so every menu stays in reach.
        const QFont barFont = w.findChild<QMenuBar*>()->font();
        EXPECT_EQ(barFont.family().toStdString(), ui::MenuBarFont().family().toStdString());
        EXPECT_EQ(barFont.pointSizeF(), ui::MenuBarFont().pointSizeF());
        // Each column keeps its own style.
        EXPECT_TRUE(naam.Font().bold);
        EXPECT_FALSE(w.g2().Columns()[0].Font().bold);

        // A cancelled dialog changes nothing.
        dialogs.AnswerFont(std::nullopt);
        Item("Instellingen", "Lettertype").trigger();
        EXPECT_EQ(w.FormFont(), chosen);
        // The window is closed and destroyed; reopening checks that the font, colour and size come
        // back from the settings.
        window->close();
        window.reset();
    }
    TFTelefoonklapper& again = Open();
    EXPECT_EQ(again.FormFont().name, "DejaVu Serif");
    for (int i = 0; i < again.g2().Columns().Count(); ++i) {
        ui::TColumn& column = again.g2().Columns()[i];
        EXPECT_EQ(column.Font().name, "DejaVu Serif") << i;
        EXPECT_EQ(column.Title().Font().color, ui::clRed) << i;
        EXPECT_EQ(column.Title().Font().size, 14) << i;
    }
}

TEST_F(KlapperCommandsTest, TheDialButtonDialsTheCurrentEntry) {
    // The second entry has no number.
    AddEntries({{"0201234567", "Jansen"}, {"", "Zonder nummer"}});
    monitor::instellingen.voorvoegsel = "0,";
    TFTelefoonklapper& w = Open();
    // A fixed order, under which First reaches Jansen and Next reaches the entry without a number.
    w.Core().a2().SetOrder(0);
    w.Core().t2().First();
    w.bbel().click();
    // The prefix setting "0," is put before the number.
    const std::vector<os::RecordingDialer::Call> expected = {{"0,0201234567", "", "Jansen", ""}};
    EXPECT_EQ(dialer.calls, expected);
    EXPECT_TRUE(dialogs.shown().empty());

    // A non-zero answer makes the dialer report failure, and the window shows one message naming
    // tapi32.dll.
    dialer.answer = 1;
    w.bbel().click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::ScriptedDialogs::Kind::ShowMessage);
    EXPECT_EQ(dialogs.shown()[0].text, "Fout bij aanroepen: tapi32.dll");

    // On the entry without a number the button neither dials nor shows a message.
    w.Core().t2().Next();
    w.bbel().click();
    EXPECT_EQ(dialer.calls.size(), 2u);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

}  // namespace
}  // namespace book::testing
