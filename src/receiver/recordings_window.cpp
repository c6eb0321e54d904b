/*
 * A window that lists the receiver's recordings and lets the user play, copy or delete them,
 * passing each request to helpers and showing their results. List, playlist and delete requests go
 * through ask, either on a client shared with the rest of the program or on the download session.
 * A copy runs inside the session's download, and its progress callback updates the rate and
 * time-left label. setCopying enables or disables the buttons around each copy. m_sizes keeps the
 * lengths announced by downloads, keyed by recording reference, so they survive reloads of the
 * list.
 */
#include "receiver/recordings_window.h"

#include "http/client.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/download_session.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString sizeText(std::int64_t bytes) {
    // Binary megabytes with one decimal: 1572864 bytes becomes "1.5 MiB".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

QString durationText(double seconds) {
    // Rounds up to whole seconds, then splits them into minutes and zero-padded seconds: 61.2
    // becomes 62, shown as "1:02".
    const auto whole = static_cast<long long>(std::ceil(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

RecordingsWindow::RecordingsWindow(Platform& platform, ReceiverUrl url, std::string receiverHost,
                                   std::string copyFolder, QWidget* parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_url(std::move(url))
    , m_host(std::move(receiverHost))
    , m_copyFolder(std::move(copyFolder)) {
    setObjectName(QStringLiteral("recordingsWindow"));
    setWindowTitle(QStringLiteral("Recordings on the receiver"));
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("recordingsTable"));
    m_table->setHeaderLabels(
        {QStringLiteral("Title"), QStringLiteral("Channel"), QStringLiteral("Date"), QStringLiteral("Size")});
    m_table->setRootIsDecorated(false);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->header()->setStretchLastSection(false);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_refreshButton = button("refreshButton", QStringLiteral("Refresh"));
    m_playButton = button("playButton", QStringLiteral("Play"));
    m_copyButton = button("copyButton", QStringLiteral("Copy to this computer"));
    m_folderButton = button("folderButton", QStringLiteral("Folder..."));
    m_deleteButton = button("deleteButton", QStringLiteral("Delete on the receiver"));
    m_cancelButton = button("cancelButton", QStringLiteral("Cancel copy"));
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("folderLabel"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_timeLeft = new QLabel(this);
    m_timeLeft->setObjectName(QStringLiteral("timeLeftLabel"));
    m_gauge = new ui::Gauge(this);
    m_gauge->setObjectName(QStringLiteral("copyGauge"));
    m_statusBar = new ui::PanelStatusBar({260, 160, 120}, this);
    m_statusBar->setObjectName(QStringLiteral("copyStatusBar"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_refreshButton, m_playButton, m_copyButton, m_folderButton, m_deleteButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_gauge, 1);
    progress->addWidget(m_timeLeft);
    progress->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_folderLabel);
    layout->addLayout(progress);
    layout->addWidget(m_message);
    layout->addWidget(m_statusBar);

    // The session owns the gauge and status bar updates and the client that copies use.
    // RecordingCopy is built on that same client, so a copy and the fallback requests in ask share
    // one connection.
    m_session = std::make_unique<update::DownloadSession>(*m_gauge, *m_statusBar, m_platform.clock,
                                                          QStringLiteral("Copy ended."));
    // Credentials go with every request, as in the main window.
    m_session->client().request.basicAuthentication = true;
    m_copy = std::make_unique<RecordingCopy>(m_session->client(), m_platform.files);
    m_copy->progress = [this](std::int64_t received, std::int64_t announced) {
        showCopyProgress(received, announced);
    };

    connect(m_refreshButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { reload(); }); });
    connect(m_playButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { play(); }); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { copySelected(); }); });
    connect(m_folderButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { chooseFolder(); }); });
    connect(m_deleteButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { deleteSelected(); }); });
    // Cancel is not wrapped in ui::guarded and is only enabled while a copy runs. It only asks the
    // running copy to stop.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_copy->cancel(); });
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this] { ui::guarded([this] { play(); }); });
    setCopyFolder(m_copyFolder);
    // The list is still empty here, so Play, Copy and Delete start disabled until a reload fills
    // it.
    setCopying(false);
    resize(760, 460);
}

