// The column chooser and the report over the phone book, offscreen; the report reaches a PDF
// through the same path the preview prints by.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "monitor/book/ftelefoonklapper.h"
#include "monitor/book/printdbgrids.h"
#include "monitor/book/tests/klapper_fixture.h"
#include "platform/db/field.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_grid_columns.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/report/report_preview.h"
#include "platform/ui/report/report_render.h"
#include "platform/ui/report/tests/pdf_tools.h"
#include "platform/ui/scripted_dialogs.h"
#include "xbase/table.h"

namespace book::testing {
namespace {

namespace fs = std::filesystem;

// Adds to the book fixture a grid ini, the PDF path and the window. It also holds a scripted
// dialogs object, whose shown texts Messages() reads.
class PrintTest : public KlapperTest {
  protected:
    void SetUp() override {
        KlapperTest::SetUp();
        // A skipped fixture leaves these members unset.
        if (IsSkipped()) {
            return;
        }
        gridIni = std::make_unique<rtl::TIniFile>(folder + "belvodbgrid.ini");
        pdf = folder + "rapport.pdf";
    }
    void TearDown() override {
        // The preview pointer is cleared first, since a test's preview object is already gone by
        // now. The chooser is deleted while the window whose table and grid it was given still
        // exists.
        report::SetPreview(nullptr);
        delete Tprintdbgridsform::Current();
        window.reset();
        KlapperTest::TearDown();
    }
    TFTelefoonklapper& Open() {
        window = std::make_unique<TFTelefoonklapper>(*ini, *gridIni, folder);
        window->FormCreate();
        return *window;
    }
    // PrintDBGrid returns the one chooser, reusing it while it is open, as ChooserButtons checks.
    Tprintdbgridsform& Chooser() {
        return *Tprintdbgridsform::PrintDBGrid(window->Core().t2(), window->g2(), "Telefoonklapper",
                                               "ISDN Belverin");
    }
    static std::vector<std::string> Items(QListWidget& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) {
            out.push_back(list.item(i)->text().toStdString());
        }
        return out;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : dialogs.shown()) {
            out.push_back(s.text);
        }
        return out;
    }

    ui::ScriptedDialogs dialogs;
    std::unique_ptr<rtl::TIniFile> gridIni;
    std::unique_ptr<TFTelefoonklapper> window;
    std::string pdf;
};

// The chooser lists 17 column titles, and each button used with nothing selected gives the same
// message.
TEST_F(PrintTest, ChooserButtons) {
    AddEntries({{"0201234567", "Jansen", "Utrecht"}});
    Open();
    Tprintdbgridsform& c = Chooser();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.windowTitle().toStdString(), "Print DBgrid: Telefoonklapper");
    EXPECT_EQ(c.HelpContext(), 421);
    const auto titles = Items(c.ListBox());
    ASSERT_EQ(titles.size(), 17u);

    c.Toevoegen();
    c.Wissen();
    c.Omhoog();
    EXPECT_EQ(Messages(), std::vector<std::string>(3, "Er is niets geselecteerd"));

    // ">" adds the title and moves on to the next; the same title may come twice.
    c.ListBox().setCurrentRow(2);
    // Adding twice from row 2 gives titles 2 and 3, since the selection moves on. Row 2 once more
    // gives [2, 3, 2] and leaves row 3 current.
    c.Toevoegen();
    c.Toevoegen();
    c.ListBox().setCurrentRow(2);
    c.Toevoegen();
    EXPECT_EQ(Items(c.ListBox1()), (std::vector<std::string>{titles[2], titles[3], titles[2]}));
    EXPECT_EQ(c.ListBox().currentRow(), 3);

    // "Omhoog" on the first does nothing; "Omlaag" swaps and keeps the item selected.
    c.ListBox1().setCurrentRow(0);
    // From [2, 3, 2] at row 0, "Omlaag" gives [3, 2, 2] with row 1 selected.
    c.Omhoog();
    c.Omlaag();
    EXPECT_EQ(Items(c.ListBox1()), (std::vector<std::string>{titles[3], titles[2], titles[2]}));
    EXPECT_EQ(c.ListBox1().currentRow(), 1);

    // "<" removes it and selects the one moving into its place.
    c.Wissen();
    EXPECT_EQ(Items(c.ListBox1()), (std::vector<std::string>{titles[3], titles[2]}));
    EXPECT_EQ(c.ListBox1().currentRow(), 1);

    // Opening again keeps the chosen list and the one window.
    EXPECT_EQ(&Chooser(), &c);
    EXPECT_EQ(Items(c.ListBox1()).size(), 2u);
    EXPECT_EQ(Items(c.ListBox()).size(), 17u);

    // "Annuleren" hides the chooser and empties the chosen list, and "Alles >" copies all 17
    // titles in their order.
    c.Annuleren();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(Items(c.ListBox1()).empty());
    c.AllesToevoegen();
    EXPECT_EQ(Items(c.ListBox1()), titles);
    c.AllesWissen();
    EXPECT_TRUE(Items(c.ListBox1()).empty());

    // Closing frees it; the next opening makes a new, empty one.
    c.ListBox1().addItem("x");
    // Flushing deferred deletes lets the freeing that closing starts take place before Current()
    // is checked.
    c.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Tprintdbgridsform::Current(), nullptr);
    EXPECT_TRUE(Items(Chooser().ListBox1()).empty());
}

