// The guide line on its own: when it asks the receiver, what it says, and
// what it drops.
#include "service_data_page.h"
#include "web_server.h"

#include "http/anti_freeze.h"
#include "http/client.h"
#include "receiver/guide_line.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {
namespace {

const std::string kPage = GuideLine::kPagePath;
constexpr std::int64_t kTatortEnd = 1271879100;

// Counts the warnings of the guide's log category while it lives.
class WarningCounter {
public:
    WarningCounter() {
        s_count = 0;
        m_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString&) {
        if (type == QtWarningMsg && context.category && QByteArray(context.category) == "velmora.guide")
            ++s_count;
    }
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

class GuideLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.answer(kPage, {200, "text/xml; charset=utf-8", page(kTatort, kTagesthemen)});
        guide = std::make_unique<GuideLine>(
            client, [this](const std::string& path) { return "http://" + box.address() + path; });
        guide->now = [this] { return clock; };
        QObject::connect(guide.get(), &GuideLine::changed, [this] { shown.push_back(guide->panelText()); });
    }
    QTimer* refreshTimer() const { return guide->findChild<QTimer*>(QStringLiteral("guideRefresh")); }
    // Runs the refresh timer's work now, as if its time had come.
    void fireRefresh() { QMetaObject::invokeMethod(refreshTimer(), "timeout"); }
    bool waitForAnswers(int count) {
        return QTest::qWaitFor([&] { return box.count(kPage) >= count && !guide->waiting(); }, 5000);
    }

    WebServer box;
    http::Client client;
    http::AntiFreeze antiFreeze{[] { QCoreApplication::processEvents(); }};
    std::int64_t clock = kTatortEnd - 600; // ten minutes before Tatort ends
    std::unique_ptr<GuideLine> guide;
    std::vector<QString> shown; // the panel text at each change
};

TEST_F(GuideLineTest, AsksOnceTheChannelChangeSettledAndShowsBothEvents) {
    guide->channelChanged(false);
    EXPECT_EQ(box.count(kPage), 0); // not from inside the channel change
    ASSERT_TRUE(waitForAnswers(1));
    QTest::qWait(2 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 1);
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 20:15 Tatort"));
    EXPECT_EQ(guide->toolTip(),
              QStringLiteral("Now: 20:15\u201321:45 Tatort\n"
                             "Next: 21:45\u201322:15 Tagesthemen\n"
                             "\n"
                             "Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\n"
                             "Mit Ulrike Folkerts."));
    // Documents of one channel change completing in a row ask once.
    guide->channelChanged(false);
    guide->channelChanged(false);
    guide->channelChanged(false);
    EXPECT_TRUE(guide->panelText().isEmpty()); // forgotten at once
    ASSERT_TRUE(waitForAnswers(2));
    QTest::qWait(2 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 2);
}

TEST_F(GuideLineTest, LockedChannelAndUnreadableAnswersShowNothing) {
    guide->channelChanged(false);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_FALSE(guide->panelText().isEmpty());

    guide->channelChanged(true);
    EXPECT_TRUE(guide->panelText().isEmpty());
    EXPECT_TRUE(guide->toolTip().isEmpty());
    QTest::qWait(3 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 1);
    EXPECT_EQ(guide->refreshAt(), 0);

    struct Case {
        const char* name;
        WebAnswer answer;
        bool warned;
    };
    std::string binary(3000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 37 % 256);
    const Case cases[] = {
        {"older image", {404, "text/html", "<html><body>Error 404</body></html>"}, true},
        {"refused", {200, "text/xml", "", 0, true}, true},
        {"binary", {200, "text/xml", binary}, true},
        {"1 MiB", {200, "text/xml", std::string(1024 * 1024, 'x')}, true},
        {"refusal page", {200, "text/html", WebServer::kRefusalBody}, true},
        {"no guide data", {200, "text/xml", page(kEmpty, kEmpty)}, false},
    };
    int asked = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.answerOnce(kPage, c.answer);
        WarningCounter warnings;
        guide->channelChanged(false);
        ASSERT_TRUE(waitForAnswers(++asked));
        EXPECT_TRUE(guide->panelText().isEmpty());
        EXPECT_TRUE(guide->toolTip().isEmpty());
        EXPECT_EQ(guide->refreshAt(), 0);
        EXPECT_EQ(warnings.count() > 0, c.warned);
    }
    // The next good answer is shown again.
    guide->channelChanged(false);
    ASSERT_TRUE(waitForAnswers(++asked));
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 20:15 Tatort"));
}