RecordingsWindow::~RecordingsWindow() {
    // Cancels before abandoning, so a running copy is told to stop before the session gives up on
    // its transfer.
    m_copy->cancel();
    m_session->abandon();
}

void RecordingsWindow::closeEvent(QCloseEvent* event) {
    m_copy->cancel();
    m_session->abandon();
    QWidget::closeEvent(event);
}

void RecordingsWindow::setCopyFolder(const std::string& folder) {
    m_copyFolder = folder;
    m_folderLabel->setText(QStringLiteral("Copies go to ") + text(folder));
}

const ReceiverRecording* RecordingsWindow::selected() const {
    // Table rows are built in the order of m_recordings, so a row index is also an index into it.
    // With no current item the row is -1, which gives null.
    const int row = m_table->indexOfTopLevelItem(m_table->currentItem());
    if (row < 0 || row >= static_cast<int>(m_recordings.size()))
        return nullptr;
    return &m_recordings[static_cast<std::size_t>(row)];
}

bool RecordingsWindow::copying() const {
    return m_session->downloading();
}

void RecordingsWindow::cancelCopy() {
    m_copy->cancel();
}

bool RecordingsWindow::ask(const std::function<void(http::Client&)>& request) {
    if (!m_shared)
        return m_session->fetch(request);
    // A shared client that another part of the program is using is not queued for. The request is
    // refused with a message and false.
    if (m_shared->busy()) {
        setMessage(QStringLiteral("The receiver is busy with another request; try again in a moment."));
        return false;
    }
    m_asking = true;
    // The guard clears m_asking when the function leaves, even if the request throws, so
    // waitingForReceiver never stays stuck at true.
    struct Done {
        bool& asking;
        ~Done() { asking = false; }
    } done{m_asking};
    request(*m_shared);
    return true;
}

void RecordingsWindow::reload() {
    // While a copy runs the list is not replaced, which keeps row indices matching m_recordings
    // for the size column update at the end of copySelected.
    if (m_session->downloading())
        return;
    RecordingsAnswer answer;
    if (!ask([&](http::Client& client) { answer = loadRecordings(client, m_url); }))
        return;
    // The list is replaced even when the status is NotOffered or Failed, with whatever recordings
    // the answer holds.
    m_recordings = std::move(answer.recordings);
    showRecordings();
    switch (answer.status) {
    case ListStatus::NotOffered:
        setMessage(
            QStringLiteral("This receiver does not list its recordings (its image is older than mid-2005)."));
        break;
    case ListStatus::Failed:
        setMessage(QStringLiteral("The receiver's recordings could not be read: ") + text(answer.message));
        break;
    case ListStatus::Loaded:
        setMessage(m_recordings.empty() ? QStringLiteral("The receiver has no recordings (or no disk).")
                                        : QString());
        break;
    }
}

void RecordingsWindow::showRecordings() {
    m_table->clear();
    for (const ReceiverRecording& r : m_recordings) {
        auto* item = new QTreeWidgetItem(m_table);
        item->setText(0, text(r.title));
        item->setText(1, text(r.channel));
        item->setText(2, text(r.date));
        const auto size = m_sizes.find(r.reference);
        // Sizes are known only for recordings a download has already announced. Others show an
        // empty cell.
        item->setText(3, size == m_sizes.end() ? QString() : sizeText(size->second));
        item->setToolTip(0, text(r.file));
    }
    if (!m_recordings.empty())
        m_table->setCurrentItem(m_table->topLevelItem(0));
    // Re-evaluates the buttons now that the list may have become empty or non-empty.
    setCopying(false);
}

