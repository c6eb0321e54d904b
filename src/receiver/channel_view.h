#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <map>

class QAuthenticator;
class QWebEngineProfile;

namespace velmora {

// The program-wide settings of the browser engine, all in this one place.
// Must run before the first browser view is created; running it again
// changes nothing. The engine's sandbox cannot start for the root user, so it
// is switched off then. The program shows two simple pages, so the engine
// runs lean: it draws in software (the views' pages look the same, and no
// OpenGL driver is loaded), and it starts no zygote of unsandboxed helpers
// (the program uses none; a helper that needs one would start on its own).
void prepareBrowserEngine();

// The channel view: a browser view that reports every document it completes,
// in the top frame or in any frame below it, keeps its dialogs to itself when
// silent and answers the receiver's credential request on its own.
class ChannelView : public QWebEngineView {
    Q_OBJECT
public:
    explicit ChannelView(QWidget* parent = nullptr);
    ~ChannelView() override;

    // Load an address. User and password inside it are taken out of the
    // address and given only to the host (and port) it names, when that host
    // asks for credentials. Credentials other than the last ones load in a
    // new page whose engine profile has kept no credentials: the engine never
    // sends earlier ones in their place.
    void navigate(const QString& address);
    // The browser object's own visibility mark (not the view's window).
    void setBrowserVisible(bool on) { m_browserVisible = on; }
    bool browserVisible() const { return m_browserVisible; }
    // When silent, script dialogs are answered without being shown.
    void setSilent(bool on);
    bool silent() const;

Q_SIGNALS:
    // A document of the top frame or of a frame inside it has completed
    // (error pages included); `address` is that document's address. Always
    // delivered from the event loop, never from inside the engine's callback.
    void documentComplete(const QString& address);

private:
    class Page;
    // Puts a new page, with a new profile of its own, in the view.
    void openPage();
    void answerCredentials(const QUrl& requestUrl, QAuthenticator* authenticator);
    void reportDocument(const QString& address);

    Page* m_page = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    // The page has been given credentials to answer with (its profile may
    // have kept them).
    bool m_pageGaveCredentials = false;
    bool m_browserVisible = false;
    QString m_nonce;
    QString m_user;
    QString m_password;
    QString m_host;
    int m_port = -1;
    std::map<QString, int> m_answered;
};

} // namespace velmora
