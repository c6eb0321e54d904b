// The media controls as an MPRIS 2 player (org.mpris.MediaPlayer2 and its
// Player interface) on D-Bus, through Qt's D-Bus module. The object answers
// the calls itself (a virtual object), so it needs no generated adaptor.
#include "platform/linux/linux_platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

#include <unistd.h>

namespace velmora::linuxos {

namespace {

// Each message's interface is checked against these names in handleMessage; kRootInterface and
// kPlayerInterface also choose which property set a Get or GetAll returns.
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The track id MPRIS reserves for "no current track", given when the state has no track key.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A valid object path element for any bytes: letters and digits stay, the
// rest is written as _XX.
QString trackPath(const std::string& key) {
    // An empty key gets the reserved path, not the bare prefix "/org/velmora/channel/c".
    if (key.empty())
        return kNoTrack;
    // Every key is prefixed, so the last path element is never empty.
    QString path = QStringLiteral("/org/velmora/channel/c");
    for (const unsigned char c : key) {
        // Only ASCII letters and digits pass; each other byte becomes "_" and two lowercase hex
        // digits. The underscore itself is escaped, so "a_b" becomes "ca_5fb" and "BBC 1" becomes
        // "cBBC_201", and two keys never share a path.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            path += QLatin1Char(static_cast<char>(c));
        else
            path += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return path;
}

// Returned only for the player's object path; the members listed here must match what
// handleMessage answers and what properties() returns, and every property is read-only, as the Set
// reply says.
const char* kIntrospection = R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/><arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/><arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/><arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/><arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

} // namespace

// The player object on one bus connection.
class MprisMediaControls::Bus : public QDBusVirtualObject {
public:
    // The connection is kept so that publish can send signals and stop can unregister on the same
    // connection the object was registered on.
    Bus(QDBusConnection connection, Handler handler)
        : m_connection(std::move(connection))
        , m_handler(std::move(handler)) {}

    // Used by stop to unregister the object and the name.
    QDBusConnection& connection() { return m_connection; }

    // Registered as a single node, so only the player's own path is described; any other path gets
    // an empty description.
    QString introspect(const QString& path) const override {
        return path == QLatin1String(kObjectPath) ? QString::fromLatin1(kIntrospection) : QString();
    }

    // Returns true once a reply or error has been sent; false for members this object does not
    // know.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == kPropertiesInterface)
            return answerProperties(message, connection);
        // A call may come without an interface, so Raise and Quit are also matched by name alone;
        // any member of the root interface gets an empty reply.
        if (interface == kRootInterface ||
            (interface.isEmpty() && (member == QLatin1String("Raise") || member == QLatin1String("Quit")))) {
            // Raise and Quit are not offered (CanRaise, CanQuit false).
            connection.send(message.createReply());
            return true;
        }
        // A call with no interface goes on to the player's members below.
        if (interface != kPlayerInterface && !interface.isEmpty())
            return false;
        static const std::pair<const char*, Command> commands[] = {
            {"Next", Command::Next}, {"Previous", Command::Previous},   {"Pause", Command::Pause},
            {"Stop", Command::Stop}, {"PlayPause", Command::PlayPause}, {"Play", Command::Play}};
        for (const auto& [name, command] : commands) {
            if (member == QLatin1String(name)) {
                // The caller has its answer first; the command may take a
                // while (a zap waits for the receiver).
                connection.send(message.createReply());
                // A structured binding cannot be captured by a lambda before C++20, so the command
                // is copied into a plain variable.
                const Command queued = command;
                // Queued on this object's thread, so the handler runs later from the Qt event
                // loop, never inside the bus's call.
                QMetaObject::invokeMethod(
                    this, [this, queued] { m_handler(queued); }, Qt::QueuedConnection);
                return true;
            }
        }
        if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition") ||
            member == QLatin1String("OpenUri")) {
            // A live channel cannot be sought, and addresses are not opened.
            connection.send(message.createReply());
            return true;
        }
        // An unknown member of the Player interface, or a call with no interface and an unknown
        // name.
        return false;
    }

