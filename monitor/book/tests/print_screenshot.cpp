// Shows the column chooser over the phone-book window and then the report's preview, saving a
// picture of the screen for each and the report as a PDF: print_screenshot <prefix> writes
// <prefix>-chooser.png, <prefix>-preview.png and <prefix>.pdf. With "alles" after the prefix the
// chooser takes every column ("Alles >"): <prefix>-notice.png shows the notice that not all fit,
// which is then answered with OK, and <prefix>-preview.png the preview after it. Meant for a
// virtual X server.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <iostream>
#include <string>

#include <QListWidget>
#include "monitor/book/ftelefoonklapper.h"
#include "monitor/book/printdbgrids.h"
#include "monitor/book/tests/shot_support.h"
#include "platform/rtl/ini_file.h"
#include "platform/ui/qt_translation.h"
#include "platform/ui/report/report_preview.h"
#include "xbase/table.h"

int main(int argc, char** argv) {
    const bool alles = argc == 3 && std::string(argv[2]) == "alles";
    if (argc != 2 && !alles) {
        std::cerr << "usage: print_screenshot <prefix> [alles]\n";
        return 2;
    }
    const std::string out = argv[1];
    int result = 0;
    const auto scratch = book::shot::ShotFolder::Open("print-shot");
    if (!scratch) {
        return 1;
    }
    const std::string& folder = scratch->Folder();
    book::shot::WriteEntries(scratch->Api(), scratch->Table(), book::shot::SampleEntries());
    scratch->OpenSession();

    QApplication app(argc, argv);
    ui::InstallDutchQtTexts(app);
    rtl::TIniFile ini(folder + "belvo.ini");
    rtl::TIniFile gridIni(folder + "belvodbgrid.ini");
    {
        book::TFTelefoonklapper window(ini, gridIni, folder);
        window.FormCreate();
        window.SortMenu().actions()[2]->trigger();
        window.show();
        auto grab = [&](const std::string& file) {
            if (!book::shot::SaveScreen(file)) {
                result = 1;
            }
        };
        book::Tprintdbgridsform* chooser = book::Tprintdbgridsform::PrintDBGrid(
            window.Core().t2(), window.g2(), "Telefoonklapper", "ISDN Belverin");
        // The preview is modal: pictured once it has been drawn, then closed so that it returns.
        auto grabPreview = [&] {
            QTimer::singleShot(1500, [&] {
                grab(out + "-preview.png");
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->close();
                }
            });
        };
        if (alles) {
            chooser->AllesToevoegen();
        } else {
            for (int row : {2, 1, 0, 4, 6}) {
                chooser->ListBox().setCurrentRow(row);
                chooser->Toevoegen();
            }
        }
        QTimer::singleShot(800, [&] {
            if (alles) {
                QTimer::singleShot(800, [&] {
                    grab(out + "-notice.png");
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (box == nullptr || box->buttons().isEmpty()) {
                        std::cerr << "no notice came\n";
                        result = 1;
                        return;
                    }
                    box->buttons().front()->click();
                    grabPreview();
                });
            } else {
                grab(out + "-chooser.png");
                report::PdfReportPreview pdf(out + ".pdf");
                report::SetPreview(&pdf);
                chooser->Voorbeeld();
                report::SetPreview(nullptr);
                grabPreview();
            }
            chooser->Voorbeeld();
            app.quit();
        });
        app.exec();
        delete book::Tprintdbgridsform::Current();
    }
    return result;
}
