/*
 * Tests the data grid over a people table joined through a data source, driving it with QTest
 * mouse and key events, with navigator clicks or with calls on the table, and reading back model
 * cells and the vertical header's indicator text. GridFixture builds a three-column grid with row
 * select, multi-select and confirmed deletes, and paints it once so that the visible rows are
 * fetched. Its accept-all filter counts each record the table reads, which lets a test show when
 * the grid reads nothing. ScriptedDialogs answers the delete confirmation, and MarkedIds turns the
 * grid's selected bookmarks into IDs in row order.
 */
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/db/data_source.h"
#include "platform/db/tests/data_set_fixture.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_grid_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/scripted_dialogs.h"

namespace ui {
namespace {

using db::testing::PeopleTable;

// A grid of ID, NAAM and MEMO over a people table; every record the table reads passes the
// (accept-all) filter, which counts it.
class GridFixture : public ::testing::Test {
  protected:
    // 200 rows by default, more than a 240-pixel-high viewport shows, so tests can scroll.
    explicit GridFixture(int rows = 200) : people(rows) {
        // The filter callback runs for every record the table reads, so `reads` counts reads; it
        // accepts all of them, so the grid rows match the table's records one to one.
        people.table->SetOnFilterRecord([this](db::TDataSet&, bool& accept) {
            ++reads;
            accept = true;
        });
        // Filtering is switched on only so that the counting callback runs.
        people.table->SetFiltered(true);
        // Starting on the first record makes row 0 the current row.
        people.table->First();
        source.SetDataSet(people.table.get());
        for (const char* name : {"ID", "NAAM", "MEMO"}) {
            grid.Columns().Add().SetFieldName(name);
        }
        grid.SetOptions(grid.Options() | dgRowSelect | dgMultiSelect | dgConfirmDelete);
        grid.SetDataSource(&source);
        grid.resize(400, 240);
        grid.show();
        // The first paint fetches the rows in view before any test reads cells.
        Paint();
    }
    // Detaches the grid while the source and the table still exist.
    ~GridFixture() override { grid.SetDataSource(nullptr); }

    // grab() renders the widget off-screen, which makes the grid fetch the rows in view.
    void Paint() { grid.grab(); }
    QString Cell(int row, int column) { return grid.model()->index(row, column).data().toString(); }
    // Only the current row has indicator text: "I" while its record is being edited, "*" for an
    // inserted row.
    QString Indicator(int row) {
        return grid.model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    }
    QPoint CellCenter(int row, int column = 0) {
        return grid.visualRect(grid.model()->index(row, column)).center();
    }
    // The first row that shows an indicator, or -1 when none does.
    int CurrentRow() {
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            if (!Indicator(row).isEmpty()) {
                return row;
            }
        }
        return -1;
    }