    // The bus may ask from its own thread: the state is read under the lock.
    void publish(const State& state) {
        // The new state is stored under the lock; publishing a state equal to the stored one
        // returns at once and sends no signal.
        State before;
        {
            const std::lock_guard lock(m_mutex);
            if (state == m_state)
                return;
            before = m_state;
            m_state = state;
        }
        QVariantMap changed;
        {
            // playbackStatus and metadata read m_state, so they are called under the lock.
            const std::lock_guard lock(m_mutex);
            // Only changed properties are sent: if just playing goes from false to true, the map
            // holds PlaybackStatus "Playing" alone. A state that differs only in other fields
            // still sends the signal, with an empty map.
            if (before.playing != state.playing)
                changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
            if (before.channel != state.channel || before.nowOn != state.nowOn ||
                before.trackKey != state.trackKey)
                changed.insert(QStringLiteral("Metadata"), metadata());
        }
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath), kPropertiesInterface,
                                                         QStringLiteral("PropertiesChanged"));
        // The arguments follow the signal's signature (s, a{sv}, as); the invalidated list stays
        // empty because the new values are sent in full.
        signal << kPlayerInterface << changed << QStringList();
        m_connection.send(signal);
    }

private:
    // Only "Playing" or "Stopped"; "Paused" is never reported. The caller holds m_mutex.
    QString playbackStatus() const {
        return m_state.playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    }

    // The track id is always present; title and album appear only when the channel or the
    // programme on is non-empty. The caller holds m_mutex.
    QVariantMap metadata() const {
        QVariantMap map;
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(trackPath(m_state.trackKey))));
        if (!m_state.channel.empty())
            map.insert(QStringLiteral("xesam:title"), QString::fromStdString(m_state.channel));
        if (!m_state.nowOn.empty())
            map.insert(QStringLiteral("xesam:album"), QString::fromStdString(m_state.nowOn));
        return map;
    }

    // An unknown or empty interface name gives an empty map, so GetAll returns nothing and Get
    // answers InvalidArgs. Only PlaybackStatus and Metadata follow the state; the rest are fixed.
    QVariantMap properties(const QString& interface) const {
        const std::lock_guard lock(m_mutex);
        QVariantMap all;
        if (interface == kRootInterface) {
            all.insert(QStringLiteral("CanQuit"), false);
            all.insert(QStringLiteral("CanRaise"), false);
            all.insert(QStringLiteral("HasTrackList"), false);
            all.insert(QStringLiteral("Identity"), QStringLiteral("Velmora Player"));
            all.insert(QStringLiteral("DesktopEntry"), QStringLiteral("velmora-player"));
            all.insert(QStringLiteral("SupportedUriSchemes"), QStringList());
            all.insert(QStringLiteral("SupportedMimeTypes"), QStringList());
        } else if (interface == kPlayerInterface) {
            all.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
            all.insert(QStringLiteral("Rate"), 1.0);
            all.insert(QStringLiteral("Metadata"), metadata());
            all.insert(QStringLiteral("Volume"), 1.0);
            // A qlonglong so that the value travels as the 64-bit "x" the introspection declares,
            // not as a 32-bit integer.
            all.insert(QStringLiteral("Position"), qlonglong(0));
            all.insert(QStringLiteral("MinimumRate"), 1.0);
            all.insert(QStringLiteral("MaximumRate"), 1.0);
            all.insert(QStringLiteral("CanGoNext"), true);
            all.insert(QStringLiteral("CanGoPrevious"), true);
            all.insert(QStringLiteral("CanPlay"), true);
            all.insert(QStringLiteral("CanPause"), true);
            all.insert(QStringLiteral("CanSeek"), false);
            all.insert(QStringLiteral("CanControl"), true);
        }
        return all;
    }

    // A missing argument reads as an empty string, which selects no interface and so yields an
    // empty property map.
    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> args = message.arguments();
        const QString interface = args.value(0).toString();
        if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(properties(interface))));
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const QVariantMap all = properties(interface);
            const QString name = args.value(1).toString();
            if (!all.contains(name)) {
                connection.send(
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                             QStringLiteral("No such property: ") + name));
                return true;
            }
            // Wrapped in QDBusVariant so the value goes out as a variant ("v"), as Get declares;
            // GetAll sends the map itself as a{sv}.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            return true;
        }
        if (message.member() == QLatin1String("Set")) {
            // Every Set is refused, whatever the interface or property.
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                         QStringLiteral("The properties are read-only")));
            return true;
        }
        // Any other member of the Properties interface is left unanswered here.
        return false;
    }

    QDBusConnection m_connection;
    Handler m_handler;
    // Guards only m_state; the bus may call properties() from its own thread while publish runs on
    // another.
    mutable std::mutex m_mutex;
    State m_state;
};

