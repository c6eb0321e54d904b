// The channel list's logic without windows: the directory of bouquets and
// channels, the "now" titles with their pacing, and the one-step zap, against
// the receiver simulator.
#include "receiver/channel_directory.h"
#include "receiver/channel_zap.h"
#include "receiver/now_title_cache.h"

#include "fake_platform.h"
#include "http/anti_freeze.h"
#include "http/client.h"
#include "lineup.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using testing::FakeClock;

// 2010-04-21 18:25 UTC: Tatort on Das Erste (18:15 to 19:45 UTC).
constexpr std::int64_t kGuideTime = 1271874300;
const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
const std::string kRadio = "1:0:2:6dd1:44d:1:c00000:0:0:0:";

// The main window's client: Basic credentials from the start, and a challenge
// handler that accepts what the request carries.
void likeMainWindow(http::Client& client) {
    client.request.basicAuthentication = true;
    client.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
}

class ChannelLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        likeMainWindow(m_client);
        sim::Options options;
        options.behaviour.guideTime = kGuideTime;
        m_sim = std::make_unique<sim::Simulator>(options);
        m_sim->start();
    }
    void TearDown() override { m_sim->stop(); }

    ReceiverUrl url(const std::string& password = "dreambox") {
        const int port = m_sim->receiverPort();
        return [port, password](const std::string& path) {
            return "http://root:" + password + "@127.0.0.1:" + std::to_string(port) + path;
        };
    }
    void control(const std::string& query) {
        http::Client c;
        ASSERT_EQ(c.get("http://127.0.0.1:" + std::to_string(m_sim->receiverPort()) + "/_sim/" +
                        m_sim->controlToken() + "/set?" + query),
                  "ok\n");
    }
    std::string current() {
        http::Client c;
        likeMainWindow(c);
        return c.get(url()("/cgi-bin/currentService"));
    }
    ChannelDirectory loaded() {
        ChannelDirectory directory;
        http::Client c;
        likeMainWindow(c);
        EXPECT_EQ(loadChannelLists(c, url(), directory).status, ChannelListsAnswer::Status::Loaded);
        return directory;
    }

    http::Client m_client;
    std::unique_ptr<sim::Simulator> m_sim;
};

TEST_F(ChannelLogicTest, DirectoryHoldsTheReceiversTvAndRadioBouquets) {
    const ChannelDirectory directory = loaded();
    const std::vector<Bouquet>& tv = directory.bouquets(ChannelKind::Tv);
    ASSERT_EQ(tv.size(), 5u);
    EXPECT_EQ(tv[0].name, "Favourites (TV)");
    EXPECT_EQ(tv[0].channels.size(), 7u); // the marker left out
    EXPECT_EQ(tv[3].name, "Filme & Serien");
    EXPECT_EQ(tv[3].channels, (std::vector<Channel>{{"1:0:1:1234:3f2:1:c00000:0:0:0:", "Film & Kino"},
                                                    {"1:0:1:2ef5:441:1:c00000:0:0:0:", "Kino Klassik"},
                                                    {"1:0:1:7a12:3f2:1:c00000:0:0:0:", ""},
                                                    {kZdf, "ZDF"}}));
    EXPECT_TRUE(tv[4].channels.empty());
    ASSERT_EQ(directory.bouquets(ChannelKind::Radio).size(), 1u);
    EXPECT_EQ(directory.bouquets(ChannelKind::Radio)[0].channels,
              (std::vector<Channel>{{kRadio, "Radio Velmora FM"}}));
    // Das Erste is in three bouquets: the one asked for wins, else the first.
    EXPECT_EQ(directory.find(kDasErste), (ChannelPosition{ChannelKind::Tv, 0, 0}));
    EXPECT_EQ(directory.find(kDasErste, ChannelPosition{ChannelKind::Tv, 1, 0}),
              (ChannelPosition{ChannelKind::Tv, 1, 2}));
    EXPECT_EQ(directory.find(kRadio), (ChannelPosition{ChannelKind::Radio, 0, 0}));
    EXPECT_EQ(directory.find("1:0:1:beef:1:1:c00000:0:0:0:"), std::nullopt);
}

