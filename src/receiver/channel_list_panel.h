#pragma once

// The channel list panel: the receiver's TV and radio bouquets, the channels
// of the chosen one with what is on now, a one-step zap (Enter or a double
// click), the previous and next channel of the bouquet, and the guide of the
// chosen channel. It only shows: the work is done by the channel directory,
// the now-title cache and the zap.

#include "platform/clock.h"
#include "receiver/channel_directory.h"
#include "receiver/channel_zap.h"
#include "receiver/now_title_cache.h"
#include "receiver/receiver_timers.h"
#include "receiver/service_guide.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace velmora {

namespace http {
class Client;
}

class ChannelListPanel : public QWidget {
    Q_OBJECT
public:
    // How often the panel looks whether a "now" title may be asked for.
    static constexpr int kNowTitleTickMs = 250;
    // Events asked for in the guide of one channel (older receivers send all).
    static constexpr int kGuideEntries = 100;

    ChannelListPanel(Clock& clock, http::Client& client, ReceiverUrl url, QWidget* parent = nullptr);
    ~ChannelListPanel() override;

    // Reads the bouquets from the receiver and shows them.
    void reload();
    // The receiver plays `reference` (after a zap on its own page): the list
    // marks it and steps from it.
    void showPlaying(const std::string& reference);
    // The receiver plays something that is no channel of the list (a
    // recording of its disk): no channel counts as playing, and the message
    // line says so until the next zap.
    void showPlayingElsewhere(const QString& what);
    // Closing: a zap that waits ends, and nothing more is asked.
    void stop();
    // The receiver is busy with another part of the program (the channel
    // view loads one of its pages, a channel change asks it): no titles are
    // asked for meanwhile.
    void setReceiverBusy(bool busy);
    // The lists have been read from the receiver (they may be empty).
    bool loaded() const { return m_loaded; }
    // Whether the list knows the channel the receiver plays.
    bool knowsPlaying() const { return m_playing.has_value(); }
    // A request of the panel's own waits for the receiver's answer.
    bool waitingForReceiver() const { return m_working || m_asking; }
    // Zaps to the previous (-1) or next (1) channel of the bouquet of the
    // channel that plays (of the chosen row while none is known), wrapping
    // around at either end.
    void stepChannel(int step);
    // A line for the user in the panel's message line (how a timer set from
    // the guide went).
    void tell(const QString& text);
    // Zaps to the channel `reference` of the lists as a zap from the list
    // does (channelZapped follows); false, with the message line saying
    // why, when it is no channel of the lists or the zap did not bring it.
    bool zapToChannel(const std::string& reference);
    // The reference of the channel the receiver plays, when the list knows it.
    std::optional<std::string> playingReference() const;

Q_SIGNALS:
    // "Record on the receiver" or "Switch to it at start" on an event of the
    // guide: the channel, the event's own start and length.
    void receiverTimerRequested(const velmora::TimerRequest& request);
    // "Record here" on an event of the guide: the program records it itself.
    void localTimerRequested(const velmora::TimerRequest& request);
    // The receiver plays the channel with its real PIDs: start the player on it.
    void channelZapped(const QString& reference);
    // A zap did not bring the channel (or could not be tried): what the
    // message line says. The channel that played goes on.
    void zapNotDone(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChannelKind kind() const;
    void showBouquets();
    void showChannels();
    void updateRowsInView();
    void askNowTitle();
    void showNowTitles();
    bool zapTo(const ChannelPosition& position);
    void zapToSelected();
    void zapToNeighbour(int step);
    void showGuide();
    void showGuideDetails();
    // The event chosen in the guide, when it has not ended.
    const GuideEntry* chosenEvent() const;
    // The chosen event as a timer's request (its action left to the caller).
    std::optional<TimerRequest> chosenEventRequest() const;
    void requestReceiverTimer(TimerAction action);
    void requestLocalTimer();
    // Another row was chosen: a guide shown of another channel goes.
    void onChannelChosen();
    void setMessage(const QString& text);
    // The panel's own zap or page load runs (or has ended).
    void setWorking(bool working);

    Clock& m_clock;
    http::Client& m_client;
    ReceiverUrl m_url;
    ChannelDirectory m_directory;
    NowTitleCache m_titles;
    ChannelZap m_zap;
    ServiceGuide m_guide;
    std::string m_guideReference; // the channel whose guide is shown
    std::optional<ChannelPosition> m_playing;
    bool m_stopped = false;
    bool m_receiverBusy = false;
    bool m_working = false;
    bool m_loaded = false;
    bool m_asking = false;           // a now title is being asked for
    bool m_playingElsewhere = false; // the message line says what plays instead of a channel

    QComboBox* m_kindBox;
    QListWidget* m_bouquetList;
    QTreeWidget* m_channelTable;
    QPushButton* m_previousButton;
    QPushButton* m_nextButton;
    QPushButton* m_guideButton;
    QTreeWidget* m_guideTable;
    QLabel* m_guideDetails;
    QPushButton* m_recordOnReceiverButton;
    QPushButton* m_switchAtStartButton;
    QPushButton* m_recordHereButton;
    QLabel* m_message;
    QTimer m_nowTitleTimer;
};

} // namespace velmora
