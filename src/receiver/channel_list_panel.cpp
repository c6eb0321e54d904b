/*
 * A Qt widget that shows the receiver's TV or radio bouquets, the channels of the chosen bouquet
 * with what each plays now, and on demand the guide of one channel, from whose events it emits
 * timer requests. Every receiver request goes through the shared http client and waits there for
 * its answer, so each entry point first checks m_client.busy() and m_zap.running(). setWorking and
 * setReceiverBusy together tell the now-title cache when to hold back. A timer asks for at most
 * one now title per tick for the rows in view, and m_playing links the lists to the channel the
 * receiver plays: it picks the rows shown and is where stepping starts.
 */
#include "receiver/channel_list_panel.h"

#include "http/client.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Each channel row keeps its reference here in column 0, apart from the shown text, which may be
// the name.
constexpr int kReferenceRole = Qt::UserRole;

QString shown(const std::string& text) {
    return ui::fromBytes(text);
}

} // namespace

ChannelListPanel::ChannelListPanel(Clock& clock, http::Client& client, ReceiverUrl url, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_client(client)
    , m_url(url)
    , m_titles(clock)
    , m_zap(clock, client, url)
    , m_kindBox(new QComboBox(this))
    , m_bouquetList(new QListWidget(this))
    , m_channelTable(new QTreeWidget(this))
    , m_previousButton(new QPushButton(tr("Previous"), this))
    , m_nextButton(new QPushButton(tr("Next"), this))
    , m_guideButton(new QPushButton(tr("Guide"), this))
    , m_guideTable(new QTreeWidget(this))
    , m_guideDetails(new QLabel(this))
    , m_recordOnReceiverButton(new QPushButton(tr("Record on the receiver"), this))
    , m_switchAtStartButton(new QPushButton(tr("Switch to it at start"), this))
    , m_recordHereButton(new QPushButton(tr("Record here"), this))
    , m_message(new QLabel(this)) {
    setObjectName(QStringLiteral("channelListPanel"));
    setWindowTitle(tr("Channels"));
    m_kindBox->setObjectName(QStringLiteral("channelKindBox"));
    m_kindBox->addItems({tr("TV"), tr("Radio")});
    m_bouquetList->setObjectName(QStringLiteral("bouquetList"));
    m_channelTable->setObjectName(QStringLiteral("channelTable"));
    m_channelTable->setHeaderLabels({tr("Channel"), tr("Now")});
    m_channelTable->setRootIsDecorated(false);
    m_channelTable->setUniformRowHeights(true);
    m_channelTable->setTextElideMode(Qt::ElideRight);
    // Lets eventFilter see the table's key presses, so Enter can zap.
    m_channelTable->installEventFilter(this);
    m_previousButton->setObjectName(QStringLiteral("previousChannelButton"));
    m_nextButton->setObjectName(QStringLiteral("nextChannelButton"));
    m_guideButton->setObjectName(QStringLiteral("guideButton"));
    m_guideTable->setObjectName(QStringLiteral("guideTable"));
    m_guideTable->setHeaderLabels({tr("Time"), tr("Title"), tr("Duration")});
    m_guideTable->setRootIsDecorated(false);
    m_guideTable->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_guideDetails->setObjectName(QStringLiteral("guideDetails"));
    m_guideDetails->setWordWrap(true);
    m_guideDetails->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_recordOnReceiverButton->setObjectName(QStringLiteral("recordOnReceiverButton"));
    m_recordOnReceiverButton->setToolTip(
        tr("The receiver records the event chosen in the guide (a timer on the receiver)"));
    m_switchAtStartButton->setObjectName(QStringLiteral("switchAtStartButton"));
    m_switchAtStartButton->setToolTip(tr("The receiver switches to the channel when the event begins"));
    m_recordHereButton->setObjectName(QStringLiteral("recordHereButton"));
    m_recordHereButton->setToolTip(
        tr("This program records the event chosen in the guide into Record/ while it runs: from 2 minutes "
           "before its start to 2 minutes after its end, switching to the channel first"));
    m_message->setObjectName(QStringLiteral("panelMessage"));
    m_message->setWordWrap(true);
    m_nowTitleTimer.setObjectName(QStringLiteral("nowTitleTimer"));
    m_nowTitleTimer.setParent(this);

    auto* lists = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(lists);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_kindBox);
    leftLayout->addWidget(m_bouquetList);
    auto* middle = new QWidget(lists);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(m_channelTable);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_previousButton);
    buttons->addWidget(m_nextButton);
    buttons->addStretch();
    buttons->addWidget(m_guideButton);
    middleLayout->addLayout(buttons);
    auto* right = new QWidget(lists);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_guideTable, 3);
    rightLayout->addWidget(m_guideDetails, 1);
    lists->addWidget(left);
    lists->addWidget(middle);
    lists->addWidget(right);
    lists->setStretchFactor(0, 1);
    lists->setStretchFactor(1, 2);
    lists->setStretchFactor(2, 2);
    // What can be done with the event chosen in the guide, and its menu.
    auto* eventButtons = new QHBoxLayout;
    eventButtons->addStretch();
    eventButtons->addWidget(m_recordOnReceiverButton);
    eventButtons->addWidget(m_switchAtStartButton);
    eventButtons->addWidget(m_recordHereButton);
    m_guideTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each button gets a twin entry in the guide's context menu that clicks the button, so both
    // reach the same handler; click() does nothing on a disabled button, so the menu follows the
    // buttons' enabled state.
    for (QPushButton* button : {m_recordOnReceiverButton, m_switchAtStartButton, m_recordHereButton}) {
        auto* action = new QAction(button->text(), m_guideTable);
        connect(action, &QAction::triggered, button, &QPushButton::click);
        m_guideTable->addAction(action);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists, 1);
    layout->addLayout(eventButtons);
    layout->addWidget(m_message);

    connect(m_kindBox, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([&] { showBouquets(); }); });
    connect(m_bouquetList, &QListWidget::currentRowChanged, this,
            [this] { ui::guarded([&] { showChannels(); }); });
    connect(m_channelTable, &QTreeWidget::itemDoubleClicked, this,
            [this] { ui::guarded([&] { zapToSelected(); }); });
    connect(m_previousButton, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { zapToNeighbour(-1); }); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { ui::guarded([&] { zapToNeighbour(1); }); });
    connect(m_guideButton, &QPushButton::clicked, this, [this] { ui::guarded([&] { showGuide(); }); });
    // currentItemChanged also fires when showChannels rebuilds the table, so a rebuild passes
    // through onChannelChosen as well.
    connect(m_channelTable, &QTreeWidget::currentItemChanged, this,
            [this] { ui::guarded([&] { onChannelChosen(); }); });
    connect(m_guideTable, &QTreeWidget::currentItemChanged, this,
            [this] { ui::guarded([&] { showGuideDetails(); }); });
    // With the guide still empty this disables the three event buttons from the start.
    showGuideDetails();
    connect(m_recordOnReceiverButton, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { requestReceiverTimer(TimerAction::Record); }); });
    connect(m_switchAtStartButton, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { requestReceiverTimer(TimerAction::Switch); }); });
    connect(m_recordHereButton, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { requestLocalTimer(); }); });
    connect(&m_nowTitleTimer, &QTimer::timeout, this, [this] { ui::guarded([&] { askNowTitle(); }); });
    // The timer runs from construction until stop(), before any list is loaded too.
    m_nowTitleTimer.start(kNowTitleTickMs);
}

