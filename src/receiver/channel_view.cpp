#include "receiver/channel_view.h"

#include "ui/log.h"

#include <QAuthenticator>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <unistd.h>

namespace velmora {

namespace {

// Runs, in a world of its own, at the creation of every document of every
// frame. A frame's document completion is seen from the document that holds
// the frame, through the load event of the frame element: that event fires
// for error pages too, whatever their origin, and not for an answer that
// builds no document (a 204). The top document is reported by the view itself.
const char* const kFrameWatch = R"JS(
(function () {
  var tag = '%1';
  document.addEventListener('load', function (e) {
    var frame = e.target;
    if (!frame || (frame.tagName !== 'IFRAME' && frame.tagName !== 'FRAME'))
      return;
    var address = '';
    try { address = frame.contentWindow.location.href; } catch (x) { address = ''; }
    if (!address || address.indexOf('chrome-error:') === 0)
      address = frame.src || 'about:blank';
    console.log(tag + address);
  }, true);
})();
)JS";

} // namespace

void prepareBrowserEngine() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QByteArrayList flags{"--no-unsandboxed-zygote"};
    if (::geteuid() == 0) {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        flags.append("--no-sandbox");
    }
    QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& flag : flags)
        if (!given.split(' ').contains(flag))
            given += ' ' + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given.trimmed());
    // The views draw their pages through Qt Quick: in software too. On X the
    // engine would still make an OpenGL context to share with the views:
    // without OpenGL there, the driver (Mesa, LLVM) stays unloaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // The engine lists its whole configuration at start-up as information of
    // its context; our users have no use for it. QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

class ChannelView::Page : public QWebEnginePage {
public:
    Page(ChannelView* view, QWebEngineProfile* profile)
        : QWebEnginePage(profile, view)
        , m_view(view) {}
    bool silent = false;

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        if (message.startsWith(m_view->m_nonce)) {
            m_view->reportDocument(message.mid(m_view->m_nonce.size()));
            return;
        }
        // The page's own messages are kept off the terminal unless asked for.
        const QString text = QStringLiteral("js: %1 (%2:%3)").arg(message, source).arg(line);
        if (level == ErrorMessageLevel)
            qCWarning(lcPage).noquote() << text;
        else
            qCInfo(lcPage).noquote() << text;
    }
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override { return true; }

private:
    ChannelView* m_view;
};

ChannelView::ChannelView(QWidget* parent)
    : QWebEngineView(parent) {
    prepareBrowserEngine();
    m_nonce = QStringLiteral("velmora-document-%1-%2:")
                  .arg(QRandomGenerator::system()->generate64(), 0, 16)
                  .arg(QRandomGenerator::system()->generate64(), 0, 16);
    openPage();
}

ChannelView::~ChannelView() {
    // A profile must outlive its pages.
    delete m_page;
    m_page = nullptr;
    delete m_profile;
}

void ChannelView::openPage() {
    const bool wasSilent = m_page && m_page->silent;
    // Off the record: nothing on disk, and an HTTP credential cache of its
    // own that goes with it.
    auto* profile = new QWebEngineProfile();
    auto* page = new Page(this, profile);
    page->silent = wasSilent;

    QWebEngineScript watch;
    watch.setName(QStringLiteral("frame-watch"));
    watch.setSourceCode(QString::fromLatin1(kFrameWatch).arg(m_nonce));
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::ApplicationWorld);
    watch.setRunsOnSubFrames(true);
    page->scripts().insert(watch);

    connect(
        page, &QWebEnginePage::authenticationRequired, this,
        [this](const QUrl& url, QAuthenticator* authenticator) { answerCredentials(url, authenticator); });
    // The top document: a load that ended with a document, the engine's own
    // error page and a server's error answer (a 401 or 404 page) included. A
    // load that built no document (a 204, a stopped load) reports nothing.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
             (info.isErrorPage() || info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)))
            reportDocument(info.url().toString());
    });

    Page* oldPage = m_page;
    QWebEngineProfile* oldProfile = m_profile;
    setPage(page);
    m_page = page;
    m_profile = profile;
    m_pageGaveCredentials = false;
    if (oldPage) {
        // Its profile goes once the page itself has gone.
        connect(oldPage, &QObject::destroyed, oldProfile, &QObject::deleteLater);
        oldPage->deleteLater();
    }
}

void ChannelView::navigate(const QString& address) {
    QUrl url(address);
    const QString user = url.userName();
    const QString password = url.password();
    // The engine keeps the credentials a server accepted and sends them again
    // unasked. Other credentials get a page of their own, with nothing kept:
    // the ones given here are the only ones the receiver sees.
    if (m_pageGaveCredentials && (user != m_user || password != m_password))
        openPage();
    m_user = user;
    m_password = password;
    m_host = url.host();
    m_port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    m_answered.clear();
    m_pageGaveCredentials = m_pageGaveCredentials || !user.isEmpty() || !password.isEmpty();
    url.setUserInfo(QString());
    load(url);
}

void ChannelView::setSilent(bool on) {
    m_page->silent = on;
}

bool ChannelView::silent() const {
    return m_page->silent;
}

void ChannelView::answerCredentials(const QUrl& requestUrl, QAuthenticator* authenticator) {
    const int port = requestUrl.port(requestUrl.scheme() == QLatin1String("https") ? 443 : 80);
    // A null authenticator cancels the request: the page's refusal is shown.
    if (m_host.isEmpty() || requestUrl.host().compare(m_host, Qt::CaseInsensitive) != 0 || port != m_port) {
        *authenticator = QAuthenticator(); // not the receiver: no credentials
        return;
    }
    // The same address asking again means the credentials were refused.
    int& asked = m_answered[requestUrl.toString()];
    if (++asked > 1) {
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

void ChannelView::reportDocument(const QString& address) {
    QMetaObject::invokeMethod(
        this, [this, address] { Q_EMIT documentComplete(address); }, Qt::QueuedConnection);
}

} // namespace velmora
