// A receiver that misbehaves: slow, cut short, not there, with another
// password, or with answers no receiver sends. The main window keeps working,
// tells the user what went wrong in its own words, and loses no file.
#include "fault_fixture.h"
#include "find_child.h"
#include "web_server.h"

#include "ui/status_bar.h"

#include <QLabel>
#include <QPushButton>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

const std::string kRefusalBody =
    "<html><head><title>Error 401</title></head><body><h1>Error 401: Unauthorized</h1></body></html>\n";

class Counter : public QObject {
public:
    explicit Counter(QEvent::Type type)
        : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count += event->type() == m_type;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

TEST_F(FaultTest, SlowReceiverKeepsTheWindowLiveAndANestedRequestFailsWithoutDisturbingTheWaitingOne) {
    sim::Options options;
    options.behaviour.slowMs = 1500;
    startSim(options);
    writeSettings(receiverAddress(), "dreambox");
    start();
    ASSERT_TRUE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled()) << allShown();
    ASSERT_TRUE(ui::Dialogs::shown().empty()) << allShown();
    const auto before = keptFiles();

    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    Counter paints(QEvent::Paint);
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->installEventFilter(&paints);

    // While Connect waits for the receiver: a repaint, a click on the
    // settings button, and a completed document whose handler asks the same
    // (busy) client for the current channel.
    bool busyBeforeNested = false;
    bool busyAfterNested = false;
    int startsInNested = -1;
    QTimer::singleShot(400, [&] {
        child<ui::PanelStatusBar>(*mainWindow, "statusBar")->update();
        child<QPushButton>(*mainWindow, "settingsButton")->click();
    });
    QTimer::singleShot(700, [&] {
        busyBeforeNested = mainWindow->httpClient().busy();
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://nested/"));
        busyAfterNested = mainWindow->httpClient().busy();
        startsInNested = playerStarts();
    });
    connect();
    ticker.stop();

    EXPECT_GE(ticks, 4);
    EXPECT_GE(paints.count, 1);
    EXPECT_EQ(shown(ui::DialogKind::Modal), std::vector<QString>{QStringLiteral("SettingsWindow")})
        << allShown();
    // The nested request failed at once, while the first one still waited,
    // and its handler stopped before starting a player.
    EXPECT_TRUE(busyBeforeNested);
    EXPECT_TRUE(busyAfterNested);
    EXPECT_EQ(startsInNested, 0);
    const auto errors = shown(ui::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u) << allShown();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Socket Error"))) << errors[0].toStdString();
    EXPECT_TRUE(shown(ui::DialogKind::Message).empty()) << allShown();
    // The waiting request got its own answer.
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
              QStringLiteral("Db: release 1.0.9, 15.01.2006"));

    // The channel page, slow as well, still comes and plays its channel.
    ASSERT_TRUE(waitFor([&] { return label() == "  Das Erste"; }, 30s)) << label() << "\n" << allShown();
    settle(300ms);
    EXPECT_EQ(playersRunning(), 1);
    EXPECT_EQ(shown(ui::DialogKind::Error).size(), 1u) << allShown();
    expectFilesKept(before);
    closeAndExpectSettingsKept(receiverAddress(), "dreambox");
}

struct ReceiverFault {
    const char* name;
    std::function<void(sim::Options&)> receiver;
    bool portClosed;
    const char* connectMessage; // shown by Connect, or nullptr
    const char* channelError;   // the error box of each completed document, or nullptr
    bool refusalPageAsChannel;  // the label shows the refusal page
};

class ReceiverFaultTest : public FaultTest, public ::testing::WithParamInterface<ReceiverFault> {};

