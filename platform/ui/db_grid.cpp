/*
 * Shows a data set as a table whose rows are fetched by DbGridModel, while a private TDataLink
 * subclass forwards the data set's notifications to the Link* handlers that reload or refresh the
 * model and keep the current record in view. Keys and clicks move the data set through bookmarks
 * of model rows rather than moving a view selection, and the view's own selection and editing are
 * switched off. Marked rows live in a TBookmarkList tied to the same link, and the anchor row with
 * its bookmark drives Shift+click ranges. Header moves and resizes are written back into the
 * columns, with adjusting_header_ keeping the header's own changes from being handled twice.
 */
#include "platform/ui/db_grid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/db/data_link.h"
#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_grid_model.h"
#include "platform/ui/dialogs.h"

namespace ui {

class TDBGrid::Link : public db::TDataLink {
  public:
    // Only stores the grid; every notification goes straight to the matching grid handler.
    explicit Link(TDBGrid& grid) : grid_(grid) {}

  protected:
    void ActiveChanged() override { grid_.LinkActiveChanged(); }
    void DataSetChanged() override { grid_.LinkDataSetChanged(); }
    void DataSetScrolled(int distance) override {
        (void)distance;
        grid_.LinkScrolled();
    }
    void RecordChanged(db::TField* field) override {
        (void)field;
        grid_.LinkRecordChanged();
    }
    void EditingChanged() override { grid_.LinkEditingChanged(); }
    void LayoutChanged() override { grid_.LinkLayoutChanged(); }