ChannelListPanel::~ChannelListPanel() {
    m_zap.cancel();
}

ChannelKind ChannelListPanel::kind() const {
    // Index 1 is "Radio" by the order of addItems; any other index, -1 included, counts as TV.
    return m_kindBox->currentIndex() == 1 ? ChannelKind::Radio : ChannelKind::Tv;
}

void ChannelListPanel::setMessage(const QString& text) {
    m_message->setText(text);
}

void ChannelListPanel::setWorking(bool working) {
    m_working = working;
    // Both flags are combined, so the end of one kind of work does not free the cache while the
    // other still holds it.
    m_titles.setBusy(m_working || m_receiverBusy);
}

void ChannelListPanel::setReceiverBusy(bool busy) {
    m_receiverBusy = busy;
    m_titles.setBusy(m_working || m_receiverBusy);
}

void ChannelListPanel::reload() {
    // Reloading while a zap runs or after stop() does nothing.
    if (m_stopped || m_zap.running())
        return;
    setWorking(true);
    setMessage(tr("Reading the channel lists..."));
    const ChannelListsAnswer answer = loadChannelLists(m_client, m_url, m_directory);
    setWorking(false);
    switch (answer.status) {
    case ChannelListsAnswer::Status::Loaded:
        m_loaded = true;
        m_titles.clear();
        setMessage(m_directory.empty() ? tr("The receiver lists no bouquets.") : QString());
        break;
    case ChannelListsAnswer::Status::NotOffered:
        setMessage(tr("This receiver offers no channel lists."));
        // NotOffered and Failed return before showBouquets, so the lists already on screen stay as
        // they were.
        return;
    case ChannelListsAnswer::Status::Failed:
        setMessage(tr("The channel lists could not be read: %1").arg(shown(answer.message)));
        return;
    }
    showBouquets();
}

