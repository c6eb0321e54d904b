// The channel list panel against the receiver simulator: its lists, the now
// titles, the one-step zap with previous and next, the guide, and a receiver
// without the pages.
#include "receiver/channel_list_panel.h"

#include "find_child.h"
#include "gui_wait.h"
#include "http/anti_freeze.h"
#include "http/client.h"
#include "lineup.h"
#include "now_next.h"
#include "platform/platform.h"
#include "simulator.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace velmora {
namespace {

using testing::child;
using testing::waitFor;

const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
const std::string kSport = "1:0:1:3a9c:3fb:1:c00000:0:0:0:";

class ChannelListPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = std::make_unique<sim::Simulator>(sim::Options{});
        m_sim->start();
        m_client.request.basicAuthentication = true;
        m_client.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
        const int port = m_sim->receiverPort();
        m_panel = std::make_unique<ChannelListPanel>(
            systemPlatform().clock, m_client, [port](const std::string& path) {
                return "http://root:dreambox@127.0.0.1:" + std::to_string(port) + path;
            });
        m_panel->resize(1000, 500);
        m_panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
        m_panel->reload();
    }
    void TearDown() override {
        m_panel.reset();
        m_sim->stop();
    }
    void control(const std::string& query) {
        http::Client c;
        ASSERT_EQ(c.get("http://127.0.0.1:" + std::to_string(m_sim->receiverPort()) + "/_sim/" +
                        m_sim->controlToken() + "/set?" + query),
                  "ok\n");
    }
    std::string playing() {
        http::Client c;
        c.request.basicAuthentication = true;
        c.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
        return c.get("http://root:dreambox@127.0.0.1:" + std::to_string(m_sim->receiverPort()) +
                     "/cgi-bin/currentService");
    }
    QTreeWidget* channels() { return child<QTreeWidget>(*m_panel, "channelTable"); }
    QString message() { return child<QLabel>(*m_panel, "panelMessage")->text(); }
    // The title on now of a service of the simulator, as the real clock stands.
    static QString nowOn(int service) {
        const auto event = sim::eventAt(sim::defaultLineup().services[static_cast<std::size_t>(service)],
                                        static_cast<std::int64_t>(std::time(nullptr)));
        return event ? QString::fromStdString(event->programme->title) : QString();
    }
    void pressEnterOn(int row) {
        channels()->setCurrentItem(channels()->topLevelItem(row));
        QTest::keyClick(channels(), Qt::Key_Return);
    }

    // The windows are kept alive while a request or a zap waits.
    http::AntiFreeze m_antiFreeze{[] { QCoreApplication::processEvents(); }};
    http::Client m_client;
    std::unique_ptr<sim::Simulator> m_sim;
    std::unique_ptr<ChannelListPanel> m_panel;
};

TEST_F(ChannelListPanelTest, ShowsBouquetsChannelsAndWhatIsOnNow) {
    auto* bouquets = child<QListWidget>(*m_panel, "bouquetList");
    ASSERT_EQ(bouquets->count(), 5);
    EXPECT_EQ(bouquets->item(3)->text(), QStringLiteral("Filme & Serien"));
    ASSERT_EQ(channels()->topLevelItemCount(), 7);
    EXPECT_EQ(channels()->topLevelItem(0)->text(0), QStringLiteral("Das Erste"));
    EXPECT_EQ(message(), QString());
    // The titles on now come for the rows in view; a channel without guide data has none.
    EXPECT_TRUE(waitFor([&] { return channels()->topLevelItem(0)->text(1) == nowOn(0); }))
        << channels()->topLevelItem(0)->text(1).toStdString();
    EXPECT_TRUE(waitFor([&] { return channels()->topLevelItem(1)->text(1) == nowOn(1); }));
    EXPECT_EQ(channels()->topLevelItem(6)->text(1), QString());
    // The long name does not push what is on now out of sight.
    EXPECT_LE(channels()->columnWidth(0), channels()->viewport()->width() * 3 / 5);
    // The unnamed entry is shown by its reference.
    bouquets->setCurrentRow(3);
    ASSERT_EQ(channels()->topLevelItemCount(), 4);
    EXPECT_EQ(channels()->topLevelItem(2)->text(0), QStringLiteral("1:0:1:7a12:3f2:1:c00000:0:0:0:"));
    EXPECT_EQ(channels()->topLevelItem(1)->text(0), QStringLiteral("Kino Klassik"));
    // The radio bouquets.
    child<QComboBox>(*m_panel, "channelKindBox")->setCurrentIndex(1);
    ASSERT_EQ(bouquets->count(), 1);
    EXPECT_EQ(channels()->topLevelItem(0)->text(0), QStringLiteral("Radio Velmora FM"));
}

TEST_F(ChannelListPanelTest, NoTitlesAreAskedForWhileTheReceiverIsBusyOrThePanelHidden) {
    m_panel->setReceiverBusy(true);
    testing::settle(std::chrono::milliseconds(1500));
    m_panel->hide();
    m_panel->setReceiverBusy(false);
    testing::settle(std::chrono::milliseconds(1500));
    for (int row = 0; row < channels()->topLevelItemCount(); ++row)
        EXPECT_EQ(channels()->topLevelItem(row)->text(1), QString()) << row;
    m_panel->show();
    EXPECT_TRUE(waitFor([&] { return channels()->topLevelItem(0)->text(1) == nowOn(0); }));
}