  private:
    TDBGrid& grid_;
};

// link_ must be built before selected_rows_, which takes it; members are initialised in header
// declaration order, where link_ comes first.
TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      link_(std::make_unique<Link>(*this)),
      selected_rows_(std::make_unique<db::TBookmarkList>(*link_)),
      columns_(*this),
      model_(new DbGridModel(*this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed row heights: a header that sizes rows to their contents would read every row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TDBGrid::SectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGrid::SectionResized);
    ApplyOptions();
}

TDBGrid::~TDBGrid() {
    // Detaching first stops the link from calling the grid's handlers while the grid's members are
    // being destroyed.
    link_->SetDataSource(nullptr);
}

db::TDataSource* TDBGrid::DataSource() const {
    return link_->DataSource();
}

void TDBGrid::SetDataSource(db::TDataSource* source) {
    link_->SetDataSource(source);
    if (source == nullptr) {
        // With no source the grid clears itself as for a deactivation, whether or not the link
        // reports one.
        LinkActiveChanged();
    }
}

db::TDataSet* TDBGrid::DataSet() const {
    return link_->DataSet();
}

void TDBGrid::SetSelectedIndex(int index) {
    // Out-of-range indexes are ignored, so Left on the first column (index -1) or Right on the
    // last does nothing.
    if (index >= 0 && index < columns_.Count()) {
        selected_column_ = index;
        model_->RepaintRows();
    }
}

db::TField* TDBGrid::SelectedField() const {
    if (selected_column_ < 0 || selected_column_ >= columns_.Count()) {
        return nullptr;
    }
    return columns_[selected_column_].Field();
}

void TDBGrid::SetFont(const FontSpec& font) {
    font_ = font;
    QTableView::setFont(ToQFont(font));
    // Rows are the font's height plus 4 pixels, so a 16-pixel font gives 20-pixel rows.
    const int height = QFontMetrics(ToQFont(font)).height() + 4;
    verticalHeader()->setDefaultSectionSize(height);
    ColumnsChanged();
}

void TDBGrid::SetTitleFont(const FontSpec& font) {
    title_font_ = font;
    horizontalHeader()->setFont(ToQFont(font));
    ColumnsChanged();
}

void TDBGrid::SetParentFont(const FontSpec& font) {
    SetFont(font);
    SetTitleFont(font);
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    // Marks would otherwise stay with no way to see or clear them once multi-select is off.
    if (!(options_ & dgMultiSelect) && selected_rows_->Count() > 0) {
        selected_rows_->Clear();
    }
    ApplyOptions();
    model_->RepaintRows();
}

std::string TDBGrid::Hint() const {
    return toolTip().toStdString();
}

void TDBGrid::SetHint(const std::string& hint) {
    setToolTip(QString::fromStdString(hint));
}

void TDBGrid::Repaint() {
    model_->Reload();
    viewport()->update();
}

void TDBGrid::ApplyOptions() {
    horizontalHeader()->setVisible(options_ & dgTitles);
    verticalHeader()->setVisible(options_ & dgIndicator);
    // Qt has a single grid switch, so either kind of line turns on both.
    setShowGrid((options_ & (dgColLines | dgRowLines)) != 0);
    horizontalHeader()->setSectionResizeMode((options_ & dgColumnResize) ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(options_ & dgColumnResize);
    setTabKeyNavigation(options_ & dgTabs);
}

void TDBGrid::ColumnsChanged() {
    // Keeps the current column valid after columns are removed: 5 columns with column 7 selected
    // gives 4, and no columns gives 0.
    if (selected_column_ >= columns_.Count()) {
        selected_column_ = std::max(0, columns_.Count() - 1);
    }
    model_->ColumnsChanged();
    ApplyColumnWidths();
    ApplyOptions();
}

void TDBGrid::ApplyColumnWidths() {
    // The flag makes SectionResized skip the resizes this loop causes, so widths are not written
    // back into the columns.
    adjusting_header_ = true;
    for (int i = 0; i < columns_.Count(); ++i) {
        horizontalHeader()->resizeSection(i, columns_[i].Width());
    }
    adjusting_header_ = false;
}

void TDBGrid::SectionMoved(int logical, int from, int to) {
    (void)logical;
    if (adjusting_header_) {
        return;
    }
    // The header goes back to logical order; the columns carry the new order.
    adjusting_header_ = true;
    // The header is put back so its visual order matches the logical order again; columns_.Move
    // then reorders the columns themselves.
    horizontalHeader()->moveSection(to, from);
    adjusting_header_ = false;
    columns_.Move(from, to);
    // Only a moved selected column is followed: moving 0 to 2 with 0 selected selects 2.
    if (selected_column_ == from) {
        selected_column_ = to;
    }
}

void TDBGrid::SectionResized(int logical, int old_size, int new_size) {
    (void)old_size;
    if (adjusting_header_ || logical < 0 || logical >= columns_.Count()) {
        return;
    }
    // Set while storing the width so that header resizes caused by the column change are not
    // stored again.
    adjusting_header_ = true;
    columns_[logical].SetWidth(new_size);
    adjusting_header_ = false;
}

int TDBGrid::VisibleRows() const {
    const int row_height = std::max(1, verticalHeader()->defaultSectionSize());
    // Counts a partly shown row: a 200-pixel viewport with 20-pixel rows gives 11.
    return std::max(1, viewport()->height() / row_height + 1);
}

void TDBGrid::LinkActiveChanged() {
    selected_rows_->LinkActive(link_->Active());
    columns_.RebuildDefault();
    model_->Reload();
}

void TDBGrid::LinkDataSetChanged() {
    // Keep the current record where it stood on screen.
    const int old_current = model_->CurrentRow();
    const int top = rowAt(0);
    // Distance of the current row from the top row, -1 when either is unknown; with current 50 and
    // top 45 it is 5.
    const int offset = old_current >= 0 && top >= 0 ? old_current - top : -1;
    model_->Reload();
    const int current = model_->CurrentRow();
    if (current < 0) {
        return;
    }
    // While that distance still fits on screen the view scrolls so the record keeps its place: if
    // the reload puts it at 52, the top becomes 47, as vertical scrolling is per row; otherwise
    // scrollTo just brings it into view.
    if (offset >= 0 && offset < VisibleRows() - 1) {
        verticalScrollBar()->setValue(std::max(0, current - offset));
    } else {
        scrollTo(model_->index(current, 0));
    }
}

void TDBGrid::LinkScrolled() {
    model_->UpdateCurrent();
    if (model_->CurrentRow() >= 0) {
        scrollTo(model_->index(model_->CurrentRow(),
                               std::clamp(selected_column_, 0, std::max(0, columns_.Count() - 1))));
    }
}

void TDBGrid::LinkRecordChanged() {
    model_->UpdateCurrent();
}

void TDBGrid::LinkEditingChanged() {
    db::TDataSet* data_set = DataSet();
    // Starting an insert or ending one adds or removes a row and shifts those below it, so the
    // whole model is reloaded; any other change only alters the current row.
    if (data_set != nullptr && (data_set->State() == db::dsInsert || model_->InsertRow() >= 0)) {
        LinkDataSetChanged();
    } else {
        model_->UpdateCurrent();
    }
}

void TDBGrid::LinkLayoutChanged() {
    columns_.RebuildDefault();
    // A new layout gives new fields, so the default columns are rebuilt before the rows.
    LinkDataSetChanged();
}

void TDBGrid::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        // Errors from the data set in an event handler are shown to the user instead of leaving
        // through Qt's event loop.
        ShowException(error);
    }
}