TEST_F(ChannelLogicTest, PreviousAndNextWrapWithinTheBouquet) {
    const ChannelDirectory directory = loaded();
    const struct {
        ChannelPosition from;
        int step;
        std::optional<std::size_t> to;
    } cases[] = {
        {{ChannelKind::Tv, 1, 0}, 1, 1},
        {{ChannelKind::Tv, 1, 2}, 1, 0},  // past the end: the first
        {{ChannelKind::Tv, 1, 0}, -1, 2}, // before the first: the last
        {{ChannelKind::Radio, 0, 0}, 1, 0},
        {{ChannelKind::Radio, 0, 0}, -1, 0},
        {{ChannelKind::Tv, 4, 0}, 1, std::nullopt}, // an empty bouquet
        {{ChannelKind::Tv, 1, 3}, 1, std::nullopt},
        {{ChannelKind::Tv, 9, 0}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.bouquet) + "/" + std::to_string(c.from.channel) + " " +
                     std::to_string(c.step));
        const std::optional<ChannelPosition> to = directory.neighbour(c.from, c.step);
        ASSERT_EQ(to.has_value(), c.to.has_value());
        if (to) {
            EXPECT_EQ(to->channel, *c.to);
            EXPECT_EQ(to->bouquet, c.from.bouquet);
            EXPECT_EQ(to->kind, c.from.kind);
        }
    }
}

TEST_F(ChannelLogicTest, ListsFromAReceiverWithoutThemOrFailing) {
    ChannelDirectory directory = loaded();
    control("channel_pages=0");
    http::Client client;
    likeMainWindow(client);
    EXPECT_EQ(loadChannelLists(client, url(), directory).status, ChannelListsAnswer::Status::NotOffered);
    // What was read before stays.
    EXPECT_EQ(directory.bouquets(ChannelKind::Tv).size(), 5u);
    control("channel_pages=1");
    // A client that never had the right password.
    http::Client stranger;
    likeMainWindow(stranger);
    const ChannelListsAnswer refused = loadChannelLists(stranger, url("wrong"), directory);
    EXPECT_EQ(refused.status, ChannelListsAnswer::Status::Failed);
    EXPECT_FALSE(refused.message.empty());
    control("close_early=body");
    const ChannelListsAnswer cut = loadChannelLists(client, url(), directory);
    EXPECT_EQ(cut.status, ChannelListsAnswer::Status::Failed);
    EXPECT_FALSE(cut.message.empty());
    EXPECT_EQ(directory.bouquets(ChannelKind::Tv).size(), 5u);
}

// A guide of events back to back from `start`, each `minutes` long.
ServiceGuide guideOf(std::int64_t start, std::vector<std::pair<std::string, int>> events) {
    ServiceGuide guide;
    guide.known = true;
    for (const auto& [title, minutes] : events) {
        guide.events.push_back(GuideEntry{start, minutes * 60, title, {}});
        start += minutes * 60;
    }
    return guide;
}

TEST(NowTitleCache, AsksForRowsInViewAtMostTwiceASecondAndOneAtATime) {
    FakeClock fakeClock;
    FakeClock& clock = fakeClock;
    NowTitleCache cache(clock);
    // Nothing in view: nothing asked.
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    cache.setRowsInView({"a", "b", "c"});
    EXPECT_EQ(cache.nextRequest(), "a");
    // One at a time.
    clock.utcMs += 1000;
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    cache.store("a", guideOf(kGuideTime - 60, {{"A", 30}}));
    EXPECT_EQ(cache.nextRequest(), "b");
    cache.failed("b");
    // Two a second: not before half a second has passed since the last one.
    clock.utcMs += 499;
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    clock.utcMs += 1;
    // Not during a zap or a page load.
    cache.setBusy(true);
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    cache.setBusy(false);
    EXPECT_EQ(cache.nextRequest(), "c");
    cache.store("c", ServiceGuide{});
    clock.utcMs += 500;
    // Every row known: nothing more.
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    // Rows scrolled into view are asked for.
    cache.setRowsInView({"c", "d"});
    EXPECT_EQ(cache.nextRequest(), "d");
    EXPECT_EQ(NowTitleCache::requestPath(kDasErste), "/xml/serviceepg?ref=" + kDasErste + "&entries=3");
}

