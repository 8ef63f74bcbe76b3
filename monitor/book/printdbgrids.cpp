/*
 * A column picker and a report preview for a data grid. Tprintdbgridsform lists the grid's column
 * titles, the user moves titles into a second, ordered list, and its preview buttons hand the
 * table, grid, titles and that list to Tprintdbgridsform2. That class posts any pending edit,
 * builds the report from the grid's columns and fonts, prepares it with the current date and time
 * and shows the preview. One picker form is reused through current_ until it is freed on close.
 */
#include "monitor/book/printdbgrids.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/db/data_set.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/help.h"
#include "platform/ui/report/report_preview.h"
#include "platform/ui/report/report_render.h"

namespace book {

namespace {

// Used both as the form's help context and by its Help button.
constexpr int kHelpContext = 421;
constexpr const char* kNiets = "Er is niets geselecteerd";
constexpr const char* kNietAlleKolommen = "Niet alle kolommen passen op de pagina.";

// Fills in defaults for a grid font that lacks them: an empty name becomes Arial and a size of 0
// or less becomes 8, so size 0 prints at 8.
report::ReportFont ToReportFont(const ui::FontSpec& f) {
    report::ReportFont r;
    r.name = f.name.empty() ? "Arial" : f.name;
    r.size = f.size > 0 ? f.size : 8;
    r.color = f.color;
    r.bold = f.bold;
    r.italic = f.italic;
    r.underline = f.underline;
    return r;
}

// Left justification and any value outside the two named cases both map to Left.
report::Align ToAlign(ui::TAlignment a) {
    switch (a) {
        case ui::taRightJustify:
            return report::Align::Right;
        case ui::taCenter:
            return report::Align::Center;
        case ui::taLeftJustify:
            break;
    }
    return report::Align::Left;
}

// Builds the report over the table and shows it; the table's controls wait meanwhile and
// resume whatever happens.
void BuildAndShow(db::TDataSet& table, ui::TDBGrid& grid, const std::string& title,
                  const std::string& subtitle, const std::vector<std::string>& selected,
                  const std::optional<report::ReportFont>& otherFont) {
    // An inactive table gets a message and no report is built.
    if (!table.Active()) {
        ui::dialogs().ShowMessage("Error: Tabel.actief = false");
        return;
    }
    // A pending edit or insert is posted first, so the scanned rows include it; if the post
    // throws, controls have not yet been disabled.
    if (table.State() == db::dsEdit || table.State() == db::dsInsert) {
        table.Post();
    }
    GridReportRequest request;
    request.title = title;
    request.subtitle = subtitle;
    request.selected = selected;
    request.columns = PrintColumns(grid);
    // The report font is taken from the first column, or from the grid itself when it has no
    // columns.
    request.reportFont =
        ToReportFont(grid.Columns().Count() > 0 ? grid.Columns()[0].Font() : grid.Font());
    request.otherFont = otherFont;
    const report::QtTextMeasurer measure;
    const report::RowScanner rows = report::DataSetRows(table);
    table.DisableControls();
    // The guard re-enables the table's controls on every way out, including exceptions from
    // building, preparing, the message box or the preview.
    struct Resume {
        db::TDataSet& t;
        ~Resume() { t.EnableControls(); }
    } resume{table};
    const GridReport built = BuildGridReport(request, rows, measure);
    // One time value feeds both the date and the time text, so they describe the same moment.
    const rtl::TDateTime now = rtl::Now();
    const report::PreparedReport prepared =
        report::Prepare(built.definition, rows, measure,
                        rtl::FormatDateTime(rtl::FormatSettings().ShortDateFormat, now),
                        rtl::FormatDateTime(rtl::FormatSettings().LongTimeFormat, now));
    if (built.cut) {
        // Answered before the preview opens: a box left open behind the modal preview could
        // not be closed while it shows.
        ui::dialogs().MessageDlg(kNietAlleKolommen, ui::MsgDlgType::Information, ui::mbOK);
    }
    report::Preview().Show(prepared, title);
}

}  // namespace

// One entry per grid column, in grid order, with its caption, field name, width, fonts and
// alignments; the picker lists the captions and the report request gets the whole entries.
std::vector<PrintColumn> PrintColumns(const ui::TDBGrid& grid) {
    std::vector<PrintColumn> out;
    const ui::TDBGridColumns& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const ui::TColumn& c = columns[i];
        PrintColumn p;
        p.title = c.Title().Caption();
        p.field = c.FieldName();
        p.width = c.Width();
        p.cellFont = ToReportFont(c.Font());
        p.titleFont = ToReportFont(c.Title().Font());
        p.align = ToAlign(c.Alignment());
        p.titleAlign = ToAlign(c.Title().Alignment());
        out.push_back(std::move(p));
    }
    return out;
}

