// The recordings window and the timer list against the receiver simulator:
// what they show, a copy complete and cut short, playing, deleting after a
// confirmation, a timer set from the guide, refused before sending, deleted
// and cleaned up.
#include "receiver/recordings_window.h"
#include "receiver/timer_list_window.h"

#include "find_child.h"
#include "http/client.h"
#include "platform/platform.h"
#include "simulator.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using testing::child;

const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
// 2010-04-21 18:25 UTC, a Wednesday.
constexpr std::int64_t kNow = 1271874300;
constexpr std::int64_t kParty = 1271961900; // the sample recording, Thursday 20:45 to 22:35 in Berlin

class DiskWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        sim::Options options;
        options.behaviour.guideTime = kNow;
        m_sim = std::make_unique<sim::Simulator>(options);
        m_sim->start();
        const int port = m_sim->receiverPort();
        m_url = [port](const std::string& path) {
            return "http://root:dreambox@127.0.0.1:" + std::to_string(port) + path;
        };
        ui::Dialogs::clearShown();
    }
    void TearDown() override {
        m_sim->stop();
        if (m_oldTz)
            ::setenv("TZ", m_oldTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void control(const std::string& query) {
        http::Client c;
        ASSERT_EQ(c.get("http://127.0.0.1:" + std::to_string(m_sim->receiverPort()) + "/_sim/" +
                        m_sim->controlToken() + "/set?" + query),
                  "ok\n");
    }
    static QString cell(QTreeWidget* table, int row, int column) {
        return table->topLevelItem(row)->text(column);
    }

    std::unique_ptr<sim::Simulator> m_sim;
    ReceiverUrl m_url;
    testing::TempFolder m_folder;

private:
    std::optional<std::string> m_oldTz;
};

TEST_F(DiskWindowsTest, RecordingsAreListedCopiedPlayedAndDeleted) {
    RecordingsWindow window(systemPlatform(), m_url, "127.0.0.1", m_folder.path() + "Record/");
    window.show();
    window.reload();
    auto* table = child<QTreeWidget>(window, "recordingsTable");
    ASSERT_EQ(table->topLevelItemCount(), 4);
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("Tagesschau"));
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("Das Erste"));
    EXPECT_EQ(cell(table, 0, 2), QStringLiteral("2025-01-15"));
    EXPECT_EQ(cell(table, 0, 3), QString());
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("Tom & Jerry"));

    // A copy into the Record folder (made when missing), complete, with its size shown.
    child<QPushButton>(window, "copyButton")->click();
    const std::string copied = m_folder.path() + "Record/25-01-15 - Das Erste - Tagesschau.ts";
    EXPECT_EQ(std::filesystem::file_size(copied), 3645696u);
    EXPECT_EQ(child<QLabel>(window, "messageLabel")->text(),
              QString::fromStdString("Copied to " + copied + "."));
    EXPECT_EQ(cell(table, 0, 3), QStringLiteral("3.5 MiB"));
    EXPECT_EQ(child<ui::Gauge>(window, "copyGauge")->percent(), 100);

    // Cut half-way: it never looks complete.
    control("slice_vanishes=1");
    table->setCurrentItem(table->topLevelItem(1));
    child<QPushButton>(window, "copyButton")->click();
    const QString message = child<QLabel>(window, "messageLabel")->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The copy is incomplete ("))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(".ts.part."))) << message.toStdString();
    EXPECT_LT(child<ui::Gauge>(window, "copyGauge")->percent(), 100);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() + "Record/25-01-14 - T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
                                                           "aise \xc3\x9c"
                                                           "bersee - Tom _ Jerry.ts"));

    // Play names the movie stream and says what it does to live TV.
    QSignalSpy played(&window, &RecordingsWindow::playRequested);
    table->setCurrentItem(table->topLevelItem(0));
    child<QPushButton>(window, "playButton")->click();
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.at(0).at(0).toString(),
              QStringLiteral("http://127.0.0.1:%1/hdd/movie/25-01-15%20-%20Das%20Erste%20-%20Tagesschau.ts")
                  .arg(m_sim->moviePort()));
    EXPECT_TRUE(child<QLabel>(window, "messageLabel")
                    ->text()
                    .contains(QStringLiteral("live TV there is interrupted")));

    // Delete asks first; No keeps it.
    ui::Dialogs::setNextAnswer(false);
    child<QPushButton>(window, "deleteButton")->click();
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].text,
              QStringLiteral("Delete \"Tagesschau\" on the receiver? It cannot be undone."));
    EXPECT_EQ(table->topLevelItemCount(), 4);
    ui::Dialogs::setNextAnswer(true);
    child<QPushButton>(window, "deleteButton")->click();
    ASSERT_EQ(table->topLevelItemCount(), 3);
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("Tom & Jerry"));
}

