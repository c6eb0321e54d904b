/*
 * Shows the receiver's timers and this program's own timers in one window, and sends the requests
 * that change the receiver's list. Each receiver request first passes receiverFree, then runs
 * inside asking, so m_asking is true only while it waits. Afterwards reload fetches the list again
 * into m_timers, showTimers rebuilds the table from it, and the outcome message is set last. The
 * local section only displays what showLocalTimers is given and reports the chosen row through
 * localTimerDeleteRequested.
 */
#include "receiver/timer_list_window.h"

#include "http/client.h"
#include "ui/dialogs.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Any value outside Record and Switch, Other included, is shown as "Other".
QString actionText(TimerAction action) {
    switch (action) {
    case TimerAction::Record:
        return QStringLiteral("Record");
    case TimerAction::Switch:
        return QStringLiteral("Switch");
    case TimerAction::Other:
        break;
    }
    return QStringLiteral("Other");
}

// A value not listed gives an empty cell.
QString stateText(TimerState state) {
    switch (state) {
    case TimerState::Waiting:
        return QStringLiteral("Waiting");
    case TimerState::Finished:
        return QStringLiteral("Finished");
    case TimerState::Failed:
        return QStringLiteral("Failed");
    }
    return {};
}

} // namespace

QString timerWhenText(const ReceiverTimer& timer) {
    // Adding the offset and formatting in UTC shows the time on the receiver's clock, whatever
    // this computer's zone is.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(timer.start + timer.utcOffset, QTimeZone::utc());
    if (!timer.repeating)
        return local.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    static const char* days[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    QString shown;
    // d runs from 1 to 7, so Monday comes first and Sunday (d % 7 == 0, bit 0) comes last. A
    // weekday mask with bits 1 to 5 set gives "Mo Tu We Th Fr 20:15" for a timer at 20:15.
    for (int d = 1; d <= 7; ++d)
        if (timer.weekdays() & (1 << (d % 7)))
            shown += QString::fromLatin1(days[d % 7]) + QLatin1Char(' ');
    return shown + local.toString(QStringLiteral("HH:mm"));
}

TimerListWindow::TimerListWindow(http::Client& client, ReceiverUrl url, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_url(std::move(url)) {
    setObjectName(QStringLiteral("timerListWindow"));
    setWindowTitle(QStringLiteral("Timers on the receiver"));
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("timerTable"));
    m_table->setHeaderLabels({QStringLiteral("When"), QStringLiteral("Minutes"), QStringLiteral("Channel"),
                              QStringLiteral("Title"), QStringLiteral("Action"), QStringLiteral("State")});
    m_table->setRootIsDecorated(false);
    // Column 3 is Title: it alone takes the spare width, and the other columns fit their content.
    // The last section is kept from stretching as well.
    m_table->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    for (int column : {0, 1, 2, 4, 5})
        m_table->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_table->header()->setStretchLastSection(false);
    m_refreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_deleteButton = new QPushButton(QStringLiteral("Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_cleanUpButton = new QPushButton(QStringLiteral("Clean up finished timers"), this);
    m_cleanUpButton->setObjectName(QStringLiteral("cleanUpButton"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_refreshButton);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_cleanUpButton);
    buttons->addStretch();
    // The timers the program runs itself, while it runs.
    auto* localTitle = new QLabel(QStringLiteral("On this computer (recorded by this program while it runs, "
                                                 "2 minutes before and after the event):"),
                                  this);
    localTitle->setWordWrap(true);
    m_localTable = new QTreeWidget(this);
    m_localTable->setObjectName(QStringLiteral("localTimerTable"));
    m_localTable->setHeaderLabels({QStringLiteral("When"), QStringLiteral("Minutes"),
                                   QStringLiteral("Channel"), QStringLiteral("Title"),
                                   QStringLiteral("State")});
    m_localTable->setRootIsDecorated(false);
    m_localTable->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    for (int column : {0, 1, 2, 4})
        m_localTable->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_localTable->header()->setStretchLastSection(false);
    m_deleteLocalButton = new QPushButton(QStringLiteral("Delete"), this);
    m_deleteLocalButton->setObjectName(QStringLiteral("deleteLocalTimerButton"));
    auto* localButtons = new QHBoxLayout;
    localButtons->addWidget(m_deleteLocalButton);
    localButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // The receiver table gets twice the spare height that the local table gets.
    layout->addWidget(m_table, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_message);
    layout->addWidget(localTitle);
    layout->addWidget(m_localTable, 1);
    layout->addLayout(localButtons);
    connect(m_deleteLocalButton, &QPushButton::clicked, this, [this] {
        // Rows are in the order showLocalTimers appended them, so the row is the index into the
        // vector it was last given. Nothing is emitted without a selection.
        const int row = m_localTable->indexOfTopLevelItem(m_localTable->currentItem());
        if (row >= 0)
            Q_EMIT localTimerDeleteRequested(row);
    });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { reload(); }); });
    connect(m_deleteButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { deleteSelected(); }); });
    connect(m_cleanUpButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { cleanUp(); }); });
    resize(760, 520);
}

