/*
 * Tests the main monitor window, TForm1. They cover its layout as read from belvo.ini and written
 * back on close, the standard layout and caller template, caller lines that must not widen the
 * window, resetting the counter, offering the bus items, the agent character, the Outlook link,
 * the toolbar and the menus. Each test gets its own program folder holding the settings file, a
 * recording bus service and a fake tray shell behind a real tray icon. The globals instellingen
 * and huidigebeller are reset in that folder too. Tests build the window with Make, or with
 * Created when FormCreate should run straight away, and call form_.reset() before building
 * another.
 */
#include "monitor/monitor_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capi/capi_monitor.h"
#include "components/ms_agent.h"
#include "components/tray_icon.h"
#include "monitor/book/klapper_core.h"
#include "monitor/book/outlook_link.h"
#include "monitor/caller_record.h"
#include "monitor/fabout.h"
#include "monitor/fcommandline.h"
#include "monitor/ftest.h"
#include "monitor/settings.h"
#include "platform/agent/fake_agent_control.h"
#include "platform/os/fake_tray_shell.h"
#include "platform/os/recording_dde_service.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/program_folder.h"
#include "platform/ui/qt_test_app.h"
#include "platform/ui/recording_help.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/tests/text_fit.h"

namespace monitor {
namespace {

namespace fs = std::filesystem;

// A program folder with its settings file, a recording bus service and a fake tray.
class MonitorWindowTest : public ::testing::Test {
  protected:
    MonitorWindowTest() {
        // The folder name joins the process id and the test name, so concurrent runs and separate
        // tests never share a settings file.
        dir_ = fs::temp_directory_path() /
               ("belverin-monitor-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        rtl::SetProgramDir(dir_.string());
        // instellingen and huidigebeller are globals that outlive a test, so they are reset here
        // before any window reads them.
        instellingen = Instellingen{};
        huidigebeller = telefoonrecordtype{};
        // The raw pointer is taken before ownership moves into TTrayIcon; it stays valid as long
        // as tray_ lives, and tests read the recorded shell calls through it.
        auto shell = std::make_unique<os::FakeTrayShell>();
        trayShell_ = shell.get();
        tray_ = std::make_unique<TTrayIcon>(nullptr, std::move(shell));
        tray_->SetActive(true);
    }
    ~MonitorWindowTest() override {
        // The window is destroyed first and explicitly, so its own teardown ends before the agent
        // is freed, Outlook is unlinked and the folder is deleted.
        form_.reset();
        FreeMsAgent();
        outlookafkoppelen();
        rtl::SetProgramDir("");
        fs::remove_all(dir_);
    }

    std::string IniPath() const { return (dir_ / "belvo.ini").string(); }
    // The temporary stream truncates the file and is flushed and closed at the end of the
    // statement. An empty text therefore leaves an empty settings file.
    void WriteIni(const std::string& text) { std::ofstream(IniPath()) << text; }
    std::string IniText() const {
        std::ifstream in(IniPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TForm1& Make() {
        // A fresh TIniFile is opened on every build, so a second window reads whatever the
        // previous one wrote when it closed.
        ini_ = std::make_unique<rtl::TIniFile>(IniPath());
        form_ = std::make_unique<TForm1>(
            TForm1::Parts{*ini_, dde_, (dir_ / "belverin").string(), tray_.get()});
        return *form_;
    }
    // FormCreate is where settings are loaded, bus items are offered and splash steps are
    // reported. Tests that must hook OnSplashStep first call Make and then FormCreate themselves.
    TForm1& Created() {
        TForm1& f = Make();
        f.FormCreate();
        return f;
    }

    QStringList MemoLines() const {
        // SkipEmptyParts drops the empty piece after a trailing newline, so a memo with one line
        // yields exactly one entry.
        return form_->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    fs::path dir_;
    ui::ScriptedDialogs dialogs_;
    os::RecordingDdeService dde_;
    os::FakeTrayShell* trayShell_ = nullptr;
    std::unique_ptr<TTrayIcon> tray_;
    std::unique_ptr<rtl::TIniFile> ini_;
    std::unique_ptr<TForm1> form_;
};

// "0) 12:34:56 - ..." with a time of the given form.
::testing::AssertionResult StartsWithTimeAndEndsWith(const QString& line, const QString& head,
                                                     int timeLength, const QString& tail) {
    // Besides checking the head and tail, the total length pins the middle to exactly timeLength
    // characters. For example, "0) " (3) plus 5 plus " - Er heeft nog niemand gebeld" fits a time
    // like 12:34, and 8 fits 12:34:56. The digits themselves are not checked.
    if (!line.startsWith(head) || !line.endsWith(tail) ||
        line.size() != head.size() + timeLength + tail.size()) {
        // The failing line goes into the message, so the output shows the actual text.
        return ::testing::AssertionFailure() << line.toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST_F(MonitorWindowTest, LayoutFromTheSettingsFile) {
    // The off-screen case expects the window at the top-left of the primary screen's available
    // area, which depends on the test display.
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // An empty file gives the design size 509x345 and panel heights 41 and 46. The stored case
    // takes every value from the file. With left=30000 the window is moved onto the primary screen
    // but keeps the design size, because the file holds no width or height.
    const struct {
        const char* name;
        const char* file;
        QRect geometry;
        int panel4;
        int panel1;
    } cases[] = {
        {"no section", "", QRect(0, 0, 509, 345), 41, 46},
        {"stored",
         "[belverin]\ntop=20\nleft=30\nwidth=600\nheight=420\npanelnaamheight=60\n"
         "panel1height=70\n",
         QRect(30, 20, 600, 420), 60, 70},
        {"off every screen", "[belverin]\ntop=20\nleft=30000\n",
         QRect(primary.x(), primary.y(), 509, 345), 41, 46},
    };
    for (const auto& c : cases) {
        WriteIni(c.file);
        TForm1& f = Created();
        f.show();
        // Waiting for exposure lets the window manager place the frame before its position is
        // compared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // The position is the frame's, the size the window's own.
        EXPECT_EQ(QRect(f.pos(), f.size()), c.geometry) << c.name;
        EXPECT_EQ(f.Panel4->height(), c.panel4) << c.name;
        EXPECT_EQ(f.Panel1->height(), c.panel1) << c.name;
        EXPECT_GT(f.Panelmsn->height(), 0) << c.name;
        // This checks the requested family. The font actually resolved on the system is checked in
        // another test.
        EXPECT_EQ(f.L_nummer->font().family().toStdString(), "Arial") << c.name;
        // The window is destroyed before the next case rewrites the file and builds a new one.
        form_.reset();
    }
}

TEST_F(MonitorWindowTest, ClosingWritesEveryKeyAndTheNextStartRestoresThem) {
    WriteIni(
        "[belverin]\ntop=40\nleft=50\nwidth=620\nheight=430\npanelnaamheight=55\n"
        "panel1height=65\nnummerfontname=Courier New\nnummerfontsize=20\n"
        "naamfontsize=14\n");
    TForm1& f = Created();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // A running 60-second popup timer lets the test check that closing stops it.
    f.StartPopupTimer(60000);
    const MonitorLayout shown = f.Layout();
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Timer1->isActive());
    // Keys written with only "=" check that the key is present, because the file never gave them a
    // value to compare.
    for (const char* key :
         {"top=40", "left=50", "width=620", "height=430", "panelnaamheight=55", "panel1height=65",
          "panelmsnheight=", "nummerfontname=Courier New", "nummerfontsize=20", "naamfontsize=14",
          "msnfontname=", "msnfontcolor="}) {
        EXPECT_NE(IniText().find(key), std::string::npos) << key;
    }
    // The second window reads the file the first one wrote on close, so an equal Layout shows the
    // round trip kept every value.
    form_.reset();
    TForm1& again = Created();
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.Layout(), shown);
}

TEST_F(MonitorWindowTest, StandardLayoutAndStandardCallerTemplate) {
    // The file sets a size, a name-panel height and an msn font size that differ from the standard
    // ones, so the reset has something to change.
    WriteIni(
        "[belverin]\nwidth=700\nheight=500\npanelnaamheight=90\nmsnfontsize=30\n"
        "[capi]\nbellersstring=%t\n");
    instellingen.bellersstring = "%t";
    TForm1& f = Created();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.StandaardIndeling1Click();
    // The short wait lets the resize and layout events from the reset be processed before the
    // sizes are read.
    QTest::qWait(10);
    EXPECT_EQ(f.size(), QSize(509, 345));
    EXPECT_EQ(f.Panel4->height(), 41);
    EXPECT_EQ(f.Panel1->height(), 46);
    // Resetting the layout gives the msn panel the window's own point size instead of the 30 from
    // the file.
    EXPECT_EQ(f.Panelmsn->font().pointSize(), f.font().pointSize());

    f.StandaardBellers1Click();
    EXPECT_EQ(instellingen.bellersstring, "%h - %t - %v, %n, %a - %s - %m -%z");
    // The standard template is written both into instellingen and into the [capi] section of the
    // file, replacing "%t".
    EXPECT_EQ(rtl::TIniFile(IniPath()).ReadString("capi", "bellersstring", ""),
              "%h - %t - %v, %n, %a - %s - %m -%z");
    // Neither action shows a dialog.
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MonitorWindowTest, AtItsDesignSizeTheWindowShowsACallerWhole) {
    TForm1& f = Created();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.size(), QSize(509, 345));
    // QFontInfo reports the font actually resolved for the "Arial" request. The cut-text checks
    // below depend on those metrics.
    EXPECT_EQ(QFontInfo(f.L_nummer->font()).family().toStdString(), "Liberation Sans");
    // A three-digit counter and a long name-and-address line form a realistic worst case for the
    // design size.
    f.SetTeller(128);
    f.SetNummerLabel("0301234567 (5551234)");
    f.SetGegevensLabel("Anouk, van den Berg, Markt 3, 5211JV 's-Hertogenbosch");
    f.SetImageVisible(RoadImage::Image1, true);
    f.SetImageVisible(RoadImage::Image6, true);
    QCoreApplication::processEvents();
    // The check collects every label, button and menu title whose text does not fit, and expects
    // none.
    std::vector<std::string> cut = ui::testing::CutLabelsAndButtons(f);
    for (const std::string& c : ui::testing::CutMenuTitles(*f.MainMenu1)) {
        cut.push_back(c);
    }
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// A caller line wider than the window is cut inside it; the window keeps the size it has,
// the stored one or else the design size, for that call and the later ones.
TEST_F(MonitorWindowTest, ALongCallerLineNeverWidensTheWindow) {
    // A 150-character name makes both labels far wider than either window size tested.
    const std::string naam(150, 'N');
    const std::string line = "Jan, " + naam + ", Dorpsstraat 1, 1234AB Ede";
    const struct {
        const char* name;
        const char* file;
        QSize size;
    } cases[] = {
        {"design size", "", QSize(509, 345)},
        {"stored size", "[belverin]\nwidth=600\nheight=420\n", QSize(600, 420)},
    };
    for (const auto& c : cases) {
        WriteIni(c.file);
        TForm1& f = Created();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_EQ(f.size(), c.size) << c.name;
        f.SetNummerLabel("0301234567 (5551234) " + naam);
        f.SetGegevensLabel(line);
        f.SetImageVisible(RoadImage::Image1, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), c.size) << c.name;
        // The window's minimum hint must not exceed the design width, or a later layout pass could
        // force it wider.
        EXPECT_LE(f.minimumSizeHint().width(), 509) << c.name;
        // The label's rectangle, mapped into window coordinates, must lie inside the window, so
        // any cutting happens within it.
        const QRect shown(f.L_gegevens->mapTo(&f, QPoint(0, 0)), f.L_gegevens->size());
        EXPECT_TRUE(f.rect().contains(shown)) << c.name;
        // Only the display is cut; the label text stays whole, so copying it to the clipboard
        // gives the full line.
        EXPECT_EQ(f.L_gegevens->text().toStdString(), line) << "the clipboard copies it whole";

        // A short caller after the long one must not shrink the window either.
        f.SetGegevensLabel("Jan, Smit, Ede");
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), c.size) << c.name;
    }
}

TEST_F(MonitorWindowTest, ResetTellerClearsTheShownCaller) {
    TForm1& f = Created();
    f.SetTeller(3);
    f.SetNummerLabel("0301234567 (5551234)");
    f.SetGegevensLabel("Jan Jansen");
    f.SetImageVisible(RoadImage::Image1, true);
    f.SetImageVisible(RoadImage::Image5, true);
    f.AddMemoLine("1) een");
    f.AddMemoLine("2) twee");
    f.show();
    // Resetting sets the counter to 0, shows "?" in both caller labels, hides every image and
    // replaces the memo with one line. It also puts that same line on the tray tooltip and in the
    // last shell call.
    f.ResetTeller1Click();
    EXPECT_EQ(f.lteller->text(), "0");
    EXPECT_EQ(f.L_nummer->text(), "?");
    EXPECT_EQ(f.L_gegevens->text(), "?");
    for (QLabel* image : f.Image) {
        EXPECT_FALSE(image->isVisible());
    }
    const QStringList lines = MemoLines();
    ASSERT_EQ(lines.size(), 1);
    // Here the time in the memo line has 5 characters, unlike the 8 written when the window is
    // created.
    EXPECT_TRUE(StartsWithTimeAndEndsWith(lines[0], "0) ", 5, " - Er heeft nog niemand gebeld"));
    EXPECT_EQ(tray_->ToolTip(), lines[0].toStdString());
    ASSERT_FALSE(trayShell_->calls.empty());
    EXPECT_EQ(trayShell_->calls.back().tip, lines[0].toStdString());
}

TEST_F(MonitorWindowTest, CreationWithAndWithoutTheBusItems) {
    const struct {
        const char* name;
        bool dde;
        std::string refusal;
        std::vector<std::pair<std::string, std::string>> items;
        int memoLines;
    } cases[] = {
        {"on", true, "", {{"000", "ddestart"}}, 1},
        {"off", false, "", {}, 1},
        {"no bus", true, "geen verbinding met de sessiebus", {{"000", "ddestart"}}, 2},
    };
    for (const auto& c : cases) {
        instellingen.DDE = c.dde;
        // A fresh recorder per case keeps offers from earlier cases out of the comparison, and the
        // refusal must be set before FormCreate runs.
        dde_ = os::RecordingDdeService{};
        dde_.refusal = c.refusal;
        // Clearing the clipboard first means the off case can only see an empty clipboard, not one
        // left by the previous case.
        QGuiApplication::clipboard()->clear();
        TForm1& f = Created();
        EXPECT_EQ(dde_.offers, std::vector<std::string>{"nl.belverin.belverin"}) << c.name;
        EXPECT_EQ(dde_.items, c.items) << c.name;
        const QStringList lines = MemoLines();
        ASSERT_EQ(lines.size(), c.memoLines) << c.name;
        EXPECT_TRUE(
            StartsWithTimeAndEndsWith(lines[0], "0) ", 8, " - Er heeft nog niemand gebeld"));
        if (c.memoLines == 2) {
            EXPECT_TRUE(StartsWithTimeAndEndsWith(
                lines[1], "?) ", 8,
                " - DDE (D-Bus) niet beschikbaar: geen verbinding met de sessiebus"));
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (c.dde) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->text(), "ddestart") << c.name;
            // The custom MIME part holds the service name, the object path and the item name, each
            // on its own line.
            EXPECT_EQ(data->data("application/x-belverin-dde-link").toStdString(),
                      "nl.belverin.belverin\n/ddebelverinserver\nddenaam");
        } else {
            EXPECT_TRUE(data == nullptr || data->text().isEmpty()) << c.name;
        }
        // The tooltip gets the first memo line with a 5-character time, not the 8-character one
        // shown in the memo.
        EXPECT_TRUE(StartsWithTimeAndEndsWith(QString::fromStdString(tray_->ToolTip()), "0) ", 5,
                                              " - Er heeft nog niemand gebeld"));
        EXPECT_EQ(f.Caption(), "ISDN Belverin");
        form_.reset();
    }
}

TEST_F(MonitorWindowTest, TheCharacterGreetsHidesOrIsSwitchedOffAndGoesWithTheWindow) {
    const struct {
        const char* name;
        bool hide;
        bool fail;
    } cases[] = {
        {"greets", false, false}, {"greets and hides", true, false}, {"fails", false, true}};
    for (const auto& c : cases) {
        // The file is rewritten for each case because the previous window may have changed it when
        // it was destroyed.
        WriteIni("[msagent]\nsuport=1\n");
        // The test shares the script with the installed fake, so its requests and control can
        // still be checked after the window is gone.
        auto script = std::make_shared<agent::testing::FakeAgentScript>();
        script->failCreate = c.fail;
        agent::testing::InstallFakeAgentControl(script);
        instellingen.suport = true;
        instellingen.hide = c.hide;
        std::vector<std::string> splash;
        TForm1& f = Make();
        f.OnSplashStep = [&](const std::string& s) { splash.push_back(s); };
        f.FormCreate();
        EXPECT_EQ(splash, std::vector<std::string>{"MS Agent laden "}) << c.name;
        if (c.fail) {
            // When creating the character fails, only the setting in memory is switched off; the
            // file keeps suport=1.
            EXPECT_FALSE(instellingen.suport);
            EXPECT_EQ(MsAgent, nullptr);
            EXPECT_NE(IniText().find("suport=1"), std::string::npos) << "the file keeps it";
        } else {
            std::string all;
            for (const auto& r : script->requests) {
                all += r + "\n";
            }
            EXPECT_NE(all.find("Hallo ik ben Robby"), std::string::npos) << all;
            // The hide request appears exactly when instellingen.hide is set.
            EXPECT_EQ(all.find("Hide") != std::string::npos, c.hide) << all;
            ASSERT_NE(script->control, nullptr);
        }
        form_.reset();
        EXPECT_EQ(MsAgent, nullptr) << c.name << ": the window's end frees the character";
        EXPECT_EQ(script->control, nullptr) << c.name << ": and its control";
    }
}

TEST_F(MonitorWindowTest, OutlookIsLinkedBeforeItsWindowExists) {
    const fs::path store = dir_ / "data";
    fs::create_directories(store);
    // Pointing XDG_DATA_HOME into the test folder keeps the link's data under dir_, where teardown
    // removes it.
    setenv("XDG_DATA_HOME", store.string().c_str(), 1);
    instellingen.koppeling = true;
    std::vector<std::string> splash;
    TForm1& f = Make();
    f.OnSplashStep = [&](const std::string& s) { splash.push_back(s); };
    f.FormCreate();
    // With koppeling on, FormCreate links Outlook itself and reports it as a splash step, so no
    // separate window is needed.
    EXPECT_TRUE(outlookisgekoppeld());
    EXPECT_EQ(splash, std::vector<std::string>{"Outlook OLE koppelen "});
    unsetenv("XDG_DATA_HOME");
}

TEST_F(MonitorWindowTest, ToolBarButtonsAndTheirEffects) {
    // RecordingHelp records each help context asked for during the test.
    ui::RecordingHelp help;
    TForm1& f = Created();
    std::vector<std::string> shown;
    f.OnToonKlapper = [&] { shown.push_back("klapper"); };
    f.OnToonKlapperMemo = [&] { shown.push_back("klappermemo"); };
    f.OnToonLog = [&] { shown.push_back("log"); };
    f.OnToonLogMemo = [&] { shown.push_back("logmemo"); };
    f.OnToonInstellingen = [&] { shown.push_back("instellingen"); };
    f.OnNieuw = [&](const book::KlapperBeller&, const std::string&) { shown.push_back("nieuw"); };
    // The memo button is enabled so that its click goes through. Setting the caller text gives the
    // clipboard button something to copy.
    f.SetMemoButtonEnabled(true);
    f.SetGegevensLabel("Jan Jansen, Dorpsstraat 1");

    const struct {
        QToolButton* button;
        std::vector<std::string> shown;
        bool hides;
    } cases[] = {
        {f.SpeedButton1, {"klapper"}, true},
        {f.bmemoklapper, {"klappermemo"}, false},
        {f.SpeedButton5, {"klapper", "nieuw"}, true},
        {f.SpeedButton2, {"log"}, true},
        {f.SpeedButton7, {"logmemo"}, false},
        {f.SpeedButton3, {"instellingen"}, true},
        {f.SpeedButton6, {}, true},
        {f.spklembord, {}, false},
        {f.SpeedButton8, {}, false},
        {f.SpeedButton4, {}, true},
    };
    for (const auto& c : cases) {
        shown.clear();
        // The window is shown again before each click, because earlier buttons hide it.
        f.show();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(shown, c.shown) << c.button->toolTip().toStdString();
        EXPECT_EQ(!f.isVisible(), c.hides) << c.button->toolTip().toStdString();
    }
    // One button left a test window open, the clipboard button copied the caller line, and help
    // was asked for once with context 10.
    EXPECT_NE(Tftest::Instance(), nullptr);
    Tftest::Instance()->close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Jan Jansen, Dorpsstraat 1");
    EXPECT_EQ(help.contexts, std::vector<int>{10});

    // Left to right, with separators after the third, fifth and seventh button.
    QStringList order;
    for (QAction* a : f.ToolBar1->actions()) {
        QWidget* w = f.ToolBar1->widgetForAction(a);
        // Separators show as "|"; every other action has a button whose tooltip names it.
        order << (a->isSeparator() ? QString("|") : w->toolTip());
    }
    EXPECT_EQ(order.join(",").toStdString(),
              "Klapper openen,Klapper memo invoeren,Opslaan in klapper,|,Log openen,"
              "Log memo invoeren,|,Instellingen openen,Instellingen testen,|,Afwijzen,"
              "Kopieer gegevens naar klembord,Help,Sluiten");
}

TEST_F(MonitorWindowTest, OpslaanInKlapperHandsNieuwTheCallerInFieldOrder) {
    TForm1& f = Created();
    huidigebeller.nummer = "0301234567";
    huidigebeller.voornaam = "Jan";
    huidigebeller.naam = "Jansen";
    huidigebeller.aanhangsel = "van";
    huidigebeller.straat = "Dorpsstraat 1";
    huidigebeller.postcode = "1234 AB";
    huidigebeller.plaats = "Ede";
    std::vector<std::pair<book::KlapperBeller, std::string>> calls;
    f.OnNieuw = [&](const book::KlapperBeller& b, const std::string& source) {
        calls.emplace_back(b, source);
    };
    // The caller is taken from huidigebeller field by field. zoekstatus gets a fixed text and the
    // source is "monitor".
    f.SpeedButton5Click();
    ASSERT_EQ(calls.size(), 1u);
    const book::KlapperBeller& b = calls[0].first;
    EXPECT_EQ(std::vector<std::string>({b.nummer, b.voornaam, b.naam, b.aanhangsel, b.straat,
                                        b.postcode, b.plaats, b.zoekstatus}),
              std::vector<std::string>({"0301234567", "Jan", "Jansen", "van", "Dorpsstraat 1",
                                        "1234 AB", "Ede", "Gekopieerd vanuit de Monitor"}));
    EXPECT_EQ(calls[0].second, "monitor");
}

TEST_F(MonitorWindowTest, MenusOpenHelpTheAboutBoxAndTheTemplateEditor) {
    ui::RecordingHelp help;
    TForm1& f = Created();
    QStringList titles;
    for (QAction* a : f.MainMenu1->actions()) {
        titles << a->text();
    }
    EXPECT_EQ(titles.join(",").toStdString(), "Beeld,Teller,Help");
    // Help from the menu asks for the same context, 10, as the toolbar's help.
    f.Helpopenen1Click();
    EXPECT_EQ(help.contexts, std::vector<int>{10});
    f.Info1Click();
    ASSERT_NE(TfAbout::Instance(), nullptr);
    TfAbout::Instance()->close();

    instellingen.bellersstring = "%t - %n";
    f.Bellersaanpassen1Click();
    ASSERT_NE(TFcommandline::Instance(), nullptr);
    // The template editor opens with the tag bellersstringtest and its own caption, so it edits
    // the caller template.
    EXPECT_EQ(TFcommandline::Instance()->Tag(), "bellersstringtest");
    EXPECT_EQ(TFcommandline::Instance()->Caption(), "Bellersstring aanpassen");
    TFcommandline::Instance()->close();
    // The one-millisecond wait processes the events left by closing the editor before the font
    // dialog is scripted.
    QTest::qWait(1);

    // A font chosen for the numbers reaches only L_nummer.
    ui::FontSpec chosen{"DejaVu Serif", 22};
    // The scripted dialog answers the next font request with this font instead of asking the user.
    dialogs_.AnswerFont(chosen);
    f.LettertypeNummer1Click();
    EXPECT_EQ(f.L_nummer->font().family(), "DejaVu Serif");
    EXPECT_EQ(f.L_nummer->font().pointSize(), 22);
    // The point size of L_gegevens must differ from the chosen 22, which shows the name label did
    // not take the font.
    EXPECT_NE(f.L_gegevens->font().pointSize(), 22);
}

}  // namespace
}  // namespace monitor
