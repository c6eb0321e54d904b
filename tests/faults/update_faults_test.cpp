// An update server that stops sending in the middle of the new program: the
// windows stay live, closing the update window abandons the download, nothing
// replaces the running program, and the start-up goes on to a working main
// window.
#include "fault_fixture.h"
#include "find_child.h"

#include "ui/status_bar.h"

#include <QLabel>
#include <QPushButton>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(FaultTest, StalledProgramDownloadIsAbandonedWhenTheUpdateWindowCloses) {
    sim::Options options;
    options.behaviour.updateVersion = "v3.1 Build 01012011";
    options.behaviour.updateFaults.push_back({sim::UpdateFaultKind::Stall, ""});
    startSim(options);
    writeSettings(receiverAddress(), "dreambox");
    const auto before = keptFiles();

    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    bool downloadRan = false;
    bool gaugeMoved = false;
    int ticksWhileStalled = 0;
    ui::Dialogs::setModalHook([&](QDialog& window) {
        if (&window != programUpdateWindow)
            return;
        ticker.start(50);
        // The user gives up on the download after a while and closes the window.
        QTimer::singleShot(2500, [&] {
            downloadRan = !child<QPushButton>(*programUpdateWindow, "downloadButton")->isEnabled();
            gaugeMoved =
                !child<ui::PanelStatusBar>(*programUpdateWindow, "statusBar")->panelText(0).isEmpty() ||
                !child<ui::PanelStatusBar>(*programUpdateWindow, "statusBar")->panelText(1).isEmpty();
            ticksWhileStalled = ticks;
            programUpdateWindow->close();
        });
        child<QPushButton>(*programUpdateWindow, "downloadButton")
            ->click(); // returns once the download has been abandoned
        ticker.stop();
    });
    start();

    EXPECT_EQ(child<QLabel>(*programUpdateWindow, "serverVersionLabel")->text(),
              QStringLiteral("v3.1 Build 01012011"));
    EXPECT_TRUE(downloadRan);
    EXPECT_TRUE(gaugeMoved);
    EXPECT_GE(ticksWhileStalled, 4);
    // Nothing to report: the user abandoned it. Nothing was put in place.
    EXPECT_EQ(shown(ui::DialogKind::Modal), std::vector<QString>{QStringLiteral("ProgramUpdateWindow")})
        << allShown();
    EXPECT_TRUE(shown(ui::DialogKind::Error).empty()) << allShown();
    EXPECT_TRUE(shown(ui::DialogKind::Message).empty()) << allShown();
    EXPECT_TRUE(fake.launcher.instances.empty());
    EXPECT_FALSE(exists(exe + "Velmora Player Ultra Light By TORMIVEN.bak"));
    EXPECT_FALSE(exists(exe + "upd/Velmora Player Ultra Light By TORMIVEN"));
    expectFilesKept(before);

    // The start-up went on: the main window is fully usable.
    EXPECT_TRUE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    EXPECT_TRUE(mainWindow->isVisible());
    connect();
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
              QStringLiteral("Db: release 1.0.9, 15.01.2006"))
        << allShown();
    ASSERT_TRUE(waitFor([&] { return label() == "  Das Erste"; }, 30s)) << label() << "\n" << allShown();
    EXPECT_EQ(playersRunning(), 1);
    closeAndExpectSettingsKept(receiverAddress(), "dreambox");
}

} // namespace
} // namespace velmora::testing