void ChannelListPanel::showBouquets() {
    m_bouquetList->clear();
    for (const Bouquet& bouquet : m_directory.bouquets(kind()))
        m_bouquetList->addItem(shown(bouquet.name));
    // The row of the playing channel's bouquet is selected when that channel is of the kind shown;
    // otherwise the first row. Example: playing in TV bouquet 2 with TV shown selects row 2.
    int row = 0;
    if (m_playing && m_playing->kind == kind())
        row = static_cast<int>(m_playing->bouquet);
    // setCurrentRow brings showChannels through currentRowChanged; with no bouquets nothing would
    // fire, so showChannels is called directly to empty the table.
    if (m_bouquetList->count() > 0)
        m_bouquetList->setCurrentRow(row);
    else
        showChannels();
}

void ChannelListPanel::showChannels() {
    m_channelTable->clear();
    // The guide shown was that of a channel of another list.
    m_guideTable->clear();
    m_guideDetails->clear();
    m_guide = ServiceGuide{};
    m_guideReference.clear();
    const int bouquet = m_bouquetList->currentRow();
    const std::vector<Bouquet>& bouquets = m_directory.bouquets(kind());
    // currentRow is -1 when nothing is chosen, and the bounds test also covers a row left over
    // from other lists.
    if (bouquet >= 0 && static_cast<std::size_t>(bouquet) < bouquets.size()) {
        QList<QTreeWidgetItem*> rows;
        for (const Channel& channel : bouquets[static_cast<std::size_t>(bouquet)].channels) {
            auto* row = new QTreeWidgetItem;
            // A channel the receiver has no name for is shown by its reference.
            row->setText(0, channel.name.empty() ? shown(channel.reference) : shown(channel.name));
            row->setData(0, kReferenceRole, shown(channel.reference));
            rows.append(row);
        }
        m_channelTable->addTopLevelItems(rows);
        // Names as wide as they need, but never so wide that what is on now is out of sight.
        m_channelTable->resizeColumnToContents(0);
        // Example: a 500-pixel viewport caps the name column at 300 pixels, leaving two fifths for
        // the "Now" column.
        const int widest = m_channelTable->viewport()->width() * 3 / 5;
        if (m_channelTable->columnWidth(0) > widest)
            m_channelTable->setColumnWidth(0, widest);
        // The playing channel is selected when it lies in this bouquet and the table has its row;
        // otherwise the first channel.
        if (m_playing && m_playing->kind == kind() &&
            m_playing->bouquet == static_cast<std::size_t>(bouquet) &&
            static_cast<int>(m_playing->channel) < rows.size())
            m_channelTable->setCurrentItem(rows[static_cast<int>(m_playing->channel)]);
        else if (!rows.isEmpty())
            m_channelTable->setCurrentItem(rows.first());
    }
    // Titles the cache already holds are shown at once, without waiting for the next tick.
    showNowTitles();
}

// Tells the cache which channels are on screen so it asks for their titles. While hidden or
// stopped it gets an empty list.
void ChannelListPanel::updateRowsInView() {
    std::vector<std::string> inView;
    if (isVisible() && !m_stopped) {
        const QRect viewport = m_channelTable->viewport()->rect();
        for (int i = 0; i < m_channelTable->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_channelTable->topLevelItem(i);
            const QRect place = m_channelTable->visualItemRect(row);
            // Rows lie in visual order, so rows above the viewport are skipped and the scan ends
            // at the first row below it.
            if (place.bottom() < viewport.top())
                continue;
            if (place.top() > viewport.bottom())
                break;
            inView.push_back(ui::toBytes(row->data(0, kReferenceRole).toString()));
        }
    }
    m_titles.setRowsInView(std::move(inView));
}