TEST_F(DiskWindowsTest, ReceiverWithoutDiskOrPages) {
    RecordingsWindow window(systemPlatform(), m_url, "127.0.0.1", m_folder.path());
    control("disk=0");
    window.reload();
    EXPECT_EQ(child<QTreeWidget>(window, "recordingsTable")->topLevelItemCount(), 0);
    EXPECT_EQ(child<QLabel>(window, "messageLabel")->text(),
              QStringLiteral("The receiver has no recordings (or no disk)."));
    EXPECT_FALSE(child<QPushButton>(window, "copyButton")->isEnabled());
    control("channel_pages=0");
    window.reload();
    EXPECT_EQ(
        child<QLabel>(window, "messageLabel")->text(),
        QStringLiteral("This receiver does not list its recordings (its image is older than mid-2005)."));
}

TEST_F(DiskWindowsTest, TimersAreListedSetCheckedDeletedAndCleanedUp) {
    http::Client client;
    client.request.basicAuthentication = true;
    TimerListWindow window(client, m_url);
    window.show();
    window.reload();
    auto* table = child<QTreeWidget>(window, "timerTable");
    ASSERT_EQ(table->topLevelItemCount(), 3);
    // On the receiver's clock.
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("Mo Tu We Th Fr 20:00"));
    EXPECT_EQ(cell(table, 2, 0), QStringLiteral("22.04.2010 20:45"));
    EXPECT_EQ(cell(table, 2, 1), QStringLiteral("110"));
    EXPECT_EQ(cell(table, 2, 2), QStringLiteral("ZDF"));
    EXPECT_EQ(cell(table, 2, 3), QStringLiteral("Tom & Jerry's Party"));
    EXPECT_EQ(cell(table, 2, 4), QStringLiteral("Record, then Standby"));
    EXPECT_EQ(cell(table, 1, 5), QStringLiteral("Finished"));

    // In the way of another timer: told, and nothing sent.
    SetTimerResult result =
        window.addTimer({kZdf, "ZDF", "Late news", kParty + 600, 600, TimerAction::Record});
    EXPECT_EQ(result.outcome, SetTimerResult::Outcome::Conflict);
    EXPECT_EQ(
        child<QLabel>(window, "messageLabel")->text(),
        QStringLiteral("Nothing was sent: \"Late news\" overlaps the timer \"Tom & Jerry's Party\" on ZDF "
                       "(22.04.2010 20:45)."));
    EXPECT_EQ(table->topLevelItemCount(), 3);
    result = window.addTimer({kZdf, "ZDF", "Late news", kParty + 6600, 600, TimerAction::Switch});
    EXPECT_EQ(result.outcome, SetTimerResult::Outcome::Created);
    ASSERT_EQ(table->topLevelItemCount(), 4);
    EXPECT_EQ(cell(table, 3, 3), QStringLiteral("Late news"));
    EXPECT_EQ(cell(table, 3, 4), QStringLiteral("Switch"));

    ui::Dialogs::setNextAnswer(true);
    table->setCurrentItem(table->topLevelItem(3));
    child<QPushButton>(window, "deleteButton")->click();
    EXPECT_EQ(child<QLabel>(window, "messageLabel")->text(), QStringLiteral("The timer was deleted."));
    EXPECT_EQ(table->topLevelItemCount(), 3);
    child<QPushButton>(window, "cleanUpButton")->click();
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(cell(table, 1, 3), QStringLiteral("Tom & Jerry's Party"));
}

} // namespace
} // namespace velmora