void RecordingsWindow::play() {
    const ReceiverRecording* chosen = selected();
    if (!chosen)
        return;
    // The list may be read again while the receiver answers.
    const ReceiverRecording chosenCopy = *chosen;
    const ReceiverRecording* recording = &chosenCopy;
    std::string playlist;
    try {
        // An exception from the request is reported here rather than left to ui::guarded, so the
        // user learns which step failed.
        if (!ask([&](http::Client& client) {
                playlist = client.get(m_url(moviePlaylistPath(recording->reference)));
            }))
            return;
    } catch (const std::exception& e) {
        setMessage(QStringLiteral("The receiver did not name the recording's stream: ") + text(e.what()));
        return;
    }
    // The stream URL is taken from the playlist text together with the receiver host. Without one,
    // the raw playlist is shown to the user.
    const std::optional<std::string> stream = movieStreamUrl(playlist, m_host);
    if (!stream) {
        setMessage(QStringLiteral("The receiver named no stream for this recording: ") + text(playlist));
        return;
    }
    setMessage(
        QStringLiteral("Playing \"") + text(recording->title) +
        QStringLiteral("\". While it plays from the receiver's stream, live TV there is interrupted."));
    Q_EMIT playRequested(text(*stream), text(recording->title));
}

void RecordingsWindow::chooseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Copy recordings to"), text(m_copyFolder));
    if (folder.isEmpty())
        return;
    // Adds the trailing separator the rest of the window expects for the copy folder.
    setCopyFolder(folder.toStdString() + "/");
    Q_EMIT copyFolderChosen(text(m_copyFolder));
}

