/*
 * Dialog that shows the main window's channel as one row and appends that row's exact bytes to the
 * lock list on "Add to List". After each addition it reloads every line of the file into the
 * stored list. Each opening recenters the window, clears the status line, creates the file when
 * missing and rebuilds the channel row with nothing selected. "Erase List" opens the
 * AuthorizationWindow given to setAuthorizationWindow, which reports back through lockListPath and
 * showStatus; until one is set, the button does nothing.
 */
#include "parental/parental_lock_window.h"

#include "parental/authorization_window.h"
#include "parental/dialog_frame.h"
#include "parental/lock_list.h"
#include "platform/failure.h"
#include "ui/dialogs.h"
#include "ui/window_placement.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace velmora {

namespace {

// Longest row text shown. A list written by something else can hold a line of
// megabytes; laying out such a row takes seconds at every repaint. The row
// keeps all its bytes, only its shown text is cut.
constexpr qsizetype kLongestShownRow = 1024;

// Shown text is cut to kLongestShownRow units plus an ellipsis. When the unit at index 1023 is a
// high surrogate, only 1023 units are kept, so a surrogate pair is never split: a 1500-unit label
// shows 1024 or 1023 units. The uncut bytes go under BytesRole, and addToLockList appends those.
QListWidgetItem* rowOf(const std::string& bytes) {
    QString text = ui::fromBytes(bytes);
    if (text.size() > kLongestShownRow) {
        text.truncate(text.at(kLongestShownRow - 1).isHighSurrogate() ? kLongestShownRow - 1
                                                                      : kLongestShownRow);
        text += QChar(0x2026); // ellipsis
    }
    auto* item = new QListWidgetItem(text);
    item->setData(ParentalLockWindow::BytesRole,
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return item;
}

} // namespace

ParentalLockWindow::ParentalLockWindow(Platform& platform, std::function<std::string()> channelName,
                                       QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_channelName(std::move(channelName)) {
    setObjectName(QStringLiteral("ParentalLockWindow"));
    setWindowTitle(QStringLiteral("Parental Lock System"));

    channelGroup = new QGroupBox(QStringLiteral("Select Channel For Parental Lock List to be Added"), this);
    channelGroup->setObjectName(QStringLiteral("channelGroup"));
    channelList = new QListWidget(channelGroup);
    channelList->setObjectName(QStringLiteral("channelList"));
    channelList->setSelectionMode(QAbstractItemView::SingleSelection);
    channelList->setFixedHeight(44);
    addButton = new QPushButton(QStringLiteral("Add to List>> +"), channelGroup);
    addButton->setObjectName(QStringLiteral("addButton"));
    eraseButton = new QPushButton(QStringLiteral("Erase List"), channelGroup);
    eraseButton->setObjectName(QStringLiteral("eraseButton"));
    retrieveButton = new QPushButton(QStringLiteral("Retrive List From Server"), channelGroup);
    retrieveButton->setObjectName(QStringLiteral("retrieveButton"));
    // Never shown and connected to nothing.
    retrieveButton->setVisible(false);
    auto* top = new QVBoxLayout(channelGroup);
    top->addWidget(channelList);
    auto* topButtons = new QHBoxLayout;
    topButtons->addWidget(addButton);
    topButtons->addWidget(eraseButton);
    topButtons->addWidget(retrieveButton);
    topButtons->addStretch();
    top->addLayout(topButtons);

    storedGroup = new QGroupBox(QStringLiteral("Stored List:"), this);
    storedGroup->setObjectName(QStringLiteral("storedGroup"));
    storedList = new QListWidget(storedGroup);
    storedList->setObjectName(QStringLiteral("storedList"));
    // Equal row heights spare the list from measuring each row of a long file.
    storedList->setUniformItemSizes(true);
    statusLabel = new QLabel(storedGroup);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Status strings are shown literally, never read as rich text.
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    okButton = new QPushButton(QStringLiteral("OK"), storedGroup);
    okButton->setObjectName(QStringLiteral("okButton"));
    auto* bottom = new QVBoxLayout(storedGroup);
    bottom->addWidget(storedList);
    auto* status = new QHBoxLayout;
    status->addWidget(statusLabel, 1);
    status->addWidget(okButton);
    bottom->addLayout(status);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(channelGroup);
    layout->addWidget(storedGroup, 1);
    parental::makeFixedDialog(*this, 440, 420);

    connect(addButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { addToLockList(); }); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::close);
    connect(eraseButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { openAuthorization(); }); });
}

// Not owned; the pointer must stay valid while "Erase List" can be clicked.
void ParentalLockWindow::setAuthorizationWindow(AuthorizationWindow* authorizationWindow) {
    m_authorizationWindow = authorizationWindow;
}

std::string ParentalLockWindow::lockListPath() const {
    return lock_list::path(m_platform.folders.exeFolder());
}

void ParentalLockWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimized window is not an opening.
    if (event->spontaneous())
        return;
    ui::centerOnDesktop(*this);
    // If createIfMissing throws IoFailure, the rest of offerCurrentChannel is skipped and the
    // previous channel row stays.
    ui::guarded([this] { offerCurrentChannel(); });
}

void ParentalLockWindow::offerCurrentChannel() {
    const std::string path = lockListPath();
    statusLabel->clear();
    // Runs before the row is rebuilt, so a later addition finds the file present.
    lock_list::createIfMissing(m_platform.files, path);
    channelList->clear();
    channelList->addItem(rowOf(m_channelName()));
    // Nothing is selected or current, so the user must pick the row before Add succeeds.
    channelList->clearSelection();
    channelList->setCurrentItem(nullptr);
    // storedList keeps the list as it stood after this run's last addition.
}

void ParentalLockWindow::addToLockList() {
    try {
        const QList<QListWidgetItem*> selected = channelList->selectedItems();
        // Thrown only to reach the catch below, which shows the same message as any other failure.
        if (selected.isEmpty())
            throw Failure("no channel selected");
        const QByteArray entry = selected.first()->data(BytesRole).toByteArray();
        const std::string path = lockListPath();
        // A file removed since the window opened ends the addition silently: no message and no
        // reload.
        if (!m_platform.files.fileExists(path))
            return;
        // If this throws IoFailure, the catch shows the message and the stored list keeps its old
        // rows.
        lock_list::appendEntry(m_platform.files, path, entry.toStdString());

        // Build the new rows first: when the reload fails, storedList keeps its rows.
        const std::vector<std::string> lines = lock_list::splitLines(m_platform.files.readFile(path));
        // unique_ptr frees the rows already built if a later rowOf or the read throws; release()
        // hands each row to the list.
        std::vector<std::unique_ptr<QListWidgetItem>> rows;
        rows.reserve(lines.size());
        for (const std::string& line : lines)
            rows.emplace_back(rowOf(line));
        // Repaints stay off while the rows are swapped, so the list redraws once.
        storedList->setUpdatesEnabled(false);
        storedList->clear();
        for (auto& row : rows)
            storedList->addItem(row.release());
        storedList->setUpdatesEnabled(true);
    } catch (...) {
        // Every failure in the try ends here, a missing selection included.
        ui::Dialogs::message(QStringLiteral("Error ! Database Not Found!"));
    }
}

void ParentalLockWindow::openAuthorization() {
    if (m_authorizationWindow)
        ui::Dialogs::showModal(*m_authorizationWindow);
}

void ParentalLockWindow::showStatus(const QString& text) {
    statusLabel->setText(text);
}

} // namespace velmora