    // Declared before source and grid, so the table is built first and destroyed last.
    PeopleTable people;
    // Tests reset this before a step whose reads they count.
    int reads = 0;
    db::TDataSource source;
    TDBGrid grid;
};

// Record 1 gets a memo and a non-ASCII name; a filled memo shows "(MEMO)" and an empty one
// "(Memo)", and IDs start at 1, so row 1 shows ID 2.
TEST_F(GridFixture, CellsShowTextAndMemoMarkers) {
    people.table->Edit();
    people.Field("NAAM").SetAsString("Zoë");
    people.Field("MEMO").SetAsString("notitie");
    people.table->Post();
    grid.Repaint();
    // The model counts every record, not only the rows in view.
    EXPECT_EQ(grid.model()->rowCount(), 200);
    EXPECT_EQ(Cell(0, 1), QString::fromUtf8("Zoë"));
    EXPECT_EQ(Cell(0, 2), "(MEMO)");
    EXPECT_EQ(Cell(1, 2), "(Memo)");
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NAAM");
}

// Scrolling moves the view only: the table stays on record 1 and in browse state.
TEST_F(GridFixture, ScrollingLeavesTheRecordAndDisabledControlsReadNothing) {
    grid.verticalScrollBar()->setValue(120);
    Paint();
    EXPECT_EQ(grid.rowAt(0), 120);
    // Row 121 holds ID 122, because row r shows ID r + 1.
    EXPECT_EQ(Cell(121, 0), "122");
    EXPECT_EQ(people.Id(), 1);
    EXPECT_EQ(people.table->State(), db::dsBrowse);

    // While the controls are disabled nothing is read; enabling them resets the grid once.
    people.table->DisableControls();
    // Counting starts after DisableControls, so only reads while the controls are off count.
    reads = 0;
    grid.verticalScrollBar()->setValue(40);
    Paint();
    people.table->Last();
    people.table->Edit();
    people.Field("NAAM").SetAsString("laatste");
    people.table->Post();
    // Reset again so that only the paint after the posted edit is measured.
    reads = 0;
    Paint();
    EXPECT_EQ(reads, 0);
    // Enabling makes the grid catch up with the table, which now stands on the last record; row
    // 199 must be current, show the posted name and lie in the viewport.
    people.table->EnableControls();
    Paint();
    EXPECT_EQ(CurrentRow(), 199);
    EXPECT_EQ(Cell(199, 1), "laatste");
    EXPECT_TRUE(grid.visualRect(grid.model()->index(199, 0)).intersects(grid.viewport()->rect()));
}

// Row 3 holds ID 4, Down moves to 5, Ctrl+End and Ctrl+Home go to the last and first record, and
// the grid scrolls the last row into view.
TEST_F(GridFixture, ClicksAndKeysMoveTheRecord) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(3));
    EXPECT_EQ(people.Id(), 4);
    EXPECT_EQ(CurrentRow(), 3);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(people.Id(), 5);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(people.Id(), 200);
    EXPECT_EQ(CurrentRow(), 199);
    EXPECT_TRUE(grid.visualRect(grid.model()->index(199, 0)).intersects(grid.viewport()->rect()));
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(people.Id(), 1);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    // Only a lower bound is checked, since how many rows a page holds depends on the row height.
    EXPECT_GT(people.Id(), 3);
}

// The click makes record 3 (row 2) current; the edit made through the field shows at once with
// indicator "I" and stays pending in dsEdit while the view scrolls away and back.
TEST_F(GridFixture, PendingEditSurvivesScrollingAndPostWritesIt) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(2));
    people.table->Edit();
    people.Field("NAAM").SetAsString("bewerkt");
    EXPECT_EQ(Indicator(2), "I");
    EXPECT_EQ(Cell(2, 1), "bewerkt");
    grid.verticalScrollBar()->setValue(120);
    Paint();
    grid.verticalScrollBar()->setValue(0);
    Paint();
    EXPECT_EQ(people.table->State(), db::dsEdit);
    people.table->Post();
    EXPECT_EQ(Cell(2, 1), "bewerkt");
    // The neighbouring row keeps its own name, "n" plus its ID, so the edit stayed on its row.
    EXPECT_EQ(Cell(3, 1), "n4");
    // Reads the record back through the table itself to show that Post wrote it.
    ASSERT_TRUE(people.table->Locate("ID", {std::int64_t{3}}, 0));
    EXPECT_EQ(people.Field("NAAM").AsString(), "bewerkt");
}

// The click on row 4 first posts the pending edit of record 1, then moves to record 5.
TEST_F(GridFixture, MovingToAnotherRowPostsThePendingEdit) {
    people.table->Edit();
    people.Field("NAAM").SetAsString("eerst");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(4));
    EXPECT_EQ(people.table->State(), db::dsBrowse);
    EXPECT_EQ(people.Id(), 5);
    EXPECT_EQ(Cell(0, 1), "eerst");
}