void ChannelListPanel::askNowTitle() {
    updateRowsInView();
    // A busy client would fail a second request, so this tick asks for nothing, though the rows in
    // view are still passed on.
    if (m_client.busy() || m_zap.running())
        return;
    const std::optional<std::string> reference = m_titles.nextRequest();
    if (reference) {
        // m_asking spans the request so that waitingForReceiver reports it; any std::exception
        // from the request or the parse counts as a failure for that reference.
        m_asking = true;
        try {
            m_titles.store(*reference,
                           parseServiceGuide(m_client.get(m_url(NowTitleCache::requestPath(*reference)))));
        } catch (const std::exception&) {
            m_titles.failed(*reference);
        }
        m_asking = false;
    }
    // Runs on every tick, also when nothing was asked, so stored titles reach the rows.
    showNowTitles();
}

void ChannelListPanel::showNowTitles() {
    for (int i = 0; i < m_channelTable->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_channelTable->topLevelItem(i);
        const std::optional<std::string> title =
            m_titles.title(ui::toBytes(row->data(0, kReferenceRole).toString()));
        const QString text = title ? shown(*title) : QString();
        // Setting only changed text spares the table a repaint of every row four times a second.
        if (row->text(1) != text)
            row->setText(1, text);
    }
}

bool ChannelListPanel::zapTo(const ChannelPosition& position) {
    const Channel* channel = m_directory.channelAt(position);
    // channelAt gives null for a position the current lists do not hold.
    if (!channel || m_stopped || m_zap.running())
        return false;
    const QString name = shown(channel->name.empty() ? channel->reference : channel->name);
    // The client serves one request at a time: a second one would fail at once.
    if (m_client.busy()) {
        setMessage(tr("The receiver is busy; %1 was not asked for.").arg(name));
        Q_EMIT zapNotDone(m_message->text());
        return false;
    }
    // While the zap runs, other entry points see m_zap.running() and return, so no second zap,
    // reload or guide request starts; Previous and Next are also disabled.
    setWorking(true);
    m_previousButton->setEnabled(false);
    m_nextButton->setEnabled(false);
    setMessage(tr("Switching to %1...").arg(name));
    // A copy, so the text handed to the zap and to channelZapped does not depend on the directory
    // entry.
    const std::string reference = channel->reference;
    const ZapOutcome outcome = m_zap.zapTo(reference);
    setWorking(false);
    m_previousButton->setEnabled(true);
    m_nextButton->setEnabled(true);
    switch (outcome.kind) {
    case ZapOutcome::Kind::Changed:
        // Only a changed channel moves m_playing; every other outcome leaves stepping where it
        // was.
        m_playing = position;
        setMessage(QString());
        Q_EMIT channelZapped(shown(reference));
        return true;
    case ZapOutcome::Kind::NotChanged:
        setMessage(tr("The receiver did not change to %1; the channel it plays goes on.").arg(name));
        Q_EMIT zapNotDone(m_message->text());
        break;
    case ZapOutcome::Kind::TimedOut:
        setMessage(tr("The receiver did not bring %1 in time.").arg(name));
        Q_EMIT zapNotDone(m_message->text());
        break;
    case ZapOutcome::Kind::Failed:
        setMessage(tr("Zapping to %1 failed: %2").arg(name, shown(outcome.message)));
        Q_EMIT zapNotDone(m_message->text());
        break;
    // A cancelled zap clears the line and emits neither signal.
    case ZapOutcome::Kind::Cancelled:
        setMessage(QString());
        break;
    }
    return false;
}

bool ChannelListPanel::zapToChannel(const std::string& reference) {
    const std::optional<ChannelPosition> at = m_directory.find(reference, m_playing);
    if (!at) {
        setMessage(tr("%1 is no channel of the lists.").arg(shown(reference)));
        return false;
    }
    return zapTo(*at);
}

std::optional<std::string> ChannelListPanel::playingReference() const {
    // After a reload m_playing may point past the new lists; channelAt then gives null and the
    // result is empty.
    const Channel* channel = m_playing ? m_directory.channelAt(*m_playing) : nullptr;
    if (!channel)
        return std::nullopt;
    return channel->reference;
}

