// The media controls as an MPRIS 2 player on a private D-Bus bus of the
// test's own: the desktop's commands reach the program, the player's
// properties say what plays, and each change is signalled.
#include "platform/linux/linux_platform.h"

#include "gui_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using linuxos::MprisMediaControls;
using testing::waitFor;
using Command = MediaControls::Command;

// Name and path come from the class's own constants, so the test and the controls cannot disagree
// on them.
const QString kService = QString::fromLatin1(MprisMediaControls::kServiceName);
const QString kPath = QString::fromLatin1(MprisMediaControls::kObjectPath);
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Properties are read and written through this interface, and it carries PropertiesChanged.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Hears the player's PropertiesChanged signals.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    // One map per signal for the player interface, in arrival order; tests count entries to count
    // signals.
    std::vector<QVariantMap> changes;
public Q_SLOTS:
    // Matches PropertiesChanged's (interface, changed, invalidated) arguments; the invalidated
    // list is ignored and signals for other interfaces are dropped.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
        if (interface == kPlayer)
            changes.push_back(properties);
    }
};

// Each test gets its own dbus-daemon and a client connection to it, so the session bus of the
// machine is never used.
class MediaControlsBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // --nofork keeps the daemon as this QProcess's child, so terminate reaches it;
        // --print-address=1 writes the bus address as one line to standard output.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000))
            << "dbus-daemon (Debian: dbus-daemon) could not be started";
        // Waits for a whole line, so the address is not read half written.
        ASSERT_TRUE(waitFor([&] { return m_daemon.canReadLine(); }, std::chrono::seconds(10)));
        m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
        // A named connection; Qt returns an existing connection of the same name to a later
        // connectToBus, so the name must be dropped in TearDown.
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("test-client")));
        ASSERT_TRUE(m_client->isConnected());
    }
    void TearDown() override {
        // The controls and client go before their named connections are dropped and before the
        // daemon ends, so the next test cannot reuse a connection to this test's dead bus.
        m_controls.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-media-controls"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    void startControls() {
        m_controls = std::make_unique<MprisMediaControls>(m_address.toStdString());
        std::string why;
        // Every command the controls receive is appended to commands, which the tests clear and
        // inspect.
        ASSERT_TRUE(m_controls->start([this](Command c) { commands.push_back(c); }, why)) << why;
    }
    // A call as a desktop tool makes it, answered while the events run.
    QDBusMessage call(const QString& interface, const QString& member, const QList<QVariant>& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, member);
        message.setArguments(args);
        // An asynchronous call, waited on while events run, lets the controls in this same thread
        // answer; the 15 second wait outlasts the 10 second call timeout, so the call always
        // finishes with a reply or an error.
        QDBusPendingCall pending = m_client->asyncCall(message, 10000);
        EXPECT_TRUE(waitFor([&] { return pending.isFinished(); }, std::chrono::seconds(15)));
        return pending.reply();
    }
    QVariant property(const QString& name) {
        // Get takes the interface and the property name and answers with one value wrapped as a
        // QDBusVariant, unwrapped below.
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {kPlayer, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // A dictionary from the bus may still be a QDBusArgument awaiting demarshalling, or already a
    // plain map; both come out as a QVariantMap.
    static QVariantMap asMap(const QVariant& value) {
        if (value.canConvert<QDBusArgument>())
            return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        return value.toMap();
    }
    // mpris:trackid is an object path, which likewise may arrive as a QDBusArgument or as a
    // QDBusObjectPath.
    static QString trackId(const QVariantMap& metadata) {
        const QVariant id = metadata.value(QStringLiteral("mpris:trackid"));
        if (id.canConvert<QDBusArgument>())
            return qdbus_cast<QDBusObjectPath>(id.value<QDBusArgument>()).path();
        return id.value<QDBusObjectPath>().path();
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<MprisMediaControls> m_controls;
    std::vector<Command> commands;
};

TEST_F(MediaControlsBusTest, CommandsReachTheProgramAfterTheirAnswer) {
    startControls();
    const struct {
        const char* member;
        Command command;
    } cases[] = {{"Next", Command::Next},   {"Previous", Command::Previous},   {"Stop", Command::Stop},
                 {"Pause", Command::Pause}, {"PlayPause", Command::PlayPause}, {"Play", Command::Play}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        commands.clear();
        const QDBusMessage reply = call(kPlayer, QString::fromLatin1(c.member));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The command may be delivered after the reply, so it is waited for, and exactly one must
        // arrive.
        EXPECT_TRUE(waitFor([&] { return commands.size() == 1; }));
        // Guards front() when the wait timed out with nothing recorded.
        if (!commands.empty()) {
            EXPECT_EQ(commands.front(), c.command);
        }
    }
    // An unknown member is an error, not a command.
    commands.clear();
    EXPECT_EQ(call(kPlayer, QStringLiteral("Jump")).type(), QDBusMessage::ErrorMessage);
    // Gives any late delivery time to arrive before checking that none came.
    testing::settle(std::chrono::milliseconds(100));
    EXPECT_TRUE(commands.empty());
    // Once withdrawn, the name is gone and nothing reaches the program.
    m_controls->stop();
    EXPECT_EQ(call(kPlayer, QStringLiteral("Next")).type(), QDBusMessage::ErrorMessage);
    testing::settle(std::chrono::milliseconds(100));
    EXPECT_TRUE(commands.empty());
}

TEST_F(MediaControlsBusTest, PropertiesFollowWhatPlaysWithChangeSignals) {
    startControls();
    ChangeListener listener;
    // Old-style SLOT syntax: the signature string must match the slot exactly, or connect fails.
    ASSERT_TRUE(m_client->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"),
                                  &listener, SLOT(changed(QString, QVariantMap, QStringList))));
    // Before the first publish the player reports Stopped and the no-track path.
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_EQ(trackId(asMap(property(QStringLiteral("Metadata")))),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    // A name with blanks, an accent and an ampersand still gives a valid object path.
    m_controls->publish({true, "T\xc3\xa9l\xc3\xa9 & Co", "Tatort", "T\xc3\xa9l\xc3\xa9 & Co"});
    // Waits for the first PropertiesChanged caused by the publish.
    ASSERT_TRUE(waitFor([&] { return !listener.changes.empty(); }));
    const QVariantMap changed = listener.changes.back();
    EXPECT_EQ(changed.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(
        asMap(changed.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString(),
        QStringLiteral("Télé & Co"));

    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QVariantMap metadata = asMap(property(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Télé & Co"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Tatort"));
    const QString id = trackId(metadata);
    // The channel name is turned into a path element under this prefix.
    EXPECT_TRUE(id.startsWith(QStringLiteral("/org/velmora/channel/"))) << id.toStdString();
    EXPECT_TRUE(QDBusObjectPath(id).path() == id); // Qt accepts only valid paths

    // Only what changed is signalled; the same state again signals nothing.
    const std::size_t seen = listener.changes.size();
    // Only the playing flag changes, so the signal must carry PlaybackStatus alone.
    m_controls->publish({false, "T\xc3\xa9l\xc3\xa9 & Co", "Tatort", "T\xc3\xa9l\xc3\xa9 & Co"});
    ASSERT_TRUE(waitFor([&] { return listener.changes.size() == seen + 1; }));
    EXPECT_EQ(listener.changes.back().keys(), QStringList{QStringLiteral("PlaybackStatus")});
    m_controls->publish({false, "T\xc3\xa9l\xc3\xa9 & Co", "Tatort", "T\xc3\xa9l\xc3\xa9 & Co"});
    // Publishing the same state again must stay silent for the whole settle time.
    testing::settle(std::chrono::milliseconds(200));
    EXPECT_EQ(listener.changes.size(), seen + 1);

    // The root interface names the player; nothing can be written.
    const QDBusMessage identity =
        call(kProperties, QStringLiteral("Get"),
             {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")});
    EXPECT_EQ(identity.arguments().value(0).value<QDBusVariant>().variant().toString(),
              QStringLiteral("Velmora Player"));
    // Volume cannot be set; the write is answered with an error.
    EXPECT_EQ(call(kProperties, QStringLiteral("Set"),
                   {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.5))})
                  .type(),
              QDBusMessage::ErrorMessage);
}

TEST_F(MediaControlsBusTest, WithoutABusStartSaysWhy) {
    // The address points at a socket that cannot exist, so connecting fails.
    MprisMediaControls controls("unix:path=/nonexistent/velmora-no-bus");
    std::string why;
    EXPECT_FALSE(controls.start([](Command) {}, why));
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
    // A publish and a stop after a failed start must also return without error.
    controls.publish({true, "ZDF", "", "ZDF"}); // nothing to tell, nothing fails
    controls.stop();
}

} // namespace
} // namespace velmora

#include "media_controls_bus.moc"