void RecordingsWindow::showCopyProgress(std::int64_t received, std::int64_t announced) {
    // Elapsed time comes from clock days converted to seconds.
    const double seconds = (m_platform.clock.nowDays() - m_copyStartDays) * 86400.0;
    // Skips the first half second and empty progress, where the rate would swing wildly or divide
    // by zero.
    if (seconds <= 0.5 || received <= 0)
        return;
    const double rate = static_cast<double>(received) / seconds;
    QString shown = QString::number(rate / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB/s");
    // Time left needs an announced length. For example, 50 MiB received in 10 s is 5.0 MiB/s, and
    // with 200 MiB announced the remaining 150 MiB take 30 s, shown as "0:30 left".
    if (announced > 0)
        shown += QStringLiteral(", ") + durationText(static_cast<double>(announced - received) / rate) +
                 QStringLiteral(" left");
    m_timeLeft->setText(shown);
}

void RecordingsWindow::copySelected() {
    const ReceiverRecording* chosen = selected();
    if (!chosen || m_session->downloading())
        return;
    const ReceiverRecording recording = *chosen;
    // The copy folder is created if it is missing. If that fails, the copy does not start and the
    // buttons stay as they were.
    if (!m_platform.files.folderExists(m_copyFolder) && !m_platform.files.createFolder(m_copyFolder)) {
        setMessage(QStringLiteral("The folder ") + text(m_copyFolder) +
                   QStringLiteral(" cannot be created."));
        return;
    }
    setCopying(true);
    setMessage(QStringLiteral("Copying \"") + text(recording.title) + QStringLiteral("\"..."));
    // The start time is set before the download so that showCopyProgress and the average below
    // measure from here.
    m_copyStartDays = m_platform.clock.nowDays();
    RecordingCopyResult result;
    // The download runs the whole copy inside the session. result is filled only if the lambda
    // actually ran.
    const bool ran = m_session->download([&](http::Client&) {
        result =
            m_copy->copy(m_url(recordingDownloadPath(recording)), m_copyFolder, recordingCopyName(recording));
    });
    setCopying(false);
    if (!ran)
        return; // the window closed
    using Outcome = RecordingCopyResult::Outcome;
    // Only a length announced by the receiver is cached. A download that announced none leaves any
    // earlier size in place.
    if (result.announced > 0)
        m_sizes[recording.reference] = result.announced;
    // The gauge shows what is on this computer, never a full bar for a part.
    m_gauge->setMaximum(
        result.announced > 0 ? static_cast<int>(std::min<std::int64_t>(result.announced, INT32_MAX)) : 1);
    m_gauge->setPosition(static_cast<int>(std::min<std::int64_t>(result.written, m_gauge->maximum())));
    const double seconds = (m_platform.clock.nowDays() - m_copyStartDays) * 86400.0;
    // The status bar's second panel shows the average rate over the whole copy, for example 300
    // MiB written in 60 s gives "Average 5.0 MiB/s". The first panel shows the outcome.
    if (seconds > 0 && result.written > 0)
        m_statusBar->setPanelText(
            1, QStringLiteral("Average ") +
                   QString::number(static_cast<double>(result.written) / seconds / 1048576.0, 'f', 1) +
                   QStringLiteral(" MiB/s"));
    switch (result.outcome) {
    case Outcome::Complete:
        m_statusBar->setPanelText(0, QStringLiteral("Copy complete."));
        setMessage(QStringLiteral("Copied to ") + text(result.path) + QStringLiteral("."));
        break;
    case Outcome::Incomplete:
        m_statusBar->setPanelText(0, QStringLiteral("Copy incomplete."));
        setMessage(QStringLiteral("The copy is incomplete (") + text(result.message) +
                   QStringLiteral("). What came is kept as ") + text(result.path) + QStringLiteral("."));
        break;
    case Outcome::Cancelled:
        m_statusBar->setPanelText(0, QStringLiteral("Copy cancelled."));
        setMessage(QStringLiteral("Copy cancelled. What came is kept as ") + text(result.path) +
                   QStringLiteral("."));
        break;
    case Outcome::Failed:
        m_statusBar->setPanelText(0, QStringLiteral("Copy failed."));
        // A failure may have kept a partial file. Its path is mentioned only when the result names
        // one.
        setMessage(
            QStringLiteral("The copy failed: ") + text(result.message) +
            (result.path.empty() ? QString() : QStringLiteral(" What came is kept as ") + text(result.path)));
        break;
    }
    // Refreshes the Size column in place from m_sizes without rebuilding the table, so the
    // selection stays where it was.
    for (int row = 0; row < m_table->topLevelItemCount(); ++row) {
        const auto size = m_sizes.find(m_recordings[static_cast<std::size_t>(row)].reference);
        if (size != m_sizes.end())
            m_table->topLevelItem(row)->setText(3, sizeText(size->second));
    }
}

void RecordingsWindow::deleteSelected() {
    const ReceiverRecording* chosen = selected();
    if (!chosen || m_session->downloading())
        return;
    const ReceiverRecording recording = *chosen;
    if (!ui::Dialogs::confirm(QStringLiteral("Delete \"") + text(recording.title) +
                              QStringLiteral("\" on the receiver? It cannot be undone.")))
        return;
    std::string failure;
    // A non-empty string from deleteRecording is the receiver's reason for refusing. An empty
    // string means it took the deletion.
    if (!ask([&](http::Client& client) { failure = deleteRecording(client, m_url, recording); }))
        return;
    if (!failure.empty()) {
        setMessage(QStringLiteral("The receiver did not take the deletion: ") + text(failure));
        return;
    }
    // The list is reloaded first so that its status message is replaced by the deletion message,
    // not the other way round.
    reload();
    setMessage(QStringLiteral("\"") + text(recording.title) +
               QStringLiteral("\" was deleted on the receiver."));
}

void RecordingsWindow::setMessage(const QString& shown) {
    m_message->setText(shown);
}

void RecordingsWindow::setCopying(bool copying) {
    // Play, Copy and Delete need a recording in the list and no running copy. Cancel is the
    // opposite: enabled only while a copy runs.
    const bool any = !m_recordings.empty();
    m_refreshButton->setEnabled(!copying);
    m_playButton->setEnabled(!copying && any);
    m_copyButton->setEnabled(!copying && any);
    m_folderButton->setEnabled(!copying);
    m_deleteButton->setEnabled(!copying && any);
    m_cancelButton->setEnabled(copying);
    // Clears the previous copy's rate when a new one starts. When the copy ends, the last rate is
    // left visible.
    if (copying)
        m_timeLeft->clear();
}

} // namespace velmora