TEST(NowTitleCache, TitlesLastUntilTheirEventEnds) {
    FakeClock fakeClock;
    FakeClock& clock = fakeClock;
    clock.utcMs = kGuideTime * 1000;
    NowTitleCache cache(clock);
    cache.setRowsInView({"tatort", "gap", "none", "broken"});
    // The finished Tagesschau comes first, as the receiver sends it.
    for (const char* reference : {"tatort", "gap", "none", "broken"}) {
        ASSERT_EQ(cache.nextRequest(), reference);
        if (std::string(reference) == "tatort")
            cache.store(reference,
                        guideOf(1271872800, {{"Tagesschau", 15}, {"Tatort", 90}, {"Tagesthemen", 30}}));
        else if (std::string(reference) == "gap")
            cache.store(reference, guideOf(kGuideTime + 600, {{"Later", 30}}));
        else if (std::string(reference) == "none")
            cache.store(reference, ServiceGuide{});
        else
            cache.failed(reference);
        clock.utcMs += NowTitleCache::kMinRequestIntervalMs;
    }
    EXPECT_EQ(cache.title("tatort"), "Tatort");
    EXPECT_EQ(cache.title("gap"), "");
    EXPECT_EQ(cache.title("none"), "");
    EXPECT_EQ(cache.title("broken"), "");
    EXPECT_EQ(cache.title("unasked"), std::nullopt);
    EXPECT_EQ(cache.nextRequest(), std::nullopt);
    // The gap ends when the next event begins: asked again then.
    clock.utcMs = (kGuideTime + 600) * 1000;
    EXPECT_EQ(cache.title("gap"), std::nullopt);
    EXPECT_EQ(cache.nextRequest(), "gap");
    cache.store("gap", guideOf(kGuideTime + 600, {{"Later", 30}}));
    EXPECT_EQ(cache.title("gap"), "Later");
    // A failure is tried again after a minute.
    clock.utcMs = kGuideTime * 1000 + NowTitleCache::kFailureRetryMs + 2000;
    EXPECT_EQ(cache.nextRequest(), "broken");
    cache.failed("broken");
    // Tatort ends at 19:45 UTC: from then on it is asked for again.
    clock.utcMs = 1271879100LL * 1000 - 1;
    EXPECT_EQ(cache.title("tatort"), "Tatort");
    clock.utcMs += 1;
    EXPECT_EQ(cache.title("tatort"), std::nullopt);
    EXPECT_EQ(cache.nextRequest(), "tatort");
    cache.clear();
    EXPECT_EQ(cache.title("none"), std::nullopt);
}

TEST_F(ChannelLogicTest, NowTitlesFromTheReceiversGuide) {
    FakeClock fakeClock;
    FakeClock& clock = fakeClock;
    clock.utcMs = kGuideTime * 1000;
    NowTitleCache cache(clock);
    cache.setRowsInView({kDasErste, "1:0:1:3a9c:3fb:1:c00000:0:0:0:", "1:0:1:7a12:3f2:1:c00000:0:0:0:"});
    while (const std::optional<std::string> reference = cache.nextRequest()) {
        cache.store(*reference,
                    parseServiceGuide(m_client.get(url()(NowTitleCache::requestPath(*reference)))));
        clock.utcMs += NowTitleCache::kMinRequestIntervalMs;
    }
    EXPECT_EQ(cache.title(kDasErste), "Tatort");
    EXPECT_EQ(cache.title("1:0:1:3a9c:3fb:1:c00000:0:0:0:"), ""); // no guide data
    EXPECT_EQ(cache.title("1:0:1:7a12:3f2:1:c00000:0:0:0:"), ""); // unknown to the receiver
}

class ChannelZapTest : public ChannelLogicTest {
protected:
    ChannelZap zapper() {
        ChannelZap zap(systemPlatform().clock, m_client, url());
        zap.timing.paceMs = 50;
        return zap;
    }
};