TEST_F(ChannelListPanelTest, EnterZapsAndPreviousNextWrapInTheBouquet) {
    QSignalSpy zapped(m_panel.get(), &ChannelListPanel::channelZapped);
    control("pmt_delay_ms=300");
    pressEnterOn(1);
    ASSERT_EQ(zapped.count(), 1);
    EXPECT_EQ(zapped.takeFirst().at(0).toString().toStdString(), kZdf);
    EXPECT_EQ(playing(), kZdf);
    EXPECT_EQ(message(), QString());
    // Previous twice from ZDF: Das Erste, then around to the last channel.
    QTest::mouseClick(child<QPushButton>(*m_panel, "previousChannelButton"), Qt::LeftButton);
    EXPECT_EQ(playing(), kDasErste);
    QTest::mouseClick(child<QPushButton>(*m_panel, "previousChannelButton"), Qt::LeftButton);
    EXPECT_EQ(playing(), kSport);
    EXPECT_EQ(channels()->indexOfTopLevelItem(channels()->currentItem()), 6);
    QTest::mouseClick(child<QPushButton>(*m_panel, "nextChannelButton"), Qt::LeftButton);
    EXPECT_EQ(playing(), kDasErste);
    EXPECT_EQ(zapped.count(), 3);

    // A channel locked on the receiver: nothing is started, and the panel says so.
    control("locked=" + kZdf);
    pressEnterOn(1);
    EXPECT_EQ(zapped.count(), 3);
    EXPECT_EQ(playing(), kDasErste);
    EXPECT_TRUE(message().contains(QStringLiteral("did not change to ZDF"))) << message().toStdString();
    // A double click zaps as well.
    control("locked=");
    QTreeWidgetItem* zdf = channels()->topLevelItem(1);
    // The table's own signal, as a double click on the row raises it.
    Q_EMIT channels()->itemDoubleClicked(zdf, 0);
    EXPECT_EQ(zapped.count(), 4);
    EXPECT_EQ(playing(), kZdf);
}

TEST_F(ChannelListPanelTest, GuideOfTheChosenChannelMarksTheEventOnAir) {
    channels()->setCurrentItem(channels()->topLevelItem(0));
    QTest::mouseClick(child<QPushButton>(*m_panel, "guideButton"), Qt::LeftButton);
    auto* guide = child<QTreeWidget>(*m_panel, "guideTable");
    ASSERT_GT(guide->topLevelItemCount(), 2);
    QTreeWidgetItem* onAir = guide->currentItem();
    ASSERT_NE(onAir, nullptr);
    EXPECT_EQ(onAir->text(1), nowOn(0));
    EXPECT_TRUE(onAir->font(1).bold());
    // The finished event the receiver still sends comes first, not marked.
    EXPECT_EQ(guide->indexOfTopLevelItem(onAir), 1);
    EXPECT_FALSE(guide->topLevelItem(0)->font(1).bold());
    // The details of the selected event.
    guide->setCurrentItem(guide->topLevelItem(0));
    const QString details = child<QLabel>(*m_panel, "guideDetails")->text();
    EXPECT_TRUE(details.contains(guide->topLevelItem(0)->text(1).toHtmlEscaped())) << details.toStdString();
    // Another channel of the same bouquet: the guide shown is not taken for that one.
    channels()->setCurrentItem(channels()->topLevelItem(1));
    EXPECT_EQ(guide->topLevelItemCount(), 0);
    EXPECT_EQ(child<QLabel>(*m_panel, "guideDetails")->text(), QString());
    channels()->setCurrentItem(channels()->topLevelItem(0));
    QTest::mouseClick(child<QPushButton>(*m_panel, "guideButton"), Qt::LeftButton);
    ASSERT_GT(guide->topLevelItemCount(), 2);
    // Another bouquet: the guide shown is not taken for one of its channels.
    child<QListWidget>(*m_panel, "bouquetList")->setCurrentRow(1);
    EXPECT_EQ(guide->topLevelItemCount(), 0);
    EXPECT_EQ(child<QLabel>(*m_panel, "guideDetails")->text(), QString());
    child<QListWidget>(*m_panel, "bouquetList")->setCurrentRow(0);
    // A channel without guide data.
    channels()->setCurrentItem(channels()->topLevelItem(6));
    QTest::mouseClick(child<QPushButton>(*m_panel, "guideButton"), Qt::LeftButton);
    EXPECT_EQ(guide->topLevelItemCount(), 0);
    EXPECT_EQ(message(), QStringLiteral("The receiver has no guide for Sport 1."));
}

TEST_F(ChannelListPanelTest, ReceiverWithoutThePagesIsToldAndNothingElseChanges) {
    control("channel_pages=0");
    m_panel->reload();
    EXPECT_EQ(message(), QStringLiteral("This receiver offers no channel lists."));
    // The lists read before stay.
    EXPECT_EQ(child<QListWidget>(*m_panel, "bouquetList")->count(), 5);
    EXPECT_EQ(playing(), kDasErste);
}

} // namespace
} // namespace velmora