TEST_F(PrintTest, ReportOfAFilteredSortedBookReachesThePdf) {
    std::vector<Entry> entries;
    // The numbers are zero-padded from 1000 + i, so i = 0 gives "0000001000". Every third entry (i
    // % 3 == 0) is in Utrecht, leaving 100 in Gouda.
    for (int i = 0; i < 150; ++i) {
        char nummer[16];
        std::snprintf(nummer, sizeof nummer, "0%09d", 1000 + i);
        // Names run against the numbers, so the name order shows in the PDF.
        char naam[32];
        // The name number falls as i rises: i = 0 gives 999, so name order runs from i = 149 down
        // to 0.
        std::snprintf(naam, sizeof naam, "Zo\xC3\xAB %03d", 999 - i);
        entries.push_back({nummer, naam, i % 3 != 0 ? "Gouda" : "Utrecht"});
    }
    AddEntries(entries);
    TFTelefoonklapper& w = Open();
    w.SortMenu().actions()[2]->trigger();  // by name
    w.Core().t2().First();
    // The cursor is moved to a Gouda entry first, because the town filter compares with the
    // current value.
    while (w.Core().t2().FieldByName("PLAATS").AsString() != "Gouda") {
        w.Core().t2().Next();
    }
    w.FilterMenu().actions()[4]->trigger();  // town = Gouda: 100 entries
    // Moving two rows on fixes a position, to check that printing brings the cursor back to it.
    w.Core().t2().Next();
    w.Core().t2().Next();
    const std::string current = w.Core().t2().FieldByName("NUMMER").AsString();

    Tprintdbgridsform& c = Chooser();
    const auto titles = Items(c.ListBox());
    c.ListBox().setCurrentRow(2);  // name
    c.Toevoegen();
    c.ListBox().setCurrentRow(0);  // number
    c.Toevoegen();
    report::PdfReportPreview preview(pdf);
    report::SetPreview(&preview);
    c.Voorbeeld();
    // One preview is shown, the cursor is back on its row, and the grid's controls are enabled
    // again.
    ASSERT_EQ(preview.Shown(), 1);
    EXPECT_EQ(w.Core().t2().FieldByName("NUMMER").AsString(), current);
    EXPECT_FALSE(w.Core().t2().ControlsDisabled());

    const std::string text = report::testing::PdfText(pdf);
    std::size_t at = text.find("Telefoonklapper");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("Datum: "), std::string::npos);
    EXPECT_NE(text.find("Tijd: "), std::string::npos);
    EXPECT_NE(text.find("ISDN Belverin"), std::string::npos);
    // Every page from 1 to the prepared page count carries its number, and no number beyond that
    // count appears.
    const std::size_t pages = preview.Last().pages.size();
    ASSERT_GE(pages, 2u);
    for (std::size_t p = 1; p <= pages; ++p) {
        EXPECT_NE(text.find("Pagina: " + std::to_string(p)), std::string::npos) << p;
    }
    EXPECT_EQ(text.find("Pagina: " + std::to_string(pages + 1)), std::string::npos);
    // The chosen columns in their order, then the rows in the table's order and filter.
    const std::size_t nameTitle = text.find(titles[2]);
    EXPECT_LT(nameTitle, text.find(titles[0], nameTitle));
    std::size_t last = 0;
    int rows = 0;
    // The rows are walked in name order: each Utrecht name is absent, each Gouda name comes after
    // the one before, and its number lies within the 200 characters that follow.
    for (int i = 149; i >= 0; --i) {
        char naam[32];
        std::snprintf(naam, sizeof naam, "Zo\xC3\xAB %03d", 999 - i);
        const std::size_t pos = text.find(naam);
        if (i % 3 == 0) {
            EXPECT_EQ(pos, std::string::npos) << naam;
            continue;
        }
        ASSERT_NE(pos, std::string::npos) << naam;
        EXPECT_GT(pos, last) << naam;
        last = pos;
        char nummer[16];
        std::snprintf(nummer, sizeof nummer, "0%09d", 1000 + i);
        EXPECT_NE(text.substr(pos, 200).find(nummer), std::string::npos) << naam;
        ++rows;
    }
    EXPECT_EQ(rows, 100);
}