void TDBGrid::MoveToRow(int row) {
    db::TDataSet* data_set = DataSet();
    if (data_set == nullptr || !data_set->Active() || row < 0 || row == model_->CurrentRow() ||
        row == model_->InsertRow()) {
        return;
    }
    const db::TBookmark bookmark = model_->BookmarkOfRow(row);
    if (!bookmark.empty()) {
        data_set->GotoBookmark(bookmark);
    }
}

void TDBGrid::DeleteRows() {
    db::TDataSet* data_set = DataSet();
    if (data_set == nullptr || !data_set->Active() || !data_set->CanModify()) {
        return;
    }
    // In insert state the delete drops the new record instead of deleting a stored one.
    if (data_set->State() == db::dsInsert) {
        data_set->Cancel();
        return;
    }
    if (data_set->IsEmpty()) {
        return;
    }
    const bool marked = selected_rows_->Count() > 0;
    if (options_ & dgConfirmDelete) {
        const std::string text =
            selected_rows_->Count() > 1 ? "Alle geselecteerde records wissen?" : "Record wissen?";
        if (dialogs().MessageDlg(text, MsgDlgType::Confirmation, mbOKCancel) != mrOk) {
            return;
        }
    }
    // With marks the list deletes every marked record; otherwise the current record goes.
    if (marked) {
        selected_rows_->Delete();
    } else {
        data_set->Delete();
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    db::TDataSet* data_set = DataSet();
    if (data_set == nullptr || !data_set->Active()) {
        QTableView::keyPressEvent(event);
        return;
    }
    // An inactive data set leaves every key to QTableView.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool multi = options_ & dgMultiSelect;
    Guarded([&] {
        auto move = [&](const std::function<void()>& step) {
            // With multi-select and Shift, the rows before and after the step are both marked:
            // Shift+Down on row 3 marks 3 and 4.
            if (multi && shift) {
                selected_rows_->SetCurrentRowSelected(true);
                step();
                selected_rows_->SetCurrentRowSelected(true);
                model_->RepaintRows();
            } else {
                step();
            }
        };
        switch (event->key()) {
            case Qt::Key_Up:
                move([&] { data_set->Prior(); });
                return;
            case Qt::Key_Down:
                move([&] { data_set->Next(); });
                return;
            case Qt::Key_PageUp:
                // Moves a screenful less one row, e.g. 10 records with 11 rows visible, and at
                // least one.
                move([&] { data_set->MoveBy(-std::max(1, VisibleRows() - 1)); });
                return;
            case Qt::Key_PageDown:
                move([&] { data_set->MoveBy(std::max(1, VisibleRows() - 1)); });
                return;
            case Qt::Key_Home:
                if (ctrl) {
                    move([&] { data_set->First(); });
                } else {
                    // Home and End without Ctrl pick the first or last column; with Ctrl they go
                    // to the first or last record.
                    SetSelectedIndex(0);
                }
                return;
            case Qt::Key_End:
                if (ctrl) {
                    move([&] { data_set->Last(); });
                } else {
                    SetSelectedIndex(columns_.Count() - 1);
                }
                return;
            case Qt::Key_Left:
                SetSelectedIndex(selected_column_ - 1);
                return;
            case Qt::Key_Right:
                SetSelectedIndex(selected_column_ + 1);
                return;
            case Qt::Key_Insert:
                if (data_set->CanModify()) {
                    data_set->Insert();
                }
                return;
            case Qt::Key_Delete:
                // Delete acts only with Ctrl.
                if (ctrl) {
                    DeleteRows();
                }
                return;
            case Qt::Key_Escape:
                if (data_set->State() == db::dsEdit || data_set->State() == db::dsInsert) {
                    data_set->Cancel();
                } else {
                    // Ignored keys go on to the parent widget, so Escape can still close a dialog
                    // when nothing is being edited.
                    event->ignore();
                }
                return;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (options_ & dgTabs) {
                    // With dgTabs Tab steps between columns; focusNextPrevChild keeps the key from
                    // moving the focus.
                    SetSelectedIndex(selected_column_ + (event->key() == Qt::Key_Tab ? 1 : -1));
                } else {
                    event->ignore();
                }
                return;
            default:
                break;
        }
        char key = 0;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            key = 13;
        } else if (!event->text().isEmpty()) {
            const QChar character = event->text().front();
            // Only characters up to code 255 fit the char key; others are left to the parent.
            if (character.unicode() < 256) {
                key = static_cast<char>(character.unicode());
            }
        }
        if (key != 0 && OnKeyPress) {
            OnKeyPress(*this, key);
            return;
        }
        event->ignore();
    });
}