// Ctrl+Insert on row 2 opens a blank row at that place: 201 rows, indicator "*", with record 2
// above it and record 3 pushed down. Escape cancels the insert and the row goes away.
TEST_F(GridFixture, InsertRowShowsAtItsPlaceAndEscCancels) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(2));
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(people.table->State(), db::dsInsert);
    EXPECT_EQ(grid.model()->rowCount(), 201);
    EXPECT_EQ(Indicator(2), "*");
    people.Field("NAAM").SetAsString("nieuw");
    EXPECT_EQ(Cell(2, 1), "nieuw");
    EXPECT_EQ(Cell(3, 1), "n3");
    EXPECT_EQ(Cell(1, 1), "n2");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(people.table->State(), db::dsBrowse);
    EXPECT_EQ(grid.model()->rowCount(), 200);
    EXPECT_EQ(Cell(2, 1), "n3");
}

// The IDs of the marked rows, in row order.
std::vector<QString> MarkedIds(TDBGrid& grid) {
    std::vector<QString> ids;
    // Cast to the grid's model class to reach BookmarkOfRow.
    const auto& model = static_cast<const DbGridModel&>(*grid.model());
    for (int row = 0; row < model.rowCount(); ++row) {
        // A row is marked when its record's bookmark is in SelectedRows.
        if (grid.SelectedRows().IndexOf(model.BookmarkOfRow(row)) >= 0) {
            ids.push_back(model.index(row, 0).data().toString());
        }
    }
    return ids;
}

TEST_F(GridFixture, ClicksMarkAsTheUserSeesThem) {
    using Ids = std::vector<QString>;
    const Qt::KeyboardModifiers plain = {};
    // Each entry gives the modifiers, the clicked row and the IDs marked after the click; row r
    // holds ID r + 1.
    const struct {
        Qt::KeyboardModifiers modifiers;
        int row;
        Ids marked;
    } clicks[] = {
        {plain, 2, {"3"}},                             // the clicked row alone
        {plain, 4, {"5"}},                             // the others cleared
        {Qt::ControlModifier, 6, {"5", "7"}},          // Ctrl adds
        {Qt::ControlModifier, 4, {"7"}},               // and takes away
        {plain, 1, {"2"}},                             // the anchor
        {Qt::ShiftModifier, 4, {"2", "3", "4", "5"}},  // from the anchor down
        {Qt::ShiftModifier, 0, {"1", "2"}},            // from the anchor up, the rest dropped
        {Qt::ControlModifier, 5, {"1", "2", "6"}},     // a new anchor
        {Qt::ShiftModifier, 7, {"6", "7", "8"}},
    };
    // Every click must also make the clicked row the current one.
    for (const auto& c : clicks) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, c.modifiers, CellCenter(c.row));
        EXPECT_EQ(MarkedIds(grid), c.marked) << "click on row " << c.row;
        EXPECT_EQ(CurrentRow(), c.row);
    }
    // The keyboard moves as before: a plain arrow keeps the marks.
    QTest::keyClick(&grid, Qt::Key_Down);
    // The marks stay on IDs 6 to 8 while the record moves on to ID 9.
    EXPECT_EQ(MarkedIds(grid), (Ids{"6", "7", "8"}));
    EXPECT_EQ(people.Id(), 9);

    // Deleting takes exactly the marked rows.
    ScriptedDialogs dialogs;
    // dgConfirmDelete asks first; the script answers OK.
    dialogs.AnswerMessage(mrOk);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    // The three marked rows go: 200 - 3 = 197.
    EXPECT_EQ(grid.model()->rowCount(), 197);
    EXPECT_EQ(Cell(4, 0), "5");
    // IDs 6 to 8 are gone, so row 5 now shows ID 9.
    EXPECT_EQ(Cell(5, 0), "9");
}