// The last column ends at the right margin with its title filling it, where the page number is
// printed: both reach the PDF whole.
TEST_F(PrintTest, ThePageNumberAndEveryTitleReachThePdfWhole) {
    AddEntries({{"0201234567", "Jansen", "Utrecht"}});
    TFTelefoonklapper& w = Open();
    Tprintdbgridsform& c = Chooser();
    const auto titles = Items(c.ListBox());
    ui::TDBGrid& grid = w.g2();
    // The name column's width is its title or "Jansen", whichever is wider, plus 4. The number
    // column gets ContentWidth - 5 - nameWidth, so the two together take ContentWidth - 5.
    const PrintColumn name = PrintColumns(grid)[2];
    report::QtTextMeasurer measure;
    const int nameWidth = std::max(measure.Width(name.titleFont, name.title),
                                   measure.Width(name.cellFont, "Jansen")) +
                          4;
    grid.Columns()[2].SetWidth(nameWidth);
    grid.Columns()[0].SetWidth(report::PageGeometry{}.ContentWidth() - 5 - nameWidth);
    c.ListBox().setCurrentRow(0);
    c.Toevoegen();
    c.ListBox().setCurrentRow(2);
    c.Toevoegen();
    report::PdfReportPreview preview(pdf);
    report::SetPreview(&preview);
    c.Voorbeeld();
    ASSERT_EQ(preview.Shown(), 1);

    const std::string text = report::testing::PdfText(pdf);
    EXPECT_NE(text.find("Pagina: 1"), std::string::npos) << text;
    EXPECT_NE(text.find(titles[0]), std::string::npos) << text;
    EXPECT_NE(text.find(titles[2]), std::string::npos) << text;
    EXPECT_NE(text.find("Jansen"), std::string::npos) << text;
}

// On an empty book the chosen title still prints in the font the scripted dialog answers. Once the
// table is closed, "Voorbeeld" shows no preview, leaving the count at 1, and only reports the
// error.
TEST_F(PrintTest, ClosedTableOnlyTellsAndEmptyTablePrintsTitles) {
    Open();
    report::PdfReportPreview preview(pdf);
    report::SetPreview(&preview);
    Tprintdbgridsform& c = Chooser();
    c.ListBox().setCurrentRow(2);
    c.Toevoegen();
    // Another font on an empty book still prints the chosen titles.
    dialogs.AnswerFont(ui::FontSpec{"Liberation Sans", 9});
    c.VoorbeeldAnderFont();
    ASSERT_EQ(preview.Shown(), 1);
    EXPECT_NE(report::testing::PdfText(pdf).find(Items(c.ListBox())[2]), std::string::npos);

    window->Core().t2().Close();
    c.Voorbeeld();
    EXPECT_EQ(preview.Shown(), 1);
    EXPECT_EQ(Messages().back(), "Error: Tabel.actief = false");
    EXPECT_FALSE(window->Core().t2().ControlsDisabled());
}