void ChannelListPanel::zapToSelected() {
    const int bouquet = m_bouquetList->currentRow();
    // Rows are built in the bouquet's order, so a row's index is the channel's index in the
    // bouquet.
    const int row = m_channelTable->indexOfTopLevelItem(m_channelTable->currentItem());
    if (bouquet < 0 || row < 0)
        return;
    zapTo(ChannelPosition{kind(), static_cast<std::size_t>(bouquet), static_cast<std::size_t>(row)});
}

void ChannelListPanel::zapToNeighbour(int step) {
    // Steps from the playing channel, or from the selected row when none is known.
    std::optional<ChannelPosition> from = m_playing;
    if (!from) {
        const int bouquet = m_bouquetList->currentRow();
        const int row = m_channelTable->indexOfTopLevelItem(m_channelTable->currentItem());
        if (bouquet < 0 || row < 0)
            return;
        from = ChannelPosition{kind(), static_cast<std::size_t>(bouquet), static_cast<std::size_t>(row)};
    }
    const std::optional<ChannelPosition> to = m_directory.neighbour(*from, step);
    if (!to)
        return;
    // Kind, then bouquet, then channel: each change rebuilds the next list, so the row is chosen
    // only once its table holds the target's channels.
    if (to->kind != kind())
        m_kindBox->setCurrentIndex(to->kind == ChannelKind::Radio ? 1 : 0);
    m_bouquetList->setCurrentRow(static_cast<int>(to->bouquet));
    m_channelTable->setCurrentItem(m_channelTable->topLevelItem(static_cast<int>(to->channel)));
    // The selection already shows the target, so it stays on it even when the zap fails and
    // m_playing keeps the old channel.
    zapTo(*to);
}

void ChannelListPanel::stepChannel(int step) {
    zapToNeighbour(step);
}

void ChannelListPanel::showPlaying(const std::string& reference) {
    const std::optional<ChannelPosition> at = m_directory.find(reference, m_playing);
    // The line about something else playing is cleared even when the reference is no channel of
    // the lists.
    if (m_playingElsewhere) {
        m_playingElsewhere = false;
        setMessage(QString());
    }
    if (!at)
        return;
    m_playing = at;
    if (at->kind != kind())
        m_kindBox->setCurrentIndex(at->kind == ChannelKind::Radio ? 1 : 0);
    m_bouquetList->setCurrentRow(static_cast<int>(at->bouquet));
    m_channelTable->setCurrentItem(m_channelTable->topLevelItem(static_cast<int>(at->channel)));
}

void ChannelListPanel::showPlayingElsewhere(const QString& what) {
    // With m_playing empty, stepping starts from the selected row and showBouquets selects the
    // first bouquet.
    m_playing.reset();
    m_playingElsewhere = true;
    setMessage(tr("The receiver plays %1; a zap brings live TV back.").arg(what));
}

void ChannelListPanel::showGuide() {
    QTreeWidgetItem* current = m_channelTable->currentItem();
    // Needs a chosen channel and an idle client, since the request waits for its answer.
    if (!current || m_zap.running() || m_client.busy())
        return;
    const std::string reference = ui::toBytes(current->data(0, kReferenceRole).toString());
    m_guideTable->clear();
    m_guideDetails->clear();
    // The reference is set before the request, so it stays set even when the request fails and
    // m_guide is emptied.
    m_guideReference = reference;
    setWorking(true);
    try {
        m_guide = parseServiceGuide(m_client.get(m_url(serviceGuidePath(reference, kGuideEntries))));
    } catch (const std::exception& e) {
        setWorking(false);
        m_guide = ServiceGuide{};
        setMessage(tr("The guide could not be read: %1").arg(shown(e.what())));
        return;
    }
    setWorking(false);
    if (!m_guide.known) {
        setMessage(tr("The receiver does not know this channel."));
        return;
    }
    setMessage(m_guide.events.empty() ? tr("The receiver has no guide for %1.").arg(shown(m_guide.name))
                                      : QString());
    // The clock gives milliseconds and the guide's times are in seconds since the epoch.
    const std::optional<std::size_t> onAir = m_guide.eventAt(m_clock.utcMilliseconds() / 1000);
    QList<QTreeWidgetItem*> rows;
    for (std::size_t i = 0; i < m_guide.events.size(); ++i) {
        const GuideEntry& event = m_guide.events[i];
        auto* row = new QTreeWidgetItem;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(event.start).toLocalTime();
        row->setText(0, start.toString(QStringLiteral("ddd HH:mm")));
        row->setText(1, shown(event.title));
        // Whole minutes by integer division: 5400 seconds show as "90 min", 119 seconds as "1
        // min".
        row->setText(2, tr("%1 min").arg(event.durationSeconds / 60));
        if (onAir == i) {
            QFont font = row->font(1);
            font.setBold(true);
            for (int column = 0; column < 3; ++column)
                row->setFont(column, font);
            row->setToolTip(1, tr("On air"));
        }
        rows.append(row);
    }
    m_guideTable->addTopLevelItems(rows);
    // Choosing the event on air, or else the first, brings showGuideDetails through
    // currentItemChanged.
    if (!rows.isEmpty())
        m_guideTable->setCurrentItem(rows[onAir ? static_cast<int>(*onAir) : 0]);
}