bool TDBGrid::focusNextPrevChild(bool next) {
    if (options_ & dgTabs) {
        return false;
    }
    return QTableView::focusNextPrevChild(next);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    Guarded([&] {
        selected_column_ = index.column();
        const int row = index.row();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        db::TDataSet* data_set = DataSet();
        // Without multi-select, or with no active data, a click clears the marks and just moves to
        // the row.
        if (!(options_ & dgMultiSelect) || data_set == nullptr || !data_set->Active()) {
            selected_rows_->Clear();
            MoveToRow(row);
        } else if (shift) {
            // The range is marked first and the move follows, because marking walks the data set
            // across the range.
            MarkFromAnchor(row);
            MoveToRow(row);
        } else {
            MoveToRow(row);
            if (ctrl) {
                selected_rows_->SetCurrentRowSelected(!selected_rows_->CurrentRowSelected());
            } else {
                // What the user sees marked is what a delete of the marked rows takes.
                selected_rows_->Clear();
                selected_rows_->SetCurrentRowSelected(true);
            }
            // The anchor's bookmark lets MarkFromAnchor tell whether the row still holds the same
            // record after a reload.
            anchor_row_ = model_->CurrentRow();
            anchor_ = model_->BookmarkOfRow(anchor_row_);
        }
        model_->RepaintRows();
    });
}

void TDBGrid::MarkFromAnchor(int row) {
    // The anchor is the row of the last plain or Ctrl click while it still holds that record,
    // else the current row.
    int from = model_->CurrentRow();
    if (anchor_row_ >= 0 && !anchor_.empty() && model_->BookmarkOfRow(anchor_row_) == anchor_) {
        from = anchor_row_;
    }
    // With no current row and no valid anchor the range is just the clicked row.
    if (from < 0) {
        from = row;
    }
    selected_rows_->Clear();
    const int first = std::min(from, row);
    const int last = std::max(from, row);
    // Each row in range is visited and marked only if the data set reached it, so the insert row
    // or a row without a bookmark stays unmarked; anchor 4 and row 1 mark 1 to 4.
    for (int r = first; r <= last; ++r) {
        MoveToRow(r);
        if (model_->CurrentRow() == r) {
            selected_rows_->SetCurrentRowSelected(true);
        }
    }
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && OnDblClick) {
        Guarded([&] { OnDblClick(*this); });
    }
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    db::TDataSet* data_set = DataSet();
    // With dgCancelOnExit an inserted record left unchanged is dropped when focus leaves the grid.
    if ((options_ & dgCancelOnExit) && data_set != nullptr && data_set->State() == db::dsInsert &&
        !data_set->Modified()) {
        Guarded([&] { data_set->Cancel(); });
    }
    model_->RepaintRows();
}

}  // namespace ui