void Tprintdbgridsform2::PrintDBGrid(db::TDataSet& table, ui::TDBGrid& grid,
                                     const std::string& title, const std::string& subtitle,
                                     const std::vector<std::string>& selected) {
    BuildAndShow(table, grid, title, subtitle, selected, std::nullopt);
}

// Starts the font dialog from the grid's font; cancelling the dialog builds and shows nothing.
void Tprintdbgridsform2::PrintDBGridanderfont(db::TDataSet& table, ui::TDBGrid& grid,
                                              const std::string& title, const std::string& subtitle,
                                              const std::vector<std::string>& selected) {
    ui::FontSpec font = grid.Font();
    if (!ui::dialogs().ChooseFont(font)) {
        return;
    }
    BuildAndShow(table, grid, title, subtitle, selected, ToReportFont(font));
}

// A guarded pointer: once the form is freed on close it reads as null and the next request creates
// a new form.
QPointer<Tprintdbgridsform> Tprintdbgridsform::current_;

Tprintdbgridsform::Tprintdbgridsform(QWidget* parent) : ui::Form(parent) {
    setObjectName("printdbgridsform");
    SetCloseAction(ui::CloseAction::Free);
    SetHelpContext(kHelpContext);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Selecteer de kolommen voor het rapport", this), 0, 0, 1, 3);
    layout->addWidget(new QLabel("Beschikbare:", this), 1, 0);
    layout->addWidget(new QLabel("Geselecteerde kolommen:", this), 1, 2);
    listBox_ = new QListWidget(this);
    listBox_->setObjectName("ListBox");
    listBox_->setToolTip("Beschikbare velden (kolommen)");
    listBox1_ = new QListWidget(this);
    listBox1_->setObjectName("ListBox1");
    listBox1_->setToolTip("Geselcteerde velden (kolommen)");
    layout->addWidget(listBox_, 2, 0);
    layout->addWidget(listBox1_, 2, 2);
    auto* middle = new QVBoxLayout;
    // Each button's slot runs inside a handler that turns a thrown exception into an error box;
    // the caption doubles as the button's object name.
    auto button = [this](QBoxLayout* box, const char* caption, const char* hint, auto slot) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, slot] {
            try {
                (this->*slot)();
            } catch (const std::exception& e) {
                ui::dialogs().MessageDlg(e.what(), ui::MsgDlgType::Error, ui::mbOK);
            }
        });
        box->addWidget(b);
    };
    button(middle, ">", "Veld toevoegen", &Tprintdbgridsform::Toevoegen);
    button(middle, "Alles >", "Alle velden toevoegen", &Tprintdbgridsform::AllesToevoegen);
    button(middle, "<", "Veld wissen", &Tprintdbgridsform::Wissen);
    button(middle, "< Alles", "Alle velden wissen", &Tprintdbgridsform::AllesWissen);
    button(middle, "Omhoog", "Geselecteerde veld omhoog", &Tprintdbgridsform::Omhoog);
    button(middle, "Omlaag", "Geselecteerde veld omlaag", &Tprintdbgridsform::Omlaag);
    middle->addStretch();
    layout->addLayout(middle, 2, 1);
    auto* bottom = new QHBoxLayout;
    button(bottom, "Voorbeeld", "", &Tprintdbgridsform::Voorbeeld);
    button(bottom, "Voorbeeld (ander lettertype)", "", &Tprintdbgridsform::VoorbeeldAnderFont);
    // The Help button is wired directly, outside the exception wrapper, and only opens the help
    // context.
    auto* help = new QPushButton("Help", this);
    help->setObjectName("Help");
    connect(help, &QPushButton::clicked, this, [] { ui::ShowHelpContext(kHelpContext); });
    bottom->addWidget(help);
    button(bottom, "Annuleren", "", &Tprintdbgridsform::Annuleren);
    layout->addLayout(bottom, 3, 0, 1, 3);
    // Double-clicking an item in either list acts like the ">" or "<" button.
    connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] { Toevoegen(); });
    connect(listBox1_, &QListWidget::itemDoubleClicked, this, [this] { Wissen(); });
}