TEST_F(GuideLineTest, RefreshesAtTheEndOfTheCurrentEvent) {
    guide->channelChanged(false);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(guide->refreshAt(), kTatortEnd);
    ASSERT_TRUE(refreshTimer()->isActive());
    EXPECT_NEAR(refreshTimer()->remainingTime(), 600000, 5000);

    // Too early: nothing is asked, the timer waits for the rest.
    clock = kTatortEnd - 100;
    fireRefresh();
    EXPECT_EQ(box.count(kPage), 1);
    EXPECT_NEAR(refreshTimer()->remainingTime(), 100000, 5000);

    box.answer(kPage, {200, "text/xml", page(kTagesthemen, kSportschau)});
    clock = kTatortEnd;
    fireRefresh();
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 21:45 Tagesthemen"));
    EXPECT_EQ(guide->refreshAt(), kTatortEnd + 30 * 60);

    // The receiver has not moved on yet: asked again a minute after the last time, not sooner.
    clock = kTatortEnd + 30 * 60;
    fireRefresh();
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_EQ(guide->refreshAt(), clock + GuideLine::kMinIntervalSeconds);
    fireRefresh();
    EXPECT_EQ(box.count(kPage), 3);
}

TEST_F(GuideLineTest, RefreshWaitsWhileAnotherRequestOfTheClientWaits) {
    guide->channelChanged(false);
    ASSERT_TRUE(waitForAnswers(1));
    clock = kTatortEnd;
    box.answer("/slow", {200, "text/plain", "slow", 700});
    // The refresh falls due while the client waits for another answer.
    QTimer::singleShot(300, [this] { fireRefresh(); });
    EXPECT_EQ(client.get("http://" + box.address() + "/slow"), "slow");
    EXPECT_EQ(box.count(kPage), 1);
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 20:15 Tatort"));
    // Once the client is free, it asks.
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(box.count("/slow"), 1);
}

TEST_F(GuideLineTest, AnswerArrivingAfterTheNextChannelChangeIsDropped) {
    box.answer(kPage, {200, "text/xml", page(kTatort, kTagesthemen), 700});
    guide->channelChanged(false);
    // A locked channel is tuned while the answer is on its way.
    QTimer::singleShot(GuideLine::kSettleMs + 300, [this] {
        ASSERT_TRUE(guide->waiting());
        guide->channelChanged(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.count(kPage) == 1 && !guide->waiting(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(guide->panelText().isEmpty());
    for (const QString& text : shown)
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
}

TEST_F(GuideLineTest, ChannelChangeNestedInTheRequestRunsOnceTheClientIsFree) {
    box.answer(kPage, {200, "text/xml", page(kTatort, kTagesthemen), 1500});
    box.answer("/channels/getcurrent", {200, "text/plain", "ZDF"});
    guide->channelChanged(false);
    std::string channel;
    bool ran = false;
    // The user zaps while the guide's answer is awaited.
    QTimer::singleShot(GuideLine::kSettleMs + 300, [&] {
        ASSERT_TRUE(guide->waiting());
        guide->channelChange([&] {
            ran = true;
            channel = client.get("http://" + box.address() + "/channels/getcurrent");
            box.answer(kPage, {200, "text/xml", page(kTagesthemen, kSportschau)});
            guide->channelChanged(false);
        });
        EXPECT_FALSE(ran); // not inside the waiting request
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    EXPECT_EQ(channel, "ZDF");
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 21:45 Tagesthemen"));
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("Tatort"))) << text.toStdString();
}

TEST_F(GuideLineTest, NothingIsAskedOnceClosingBegan) {
    guide->channelChanged(false);
    ASSERT_TRUE(waitForAnswers(1));
    guide->stop();
    clock = kTatortEnd;
    fireRefresh();
    guide->channelChanged(false);
    QTest::qWait(3 * GuideLine::kSettleMs);
    EXPECT_EQ(box.count(kPage), 1);
}

} // namespace
} // namespace velmora::testing