void TimerListWindow::showLocalTimers(const std::vector<LocalTimer>& timers, const LocalTimer* running) {
    // The chosen row is remembered by index and chosen again after the refill, if the new list
    // still has that many rows.
    const int chosen = m_localTable->indexOfTopLevelItem(m_localTable->currentItem());
    m_localTable->clear();
    for (const LocalTimer& timer : timers) {
        auto* item = new QTreeWidgetItem(m_localTable);
        item->setText(0, QDateTime::fromSecsSinceEpoch(timer.start)
                             .toLocalTime()
                             .toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        // Whole minutes, rounded down: 5,430 seconds shows 90.
        item->setText(1, QString::number(timer.duration / 60));
        item->setText(2, ui::fromBytes(timer.channel));
        item->setText(3, ui::fromBytes(timer.title));
        // The running timer is found by comparing values, so every entry equal to it shows
        // Recording.
        item->setText(4,
                      running && *running == timer ? QStringLiteral("Recording") : QStringLiteral("Waiting"));
    }
    if (chosen >= 0 && chosen < m_localTable->topLevelItemCount())
        m_localTable->setCurrentItem(m_localTable->topLevelItem(chosen));
    m_deleteLocalButton->setEnabled(!timers.empty());
}

const ReceiverTimer* TimerListWindow::selected() const {
    const int row = m_table->indexOfTopLevelItem(m_table->currentItem());
    // Null without a selection, or for a row past the end of m_timers.
    if (row < 0 || row >= static_cast<int>(m_timers.size()))
        return nullptr;
    return &m_timers[static_cast<std::size_t>(row)];
}

bool TimerListWindow::receiverFree() {
    // Returns before anything is asked, leaving m_timers and the table as they were.
    if (!m_client.busy())
        return true;
    setMessage(QStringLiteral("The receiver is busy with another request; try again in a moment."));
    return false;
}

void TimerListWindow::reload() {
    if (!receiverFree())
        return;
    const TimersAnswer answer = asking([this] { return loadTimers(m_client, m_url); });
    // The list is replaced by whatever the answer carries, for every status, before the status
    // picks the message. A loaded list with timers clears the message line.
    m_timers = answer.timers;
    showTimers();
    switch (answer.status) {
    case ListStatus::NotOffered:
        setMessage(
            QStringLiteral("This receiver does not list its timers (its image is older than mid-2005)."));
        break;
    case ListStatus::Failed:
        setMessage(QStringLiteral("The receiver's timers could not be read: ") + text(answer.message));
        break;
    case ListStatus::Loaded:
        setMessage(m_timers.empty() ? QStringLiteral("The receiver has no timers.") : QString());
        break;
    }
}

void TimerListWindow::showTimers() {
    m_table->clear();
    for (const ReceiverTimer& t : m_timers) {
        auto* item = new QTreeWidgetItem(m_table);
        item->setText(0, timerWhenText(t));
        // Rounded up: a timer of 5,401 seconds shows 91 minutes.
        item->setText(1, QString::number((t.duration + 59) / 60));
        item->setText(2, text(t.channel));
        item->setText(3, text(t.title));
        item->setText(4, actionText(t.action) + (t.afterwards.empty()
                                                     ? QString()
                                                     : QStringLiteral(", then ") + text(t.afterwards)));
        item->setText(5, stateText(t.state));
    }
    // Delete is enabled only while the list has a timer; selected still guards against no row
    // being chosen.
    m_deleteButton->setEnabled(!m_timers.empty());
}

SetTimerResult TimerListWindow::addTimer(const TimerRequest& request) {
    if (!receiverFree()) {
        // The busy result carries only the text: nothing is sent and the list is not reloaded.
        SetTimerResult busy;
        busy.text = "the receiver is busy with another request";
        return busy;
    }
    // asking marks m_asking for the length of the request, and its guard's destructor clears the
    // flag even if setTimer throws.
    const SetTimerResult result = asking([&] { return setTimer(m_client, m_url, request); });
    using Outcome = SetTimerResult::Outcome;
    QString shown;
    switch (result.outcome) {
    case Outcome::Created:
        shown =
            QStringLiteral("The receiver set the timer for \"") + text(request.title) + QStringLiteral("\".");
        break;
    case Outcome::Conflict:
        shown = QStringLiteral("Nothing was sent: \"") + text(request.title) +
                QStringLiteral("\" overlaps the timer \"") + text(result.conflict->title) +
                QStringLiteral("\" on ") + text(result.conflict->channel) + QStringLiteral(" (") +
                timerWhenText(*result.conflict) + QStringLiteral(").");
        break;
    case Outcome::Refused:
        shown = QStringLiteral("The receiver refused the timer: ") + text(result.text);
        break;
    case Outcome::Unknown:
        shown = QStringLiteral("The receiver answered: \"") + text(result.text) +
                QStringLiteral("\". Look at the list to see whether the timer was set.");
        break;
    case Outcome::Failed:
        shown = QStringLiteral("The timer could not be set: ") + text(result.text);
        break;
    }
    // reload sets its own message, so the outcome message must be set after it to be the one left
    // shown.
    reload();
    setMessage(shown);
    return result;
}

void TimerListWindow::deleteSelected() {
    const ReceiverTimer* chosen = selected();
    if (!chosen)
        return;
    // A copy, so the title and the request do not depend on m_timers, which reload replaces.
    const ReceiverTimer timer = *chosen;
    // The user confirms before the busy check, so a busy receiver is reported only after the
    // dialog.
    if (!ui::Dialogs::confirm(QStringLiteral("Delete the timer \"") + text(timer.title) +
                              QStringLiteral("\"?")) ||
        !receiverFree())
        return;
    const std::string failure = asking([&] { return deleteTimer(m_client, m_url, timer); });
    reload();
    setMessage(failure.empty() ? QStringLiteral("The timer was deleted.")
                               : QStringLiteral("The timer was not deleted: ") + text(failure));
}

void TimerListWindow::cleanUp() {
    if (!receiverFree())
        return;
    const std::string failure = asking([this] { return cleanUpTimers(m_client, m_url); });
    reload();
    // On success the message left by reload stays; only a failure replaces it.
    if (!failure.empty())
        setMessage(QStringLiteral("The receiver did not clean up its timers: ") + text(failure));
}

QString TimerListWindow::message() const {
    return m_message->text();
}

void TimerListWindow::setMessage(const QString& shown) {
    m_message->setText(shown);
}

} // namespace velmora