void ChannelListPanel::onChannelChosen() {
    const QTreeWidgetItem* current = m_channelTable->currentItem();
    const std::string reference =
        current ? ui::toBytes(current->data(0, kReferenceRole).toString()) : std::string();
    // The guide stays when the chosen row is the guide's own channel, and there is nothing to
    // clear when it is empty.
    if (reference == m_guideReference || m_guideTable->topLevelItemCount() == 0)
        return;
    m_guideTable->clear();
    m_guideDetails->clear();
    m_guide = ServiceGuide{};
    m_guideReference.clear();
}

const GuideEntry* ChannelListPanel::chosenEvent() const {
    const int row = m_guideTable->indexOfTopLevelItem(m_guideTable->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_guide.events.size())
        return nullptr;
    const GuideEntry& event = m_guide.events[static_cast<std::size_t>(row)];
    // An event counts until its end; with an end at 1000 and the clock at 1000 seconds it has
    // ended and gives null.
    return event.end() > m_clock.utcMilliseconds() / 1000 ? &event : nullptr;
}

std::optional<TimerRequest> ChannelListPanel::chosenEventRequest() const {
    const GuideEntry* event = chosenEvent();
    if (!event)
        return std::nullopt;
    TimerRequest request;
    // The reference is that of the channel whose guide is shown, not of the row chosen now.
    request.reference = m_guideReference;
    request.channel = m_guide.name;
    request.title = event->title;
    request.start = event->start;
    request.duration = event->durationSeconds;
    return request;
}

void ChannelListPanel::requestReceiverTimer(TimerAction action) {
    std::optional<TimerRequest> request = chosenEventRequest();
    if (!request)
        return;
    request->action = action;
    Q_EMIT receiverTimerRequested(*request);
}

void ChannelListPanel::requestLocalTimer() {
    if (const std::optional<TimerRequest> request = chosenEventRequest())
        Q_EMIT localTimerRequested(*request);
}

void ChannelListPanel::tell(const QString& text) {
    setMessage(text);
}

void ChannelListPanel::showGuideDetails() {
    // The enabled state is set only when the chosen event changes; an event that ends while chosen
    // keeps its buttons, but chosenEventRequest checks again and emits nothing.
    const bool settable = chosenEvent() != nullptr;
    m_recordOnReceiverButton->setEnabled(settable);
    m_switchAtStartButton->setEnabled(settable);
    m_recordHereButton->setEnabled(settable);
    const int row = m_guideTable->indexOfTopLevelItem(m_guideTable->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_guide.events.size()) {
        m_guideDetails->clear();
        return;
    }
    const GuideEntry& event = m_guide.events[static_cast<std::size_t>(row)];
    // The label shows this as rich text, so title and details are escaped and the details' line
    // breaks become <br>.
    m_guideDetails->setText(
        QStringLiteral("<b>%1</b><br>%2")
            .arg(shown(event.title).toHtmlEscaped(),
                 shown(event.details).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
}

void ChannelListPanel::stop() {
    // The flag comes first so that reload, zapTo and updateRowsInView do nothing from here on,
    // then the timer stops, the cache gets no rows and a waiting zap ends.
    m_stopped = true;
    m_nowTitleTimer.stop();
    m_titles.setRowsInView({});
    m_zap.cancel();
}

bool ChannelListPanel::eventFilter(QObject* watched, QEvent* event) {
    // Enter zaps as a double click does (activation would follow the style,
    // which may take a single click for it).
    if (watched == m_channelTable && event->type() == QEvent::KeyPress) {
        // The cast holds because the type was checked as a key press.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([&] { zapToSelected(); });
            // Returning true consumes the key, so the table itself does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
