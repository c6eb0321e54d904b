// The channel view on the real browser engine: which loads count as completed
// documents, its silence, and to whom it gives the receiver's credentials.
#include "gui_wait.h"
#include "web_server.h"

#include "receiver/channel_view.h"

#include <QLoggingCategory>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPage = "/body?mode=zap&zapmode=0&zapsubmode=4";

class ChannelViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(680, 359);
        view.show();
        QObject::connect(&view, &ChannelView::documentComplete,
                         [this](const QString& address) { documents.push_back(address.toStdString()); });
        box.requirePassword("dreambox");
    }
    std::string at(const std::string& path) const { return "http://root:dreambox@" + box.address() + path; }
    std::string run(const QString& script) {
        std::string result;
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant& v) {
            result = v.toString().toStdString();
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }

    WebServer box;
    ChannelView view;
    std::vector<std::string> documents;
};

// Like the receiver's channel page: a hidden command frame, and a zap that
// points that frame at a local player's control port (not there) and then
// loads the zap address, which answers 204.
std::string zapPage(int closedPort) {
    return "<html><head><title>zap</title></head><body>"
           "<iframe name=\"vlccmd\" src=\"blank\"></iframe>"
           "<script>function zap() {"
           " document.getElementsByName('vlccmd')[0].src = 'http://127.0.0.1:" +
           std::to_string(closedPort) +
           "/?control=pause';"
           " setTimeout(function () { location = '/cgi-bin/zapTo?path=1:0:1:6dca:44d:1:c00000:0:0:0:'; }, "
           "300);"
           "}</script></body></html>";
}

TEST_F(ChannelViewTest, EveryCompletedDocumentOfAnyFrameIsReportedAndA204IsNot) {
    const int nobody = unusedLoopbackPort();
    box.answer(kPage, {200, "text/html", zapPage(nobody)});
    box.answer("/cgi-bin/zapTo?path=1:0:1:6dca:44d:1:c00000:0:0:0:", {204, "text/html", ""});

    view.navigate(QString::fromStdString(at(kPage)));
    // The command frame's 404 page and the page itself.
    ASSERT_TRUE(waitFor([&] { return documents.size() >= 2; })) << documents.size();
    settle(500ms);
    EXPECT_EQ(documents, (std::vector<std::string>{"http://" + box.address() + "/blank",
                                                   "http://" + box.address() + kPage}));
    EXPECT_EQ(view.url().toString().toStdString(), "http://" + box.address() + kPage);

    // A zap: the command frame shows the engine's error page, the zap
    // address answers 204 and builds no document.
    documents.clear();
    run(QStringLiteral("zap()"));
    ASSERT_TRUE(
        waitFor([&] { return box.count("/cgi-bin/zapTo?path=1:0:1:6dca:44d:1:c00000:0:0:0:") == 1; }));
    settle(1500ms);
    EXPECT_EQ(documents,
              (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(nobody) + "/?control=pause"}));
}

TEST_F(ChannelViewTest, UnreachableReceiverCompletesWithTheErrorPage) {
    const int nobody = unusedLoopbackPort();
    view.navigate(QString::fromStdString("http://root:dreambox@127.0.0.1:" + std::to_string(nobody) + kPage));
    ASSERT_TRUE(waitFor([&] { return !documents.empty(); }));
    settle(300ms);
    EXPECT_EQ(documents.size(), 1u);
}

TEST_F(ChannelViewTest, CredentialsGoOnlyToTheReceiver) {
    WebServer stranger;
    stranger.requirePassword("dreambox");
    stranger.answer("/frame", {200, "text/html", "<html><body>stranger</body></html>"});
    box.answer(kPage, {200, "text/html",
                       "<html><body>receiver<iframe src=\"http://127.0.0.1:" +
                           std::to_string(stranger.port()) + "/frame\"></iframe></body></html>"});

    view.navigate(QString::fromStdString(at(kPage)));
    ASSERT_TRUE(waitFor([&] { return documents.size() >= 2; }));
    settle(300ms);

    EXPECT_EQ(run(QStringLiteral("document.body.firstChild.textContent")), "receiver");
    const std::string granted = "Basic cm9vdDpkcmVhbWJveA==";
    bool receiverGranted = false;
    for (const auto& r : box.requests())
        receiverGranted |= r.authorization == granted;
    EXPECT_TRUE(receiverGranted);
    ASSERT_GE(stranger.count("/frame"), 1);
    for (const auto& r : stranger.requests())
        EXPECT_NE(r.authorization, granted);
}

TEST_F(ChannelViewTest, WrongPasswordEndsOnTheRefusalPage) {
    box.answer(kPage, {200, "text/html", "<html><body>receiver</body></html>"});
    view.navigate(QString::fromStdString("http://root:wrong@" + box.address() + kPage));
    ASSERT_TRUE(waitFor([&] { return !documents.empty(); }));
    settle(500ms);
    EXPECT_EQ(documents.size(), 1u);
    EXPECT_LE(box.count(kPage), 3); // asked once more with the password, then given up
    EXPECT_EQ(run(QStringLiteral("document.title")), "Error 401");
}

TEST_F(ChannelViewTest, SilentViewAnswersScriptDialogsItself) {
    box.answer(kPage, {200, "text/html", "<html><body>receiver</body></html>"});
    view.setSilent(true);
    EXPECT_TRUE(view.silent());
    view.navigate(QString::fromStdString(at(kPage)));
    ASSERT_TRUE(waitFor([&] { return !documents.empty(); }));
    EXPECT_EQ(run(QStringLiteral("alert('a'); String(confirm('b')) + ',' + String(prompt('c', 'd'))")),
              "false,null");
}

// The receiver's page scripts report errors of their own at every load:
// what a page writes to its console goes to the category velmora.page, which
// is off unless asked for, and never to the terminal by the engine's own
// category.
TEST_F(ChannelViewTest, ThePagesConsoleGoesToItsOwnCategoryOffByDefault) {
    struct Logged {
        std::string category;
        QString text;
    };
    static std::vector<Logged> logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            // The page's messages, by the engine's category or ours; nothing else.
            const std::string category = context.category ? context.category : "";
            if (category == "js" || category.rfind("velmora", 0) == 0)
                logged.push_back({category, text});
        });
    const auto loadPageWithScriptError = [&](const char* marker) {
        documents.clear();
        box.answer(kPage, {200, "text/html",
                           std::string("<html><body><script>console.log('") + marker +
                               "'); parent.frames.data.location = 'x';</script></body></html>"});
        view.navigate(QString::fromStdString(at(kPage)));
        ASSERT_TRUE(waitFor([&] { return !documents.empty(); }));
        settle(300ms);
    };

    loadPageWithScriptError("quiet");
    EXPECT_TRUE(logged.empty()) << logged.front().category << ": " << logged.front().text.toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("velmora.page=true"));
    loadPageWithScriptError("asked for");
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    ASSERT_EQ(logged.size(), 2u);
    for (const Logged& l : logged)
        EXPECT_EQ(l.category, "velmora.page") << l.text.toStdString();
    EXPECT_TRUE(logged[0].text.startsWith(QStringLiteral("js: asked for"))) << logged[0].text.toStdString();
    EXPECT_TRUE(logged[1].text.startsWith(QStringLiteral("js: Uncaught TypeError")))
        << logged[1].text.toStdString();
}

} // namespace
} // namespace velmora::testing
