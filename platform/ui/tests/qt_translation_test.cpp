/*
 * Checks that, once InstallDutchQtTexts has run, Qt's standard buttons and its file, input, colour
 * and print dialogs show Dutch texts. The first test compares the Cancel text before and after
 * installing, so it relies on its process starting untranslated. The fixture installs the
 * catalogue in SetUp and fails at once when qtbase_nl cannot be loaded. Qt's own dialogs are found
 * by the object names of their labels and by button captions, and the modal ones are opened
 * through QtDialogs and rejected from WhenModal.
 */
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/qt_translation.h"
#include "platform/ui/tests/modal_answer.h"

namespace ui {
namespace {

using testing::ButtonWithText;
using testing::WhenModal;

// Qt's caption for a Cancel button in the current language.
QString CancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Finds a label by object name; a missing one yields "(geen name)", so the failed comparison names
// it.
QString LabelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QString("(geen %1)").arg(name);
}

// What the programs' start does to the standard dialogs; each test's process starts without it.
class DutchQtTexts : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(InstallDutchQtTexts(*qApp)) << "qtbase_nl not installed"; }
};

TEST(DutchQtTextsStart, StandardButtonsTurnDutch) {
    // Still English: this process has installed no translator yet.
    EXPECT_EQ(CancelText(), "Cancel");
    ASSERT_TRUE(InstallDutchQtTexts(*qApp));
    EXPECT_EQ(CancelText(), "Annuleren");
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save);
    // The "&" marks the shortcut letter in Qt's captions.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Ja");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Nee");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Opslaan");
}

TEST_F(DutchQtTexts, FileDialogsAreQtsOwnAndDutch) {
    FileDialogOptions o;
    o.filter = "Tekst (txt)|*.txt";
    for (const bool save : {false, true}) {
        auto dialog = BuildFileDialog(o, save);
        // The label names looked up below belong to Qt's own dialog, so the native one must be
        // off.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(LabelText(*dialog, "lookInLabel"), "Zoeken in:");
        EXPECT_EQ(LabelText(*dialog, "fileNameLabel"), "Bestands&naam:");
        EXPECT_EQ(LabelText(*dialog, "fileTypeLabel"), "Bestanden van type:");
        EXPECT_NE(ButtonWithText(dialog.get(), save ? "Op&slaan" : "&Openen"), nullptr);
        EXPECT_NE(ButtonWithText(dialog.get(), "Annuleren"), nullptr);
    }
}

TEST_F(DutchQtTexts, InputColourAndPrintDialogsSpeakDutch) {
    QtDialogs d;
    std::string value = "x";
    WhenModal([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_NE(ButtonWithText(input, "OK"), nullptr);
        EXPECT_NE(ButtonWithText(input, "Annuleren"), nullptr);
        input->reject();
    });
    // Rejected, so InputQuery answers false.
    EXPECT_FALSE(d.InputQuery("Scheidingsteken", "Geef ander (normaal = , )", value));

    TColor colour = 0;
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), "Kleur selecteren");
        EXPECT_NE(ButtonWithText(dialog, "Schermkleur o&ppakken"), nullptr);
        dialog->reject();
    });
    EXPECT_FALSE(d.ChooseColor(colour));

    // The print dialog is built directly, not through QtDialogs.
    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), "Afdrukken");
    EXPECT_NE(ButtonWithText(&print, "&Opties >>"), nullptr);
}

}  // namespace
}  // namespace ui