TEST_P(ReceiverFaultTest, ConnectAndChannelChangeReportAndKeepEverything) {
    const ReceiverFault& fault = GetParam();
    sim::Options options;
    fault.receiver(options);
    startSim(options);
    const std::string address =
        fault.portClosed ? "127.0.0.1:" + std::to_string(unusedLoopbackPort()) : receiverAddress();
    writeSettings(address, "dreambox");
    start();
    ASSERT_TRUE(ui::Dialogs::shown().empty()) << allShown();
    const auto before = keptFiles();
    const std::string libraryLabel = label();
    const QString panel2 = child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2);

    connect();
    if (fault.connectMessage)
        EXPECT_EQ(shown(ui::DialogKind::Message),
                  std::vector<QString>{QString::fromLatin1(fault.connectMessage)});
    else
        EXPECT_TRUE(shown(ui::DialogKind::Message).empty()) << allShown();
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
              fault.connectMessage ? panel2 : QStringLiteral("Db: ") + QString::fromStdString(kRefusalBody));
    // The channel view is navigated all the same, and the lock button works.
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());
    EXPECT_TRUE(exists(exe + "tmp/lst.m3u"));

    // The channel view completes the receiver's page or its own error page.
    ASSERT_TRUE(waitFor([&] { return documents > 0; }, 30s)) << allShown();
    settle(1000ms);
    const auto errors = shown(ui::DialogKind::Error);
    if (fault.channelError) {
        ASSERT_EQ(static_cast<int>(errors.size()), documents) << allShown();
        for (const QString& e : errors)
            EXPECT_EQ(e, ui::errorBoxText(QString::fromLatin1(fault.channelError)));
        EXPECT_EQ(label(), libraryLabel);
        EXPECT_EQ(playerStarts(), 0);
    } else {
        EXPECT_TRUE(errors.empty()) << allShown();
    }
    if (fault.refusalPageAsChannel) {
        EXPECT_EQ(label(), "  " + kRefusalBody);
        EXPECT_EQ(playerStarts(), documents);
        EXPECT_EQ(playersRunning(), 1);
    }
    EXPECT_FALSE(child<QLabel>(*mainWindow, "lockedLabel")->isVisible());

    // The window goes on: another Connect runs as the first did.
    const std::size_t messages = shown(ui::DialogKind::Message).size();
    connect();
    EXPECT_EQ(shown(ui::DialogKind::Message).size(), messages + (fault.connectMessage ? 1 : 0));
    settle(500ms);
    expectFilesKept(before);
    closeAndExpectSettingsKept(address, "dreambox");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiverFaultTest,
    ::testing::Values(
        ReceiverFault{"ClosesBeforeAnswering",
                      [](sim::Options& o) { o.behaviour.closeEarly = sim::CloseEarly::BeforeAnswer; }, false,
                      "CONNECT YOUR DB", "Connection Closed Gracefully.", false},
        ReceiverFault{"RefusesTheConnection", [](sim::Options&) {}, true, "CONNECT YOUR DB",
                      "Socket Error # 10061\r\nConnection refused.", false},
        ReceiverFault{"HasAnotherPassword", [](sim::Options& o) { o.behaviour.password = "changed"; }, false,
                      nullptr, nullptr, true}),
    [](const ::testing::TestParamInfo<ReceiverFault>& info) { return std::string(info.param.name); });

// Answers of /channels/getcurrent that no receiver sends.
struct OddAnswer {
    const char* name;
    std::string body;
};

std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes + bytes; // twice: line ends, NULs and invalid UTF-8 in every order
}

std::string megabyteOfText() {
    std::string text;
    while (text.size() < (1u << 20))
        text += "Channel " + std::to_string(text.size()) + " ";
    return text;
}

class OddAnswerTest : public FaultTest, public ::testing::WithParamInterface<OddAnswer> {};

TEST_P(OddAnswerTest, LabelKeepsTheExactBytesAndThePlayerStarts) {
    const std::string& body = GetParam().body;
    WebServer box;
    box.answer("/version", {200, "text/plain", "release 1.0.9, 15.01.2006"});
    box.answer("/video.m3u", {200, "video/mpegfile", "http://127.0.0.1:1/0,0064,00a2,0058"});
    box.answer("/body?mode=zap&zapmode=0&zapsubmode=4",
               {200, "text/html; charset=utf-8", "<html><body>channels</body></html>"});
    box.answer("/channels/getcurrent", {200, "text/plain; charset=utf-8", body});
    writeSettings(box.address(), "dreambox");
    start();
    const auto before = keptFiles();

    connect();
    ASSERT_TRUE(waitFor([&] { return documents > 0; }, 30s)) << allShown();
    settle(500ms);

    EXPECT_TRUE(ui::Dialogs::shown().empty()) << allShown();
    EXPECT_EQ(label().size(), body.size() + 2);
    EXPECT_TRUE(label() == "  " + body);
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1),
              QStringLiteral("Channel: ") + ui::fromBytes("  " + body));
    EXPECT_EQ(playerStarts(), documents);
    EXPECT_EQ(playersRunning(), 1);
    EXPECT_FALSE(child<QLabel>(*mainWindow, "lockedLabel")->isVisible());
    mainWindow->repaint();

    // The next channel is an ordinary one again.
    box.answer("/channels/getcurrent", {200, "text/plain; charset=utf-8", "ZDF"});
    Q_EMIT child<ChannelView>(*mainWindow, "channelView")->documentComplete(QStringLiteral("http://next/"));
    EXPECT_EQ(label(), "  ZDF");
    EXPECT_EQ(playersRunning(), 1);
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << allShown();
    expectFilesKept(before);
    closeAndExpectSettingsKept(box.address(), "dreambox");
}

INSTANTIATE_TEST_SUITE_P(Faults, OddAnswerTest,
                         ::testing::Values(OddAnswer{"BinaryBytes", everyByte()},
                                           OddAnswer{"MegabyteOfText", megabyteOfText()}),
                         [](const ::testing::TestParamInfo<OddAnswer>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace velmora::testing