// Reuses the open form if there is one; Show refills the available list from the new grid but
// leaves the selected list as it was.
Tprintdbgridsform* Tprintdbgridsform::PrintDBGrid(db::TDataSet& table, ui::TDBGrid& grid,
                                                  const std::string& title,
                                                  const std::string& subtitle) {
    if (current_.isNull()) {
        current_ = new Tprintdbgridsform;
    }
    current_->Show(table, grid, title, subtitle);
    return current_.data();
}

void Tprintdbgridsform::Show(db::TDataSet& table, ui::TDBGrid& grid, const std::string& title,
                             const std::string& subtitle) {
    table_ = &table;
    grid_ = &grid;
    title_ = title;
    subtitle_ = subtitle;
    setWindowTitle(QString::fromStdString("Print DBgrid: " + title));
    // Only the available list is refilled; the selected titles from an earlier use stay.
    listBox_->clear();
    for (const PrintColumn& c : PrintColumns(grid)) {
        listBox_->addItem(QString::fromStdString(c.title));
    }
    show();
    raise();
}

std::vector<std::string> Tprintdbgridsform::Selected() const {
    std::vector<std::string> out;
    for (int i = 0; i < listBox1_->count(); ++i) {
        out.push_back(listBox1_->item(i)->text().toStdString());
    }
    return out;
}

// Needs a current, selected row, else it shows the "nothing selected" message. The same title may
// be added more than once. The current row then moves down, e.g. adding row 2 of 5 makes row 3
// current so repeated clicks walk the list; on the last row it stays.
void Tprintdbgridsform::Toevoegen() {
    const int row = listBox_->currentRow();
    if (row < 0 || listBox_->currentItem() == nullptr || !listBox_->currentItem()->isSelected()) {
        ui::dialogs().ShowMessage(kNiets);
        return;
    }
    listBox1_->addItem(listBox_->item(row)->text());
    if (row + 1 < listBox_->count()) {
        listBox_->setCurrentRow(row + 1);
    }
}

// Appends every title after any already chosen, so titles chosen before appear twice.
void Tprintdbgridsform::AllesToevoegen() {
    for (int i = 0; i < listBox_->count(); ++i) {
        listBox1_->addItem(listBox_->item(i)->text());
    }
}

// After removal the item that moved into the same row becomes current; removing the last row, e.g.
// row 4 of 5, leaves row 4 past the end, so nothing is set.
void Tprintdbgridsform::Wissen() {
    const int row = listBox1_->currentRow();
    if (row < 0 || !listBox1_->currentItem()->isSelected()) {
        ui::dialogs().ShowMessage(kNiets);
        return;
    }
    delete listBox1_->takeItem(row);
    if (row < listBox1_->count()) {
        listBox1_->setCurrentRow(row);
    }
}

void Tprintdbgridsform::AllesWissen() {
    listBox1_->clear();
}

// Moves the selected title by step, -1 up or 1 down; at either end, e.g. row 0 with step -1,
// nothing moves and no message is shown.
void Tprintdbgridsform::Move(int step) {
    const int row = listBox1_->currentRow();
    if (row < 0 || !listBox1_->currentItem()->isSelected()) {
        ui::dialogs().ShowMessage(kNiets);
        return;
    }
    const int to = row + step;
    if (to < 0 || to >= listBox1_->count()) {
        return;
    }
    QListWidgetItem* item = listBox1_->takeItem(row);
    listBox1_->insertItem(to, item);
    listBox1_->setCurrentRow(to);
}

void Tprintdbgridsform::Omhoog() {
    Move(-1);
}
void Tprintdbgridsform::Omlaag() {
    Move(1);
}

// Does nothing when the form has not been shown for a table or the grid is gone.
void Tprintdbgridsform::Voorbeeld() {
    if (grid_.isNull() || table_ == nullptr) {
        return;
    }
    Tprintdbgridsform2::PrintDBGrid(*table_, *grid_, title_, subtitle_, Selected());
}

void Tprintdbgridsform::VoorbeeldAnderFont() {
    if (grid_.isNull() || table_ == nullptr) {
        return;
    }
    Tprintdbgridsform2::PrintDBGridanderfont(*table_, *grid_, title_, subtitle_, Selected());
}

// Clears the selection and hides the form without freeing it, so current_ still holds it for the
// next request.
void Tprintdbgridsform::Annuleren() {
    listBox1_->clear();
    hide();
}

}  // namespace book