TEST_F(ChannelZapTest, OutcomesOfTheReceiversCases) {
    const struct {
        const char* what;
        std::string settings;
        std::string reference;
        int totalMs;
        ZapOutcome::Kind kind;
        std::string currentAfter;
    } cases[] = {
        {"a channel, its PMT read a little later", "pmt_delay_ms=400", kZdf, 20000, ZapOutcome::Kind::Changed,
         kZdf},
        {"a radio channel", "pmt_delay_ms=400", kRadio, 20000, ZapOutcome::Kind::Changed, kRadio},
        {"the channel that plays", "pmt_delay_ms=0", kDasErste, 20000, ZapOutcome::Kind::Changed, kDasErste},
        {"a channel locked on the receiver", "locked=" + kZdf, kZdf, 20000, ZapOutcome::Kind::NotChanged,
         kDasErste},
        {"a channel the receiver cannot tune", "pmt_delay_ms=0", "1:0:1:7a12:3f2:1:c00000:0:0:0:", 1500,
         ZapOutcome::Kind::TimedOut, "1:0:1:7a12:3f2:1:c00000:0:0:0:"},
        {"a PMT that comes too late", "pmt_delay_ms=600000", kZdf, 1500, ZapOutcome::Kind::TimedOut, kZdf},
        {"a recording holds the answer beyond the bound", "recording_ms=600000", kZdf, 1500,
         ZapOutcome::Kind::TimedOut, kDasErste},
        {"a recording holds the answer a while", "recording_ms=500", kZdf, 20000, ZapOutcome::Kind::Changed,
         kZdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control("service=" + kDasErste + "&pmt_delay_ms=0&recording_ms=0&locked=");
        control(c.settings);
        ChannelZap zap = zapper();
        zap.timing.totalMs = c.totalMs;
        const ZapOutcome outcome = zap.zapTo(c.reference);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
        EXPECT_FALSE(zap.running());
        control("recording_ms=0");
        EXPECT_EQ(current(), c.currentAfter);
        if (c.kind == ZapOutcome::Kind::Changed) {
            const std::string& pids = outcome.streamAddress.substr(outcome.streamAddress.rfind('/') + 1);
            EXPECT_EQ(pids, sim::streamPath(sim::defaultLineup().services[static_cast<std::size_t>(
                                sim::defaultLineup().find(c.reference))]));
        }
    }
}

TEST_F(ChannelZapTest, FailuresAreReportedWithTheirMessage) {
    // The receiver refuses the credentials: its page comes instead of the 204.
    ChannelZap refused(systemPlatform().clock, m_client, url("wrong"));
    ZapOutcome outcome = refused.zapTo(kZdf);
    EXPECT_EQ(outcome.kind, ZapOutcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "the receiver answered the zap with another page: Error 401");
    EXPECT_EQ(current(), kDasErste);
    // Not a channel: nothing is asked.
    for (const std::string& reference :
         {std::string("1:64:1:0:0:0:0:0:0:0:"),
          std::string("4097:7:0:33fc5:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.33fc5.tv"),
          std::string("rubbish")}) {
        outcome = zapper().zapTo(reference);
        EXPECT_EQ(outcome.kind, ZapOutcome::Kind::Failed) << reference;
        EXPECT_EQ(current(), kDasErste);
    }
    // A request that fails is told with its path, without the password.
    control("close_early=request");
    ChannelZap zap = zapper();
    std::vector<std::string> failed;
    zap.requestFailed = [&](const std::string& path, const std::string& message) {
        failed.push_back(path + " | " + message);
    };
    outcome = zap.zapTo(kZdf);
    EXPECT_EQ(outcome.kind, ZapOutcome::Kind::Failed);
    EXPECT_FALSE(outcome.message.empty());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "/cgi-bin/zapTo?path=" + kZdf + " | " + outcome.message);
}

TEST_F(ChannelZapTest, WaitsKeepTheWindowsAliveAndCanBeCancelled) {
    int processed = 0;
    ChannelZap* running = nullptr;
    bool cancelOnProcess = false;
    http::AntiFreeze windows([&] {
        ++processed;
        if (cancelOnProcess && running)
            running->cancel();
    });
    windows.idleTimeOutMs = 50;
    control("pmt_delay_ms=600");
    ChannelZap zap = zapper();
    EXPECT_EQ(zap.zapTo(kZdf).kind, ZapOutcome::Kind::Changed);
    EXPECT_GT(processed, 0);
    // The windows' anti-freeze is in effect again afterwards.
    EXPECT_EQ(http::AntiFreeze::inEffect(), &windows);

    // Cancelled while the held zap request waits.
    control("recording_ms=600000");
    running = &zap;
    cancelOnProcess = true;
    EXPECT_EQ(zap.zapTo(kDasErste).kind, ZapOutcome::Kind::Cancelled);
    EXPECT_EQ(http::AntiFreeze::inEffect(), &windows);
    // Cancelled while it waits for the PIDs.
    control("recording_ms=0&pmt_delay_ms=600000");
    EXPECT_EQ(zap.zapTo(kDasErste).kind, ZapOutcome::Kind::Cancelled);
    EXPECT_FALSE(zap.running());
}

} // namespace
} // namespace velmora