// Nothing touches the bus until start.
MprisMediaControls::MprisMediaControls(std::string busAddress)
    : m_busAddress(std::move(busAddress)) {}

MprisMediaControls::~MprisMediaControls() = default;

bool MprisMediaControls::start(Handler handler, std::string& why) {
    // A second start first drops the earlier registration, so one object and one name are held at
    // most.
    stop();
    // The queued handler calls need a running Qt application object.
    if (QCoreApplication::instance() == nullptr) {
        why = "no event loop to answer the desktop";
        return false;
    }
    QDBusConnection connection =
        m_busAddress.empty() ? QDBusConnection::sessionBus()
                             : QDBusConnection::connectToBus(QString::fromStdString(m_busAddress),
                                                             QStringLiteral("velmora-media-controls"));
    if (!connection.isConnected()) {
        const QString error = connection.lastError().message();
        // For example "no session bus: " followed by the connection's error message, or just "no
        // session bus" when that message is empty.
        why = "no session bus" + (error.isEmpty() ? std::string() : ": " + error.toStdString());
        return false;
    }
    // The object stays owned here until every step has succeeded; on any failure it is destroyed
    // and m_bus stays empty.
    auto bus = std::make_unique<Bus>(connection, std::move(handler));
    if (!connection.registerVirtualObject(QLatin1String(kObjectPath), bus.get(),
                                          QDBusConnection::SingleNode)) {
        why = "the player object could not be placed on the bus";
        return false;
    }
    // A second running program takes a name of its own, as MPRIS allows.
    const QString name = QLatin1String(kServiceName);
    // With process id 4321 the second name is "org.mpris.MediaPlayer2.velmora.instance4321".
    if (!connection.registerService(name) &&
        !connection.registerService(name + QStringLiteral(".instance%1").arg(::getpid()))) {
        // The object is taken off the bus before it is destroyed, so the connection keeps no
        // pointer to a freed object.
        connection.unregisterObject(QLatin1String(kObjectPath));
        why = "the player's name could not be taken on the bus: " +
              connection.lastError().message().toStdString();
        return false;
    }
    // Only now does publish reach the bus; before this, and after a failed start, it does nothing.
    m_bus = std::move(bus);
    return true;
}

void MprisMediaControls::publish(const State& state) {
    if (m_bus)
        m_bus->publish(state);
}

// Which name was taken is not recorded, so the shared name is tried first and the per-process one
// only when that fails. The object is unregistered before the Bus is destroyed.
void MprisMediaControls::stop() {
    if (!m_bus)
        return;
    QDBusConnection& connection = m_bus->connection();
    connection.unregisterObject(QLatin1String(kObjectPath));
    const QString name = QLatin1String(kServiceName);
    if (!connection.unregisterService(name))
        connection.unregisterService(name + QStringLiteral(".instance%1").arg(::getpid()));
    m_bus.reset();
}

} // namespace velmora::linuxos