// Ctrl-clicks mark rows 1, 3 and 5, and the second Ctrl-click on row 3 clears it again, leaving
// IDs 2 and 6 marked and row 3 current.
TEST_F(GridFixture, MarkedRowsAndConfirmedDelete) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(3));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(5));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(3));
    EXPECT_EQ(grid.SelectedRows().Count(), 2);
    // Shift+Down marks the row it leaves and the row it reaches.
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    // From row 3 to row 4 marks IDs 4 and 5 besides 2 and 6.
    EXPECT_EQ(grid.SelectedRows().Count(), 4);

    ScriptedDialogs dialogs;
    // Cancel shows the question for several records once, with OK and Cancel, and deletes nothing.
    dialogs.AnswerMessage(mrCancel);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Alle geselecteerde records wissen?");
    EXPECT_EQ(dialogs.shown()[0].buttons, mbOKCancel);
    EXPECT_EQ(grid.model()->rowCount(), 200);

    dialogs.AnswerMessage(mrOk);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    // The four marked records go (200 - 4 = 196) and the marks clear; IDs 2, 4, 5 and 6 being
    // gone, rows 0 to 2 show IDs 1, 3 and 7.
    EXPECT_EQ(grid.model()->rowCount(), 196);
    EXPECT_EQ(grid.SelectedRows().Count(), 0);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(1, 0), "3");
    EXPECT_EQ(Cell(2, 0), "7");

    // A plain click leaves the clicked row alone marked; that record alone is then asked for.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(0));
    // The plain click on row 1 (ID 3) drops the mark on row 0.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(1));
    EXPECT_EQ(grid.SelectedRows().Count(), 1);
    dialogs.AnswerMessage(mrOk);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    // A single marked row gets the question for one record.
    EXPECT_EQ(dialogs.shown().back().text, "Record wissen?");
    // ID 3 is gone, so row 1 now shows ID 7.
    EXPECT_EQ(Cell(1, 0), "7");
    EXPECT_EQ(grid.model()->rowCount(), 195);
}

// The navigator moves the table through the same source, and the grid's current row follows.
TEST_F(GridFixture, NavigatorMovesShowInTheGrid) {
    TDBNavigator navigator;
    navigator.SetDataSource(&source);
    navigator.BtnClick(nbNext);
    navigator.BtnClick(nbNext);
    EXPECT_EQ(CurrentRow(), 2);
    navigator.BtnClick(nbLast);
    EXPECT_EQ(CurrentRow(), 199);
    navigator.SetDataSource(nullptr);
}

TEST_F(GridFixture, DraggedAndResizedColumnsUpdateColumns) {
    // Dragging the ID header from position 0 to 2 reorders Columns, and cells follow the new
    // order.
    grid.horizontalHeader()->moveSection(0, 2);
    ASSERT_EQ(grid.Columns().Count(), 3);
    EXPECT_EQ(grid.Columns()[0].FieldName(), "NAAM");
    EXPECT_EQ(grid.Columns()[1].FieldName(), "MEMO");
    EXPECT_EQ(grid.Columns()[2].FieldName(), "ID");
    // Column 2 now shows IDs; row 4 holds ID 5.
    EXPECT_EQ(Cell(4, 2), "5");
    // Resizing the header section of position 1 sets the width of Columns()[1].
    grid.horizontalHeader()->resizeSection(1, 77);
    EXPECT_EQ(grid.Columns()[1].Width(), 77);
}

// Return reaches OnKeyPress as '\r', and the A key without Shift as 'a'.
TEST_F(GridFixture, EnterAndCharactersReachOnKeyPress) {
    std::string keys;
    grid.OnKeyPress = [&](TDBGrid&, char& key) { keys.push_back(key); };
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_A);
    EXPECT_EQ(keys, std::string("\ra"));
}

// Without columns of its own the grid makes one per field and flags them as defaults; closing the
// table empties the model and opening it again fills it.
TEST(DbGrid, DefaultColumnsFollowTheFields) {
    PeopleTable people(3);
    db::TDataSource source;
    source.SetDataSet(people.table.get());
    TDBGrid grid;
    grid.SetDataSource(&source);
    EXPECT_EQ(grid.Columns().Count(), people.table->FieldCount());
    EXPECT_TRUE(grid.Columns().DefaultColumns());
    people.table->Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    people.table->Open();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    grid.SetDataSource(nullptr);
}

}  // namespace
}  // namespace ui