// With no test preview set, the program's own modal preview opens. The timer closes it so
// Voorbeeld returns, and the grid then shows the entry again.
TEST_F(PrintTest, RealPreviewClosesAndTheGridRepaints) {
    AddEntries({{"0201234567", "Jansen", "Utrecht"}});
    Open();
    Tprintdbgridsform& c = Chooser();
    c.ListBox().setCurrentRow(2);
    c.Toevoegen();
    bool shown = false;
    QTimer::singleShot(300, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        shown = modal != nullptr;
        if (modal != nullptr) {
            modal->close();
        }
    });
    c.Voorbeeld();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(window->Core().t2().ControlsDisabled());
    EXPECT_EQ(window->g2().model()->data(window->g2().model()->index(0, 2)).toString(), "Jansen");
}

// A modal preview, as the program's: it stays open a while and notes whether the column notice
// was up when it opened and when it closed.
class ModalPreview : public report::ReportPreview {
  public:
    // Looks among top-level windows for a visible message box carrying the exact column notice.
    static bool NoticeUp() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() &&
                box->text() == "Niet alle kolommen passen op de pagina.") {
                return true;
            }
        }
        return false;
    }
    // Runs its own modal dialog, accepted after 400 ms, and checks for the notice just before and
    // just after it.
    void Show(const report::PreparedReport& report, const std::string&) override {
        pages = report.pages.size();
        upAtOpen = NoticeUp();
        QDialog dialog;
        QTimer::singleShot(400, &dialog, &QDialog::accept);
        dialog.exec();
        upAtClose = NoticeUp();
    }
    std::size_t pages = 0;
    // Both flags start true, so a preview that never opens fails the checks below.
    bool upAtOpen = true;
    bool upAtClose = true;
};

// "Alles >" puts more columns on the page than fit. The notice about it is answered as a user
// answers it, with a click that goes through the window system (where a modal window blocks
// the others), and the preview then shows the report.
TEST_F(PrintTest, TheColumnNoticeIsAnsweredAndThenThePreviewShows) {
    AddEntries({{"0201234567", "Jansen", "Utrecht"}});
    Open();
    Tprintdbgridsform& c = Chooser();
    c.AllesToevoegen();
    // The scripted dialogs are swapped for real Qt ones, so the notice becomes a real message box;
    // the returned pointer restores them afterwards.
    ui::QtDialogs qt;
    ui::Dialogs* scripted = ui::SetDialogs(&qt);
    ModalPreview preview;
    report::SetPreview(&preview);

    int clicks = 0;
    QTimer user;
    // Every 50 ms, each visible box that has a native window gets a mouse click on its OK button.
    // The click is made at the button's centre, mapped into the box's coordinates.
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr) {
                continue;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == "OK") {
                    ++clicks;
                    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                                      b->mapTo(box, b->rect().center()));
                }
            }
        }
    });
    user.start(50);
    c.Voorbeeld();
    user.stop();
    ui::SetDialogs(scripted);

    EXPECT_GE(clicks, 1) << "the notice did not come";
    EXPECT_FALSE(preview.upAtOpen) << "the notice was still open when the preview opened";
    EXPECT_FALSE(preview.upAtClose) << "the notice could not be closed while the preview showed";
    EXPECT_GE(preview.pages, 1u);
    EXPECT_FALSE(ModalPreview::NoticeUp());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window->Core().t2().ControlsDisabled());
}

}  // namespace
}  // namespace book::testing
