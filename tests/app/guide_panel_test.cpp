// Status bar panel 0 of the main window: what is on the tuned channel, asked
// from the receiver once a channel change has done everything else.
#include "find_child.h"
#include "main_window_fixture.h"
#include "service_data_page.h"
#include "web_server.h"

#include "receiver/channel_view.h"
#include "receiver/guide_line.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace velmora::testing {
namespace {

const std::string kPage = GuideLine::kPagePath;
const std::string kChannel = "/channels/getcurrent";
constexpr std::int64_t kTatortEnd = 1271879100;

class GuidePanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        box.requirePassword("dreambox");
        box.answer(kChannel, {200, "text/plain", "Das Erste"});
        box.answer(kPage, {200, "text/xml; charset=utf-8", page(kTatort, kTagesthemen)});
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        write(exe + "lst.lck", "");
        guide()->now = [this] { return clock; };
    }
    GuideLine* guide() const { return mainWindow->findChild<GuideLine*>(QStringLiteral("guideLine")); }
    // A document completes, entering the handler as the view's event does.
    void complete() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://box/body"));
    }
    bool waitForPage(int count) {
        return QTest::qWaitFor([&] { return box.count(kPage) >= count && !guide()->waiting(); }, 5000);
    }
    QString panel() const { return child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(0); }
    QString toolTip() const { return child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0); }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const WebRequest& r : box.requests())
            out.push_back(r.path);
        return out;
    }

    WebServer box;
    std::int64_t clock = kTatortEnd - 600;
};

TEST_F(GuidePanelTest, AskedWithTheCredentialsAfterTheChannelChangeDidEverythingElse) {
    // Nothing before the first channel change.
    QTest::qWait(2 * GuideLine::kSettleMs);
    EXPECT_TRUE(box.requests().empty());
    EXPECT_TRUE(panel().isEmpty());

    complete();
    // The handler is done: the player runs, and the page has not been asked for yet.
    ASSERT_EQ(fake.launcher.launches.size(), 1u);
    EXPECT_EQ(paths(), std::vector<std::string>{kChannel});
    ASSERT_TRUE(waitForPage(1));
    EXPECT_EQ(paths(), (std::vector<std::string>{kChannel, kPage}));
    const std::vector<WebRequest> seen = box.requests();
    EXPECT_EQ(seen.back().authorization, "Basic cm9vdDpkcmVhbWJveA==");
    EXPECT_EQ(fake.launcher.launches.size(), 1u);

    EXPECT_EQ(panel(), QStringLiteral("Now: 20:15 Tatort"));
    EXPECT_EQ(toolTip(), QStringLiteral("Now: 20:15\u201321:45 Tatort\n"
                                        "Next: 21:45\u201322:15 Tagesthemen\n"
                                        "\n"
                                        "Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\n"
                                        "Mit Ulrike Folkerts."));
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(GuidePanelTest, LockedChannelShowsNothingAndAsksNothing) {
    complete();
    ASSERT_TRUE(waitForPage(1));
    ASSERT_FALSE(panel().isEmpty());

    write(exe + "lst.lck", "  ZDF\r\n\r\n");
    box.answer(kChannel, {200, "text/plain", "ZDF"});
    complete();
    ASSERT_FALSE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
    EXPECT_TRUE(panel().isEmpty());
    EXPECT_TRUE(toolTip().isEmpty());
    QTest::qWait(3 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 1);
    EXPECT_TRUE(panel().isEmpty());
}

TEST_F(GuidePanelTest, ZapWhileTheAnswerIsAwaitedNeverShowsTheOldChannel) {
    box.answer(kPage, {200, "text/xml", page(kTatort, kTagesthemen), 1200});
    std::vector<QString> shown;
    QObject::connect(guide(), &GuideLine::changed, [&] { shown.push_back(panel()); });
    complete();
    // The user zaps to ZDF while the receiver is slow to answer for Das Erste.
    QTimer::singleShot(GuideLine::kSettleMs + 400, [&] {
        ASSERT_TRUE(guide()->waiting());
        box.answer(kChannel, {200, "text/plain", "ZDF"});
        box.answer(kPage, {200, "text/xml", page(kTagesthemen, kSportschau)});
        complete();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.launcher.launches.size() == 2; }, 5000));
    ASSERT_TRUE(waitForPage(2));
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  ZDF");
    EXPECT_EQ(panel(), QStringLiteral("Now: 21:45 Tagesthemen"));
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("Tatort"))) << text.toStdString();
    // The second channel change found the client free: no error, no busy failure.
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(GuidePanelTest, MovesOnAtTheEndOfTheEventUntilClosingBegins) {
    complete();
    ASSERT_TRUE(waitForPage(1));
    auto* timer = guide()->findChild<QTimer*>(QStringLiteral("guideRefresh"));
    ASSERT_TRUE(timer && timer->isActive());
    EXPECT_NEAR(timer->remainingTime(), 600000, 5000);

    box.answer(kPage, {200, "text/xml", page(kTagesthemen, kSportschau)});
    clock = kTatortEnd;
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(waitForPage(2));
    EXPECT_EQ(panel(), QStringLiteral("Now: 21:45 Tagesthemen"));
    EXPECT_EQ(box.count(kChannel), 1); // only the guide was asked again

    mainWindow->close();
    clock = kTatortEnd + 30 * 60;
    QMetaObject::invokeMethod(timer, "timeout");
    QTest::qWait(2 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 2);
}

TEST_F(GuidePanelTest, BadAnswerLeavesThePanelEmptyWithoutAMessage) {
    for (const WebAnswer& answer : {WebAnswer{404, "text/html", "<html>Not Found</html>"},
                                    WebAnswer{200, "text/xml", std::string(1 << 20, '\x01')}}) {
        box.answerOnce(kPage, answer);
        const int before = box.count(kPage);
        complete();
        ASSERT_TRUE(waitForPage(before + 1));
        EXPECT_TRUE(panel().isEmpty());
        EXPECT_TRUE(toolTip().isEmpty());
    }
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(GuidePanelTest, LongTitleIsElidedAndShownAsWrittenInTheTooltip) {
    EventFields current = kTatort;
    current.description = "Secrets of the Deep Ocean: <Creatures> of the Abyss &amp; the Scientists";
    box.answer(kPage, {200, "text/xml", page(current, kTagesthemen)});
    complete();
    ASSERT_TRUE(waitForPage(1));
    EXPECT_TRUE(panel().startsWith(QStringLiteral("Now: 20:15 Secrets")));
    EXPECT_TRUE(panel().endsWith(QChar(0x2026)));
    auto* label = child<ui::PanelStatusBar>(*mainWindow, "statusBar")->findChildren<QLabel*>().at(0);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(panel()),
              child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelWidth(0));
    EXPECT_TRUE(toolTip().startsWith(QStringLiteral(
        "Now: 20:15\u201321:45 Secrets of the Deep Ocean: <Creatures> of the Abyss & the Scientists\n")));
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("&lt;Creatures&gt; of the Abyss &amp; the")));
}

} // namespace
} // namespace velmora::testing
