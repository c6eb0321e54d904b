/*
 * TForm3 is the lock dialog fed by the main window's EffectLabel, which it holds by reference and
 * reads at each opening. On each opening it clears sLabel1, creates the lock list when missing and
 * puts the label's bytes into lst1 as one unselected row. sButton2 appends the selected row's
 * bytes and reloads all the file's lines into lst2, and sButton1 closes the dialog. sButton3 opens
 * the TForm4 given to setAuthorizationWindow, which writes into sLabel1 and clears Memo1 directly,
 * so those widgets are public.
 */
#include "parental/unit3.h"

#include "parental/dialog_frame.h"
#include "parental/lock_list.h"
#include "parental/unit4.h"
#include "platform/failure.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

// Longest row text shown. A list written by something else can hold a line of
// megabytes; laying out such a row takes seconds at every repaint. The row
// keeps all its bytes, only its shown text is cut.
constexpr qsizetype kLongestShownRow = 1024;

// Shown text is cut at 1024 units plus an ellipsis, or at 1023 when the unit at index 1023 is a
// high surrogate, so no pair is split. BytesRole keeps the uncut bytes that sButton2Click appends.
QListWidgetItem* rowOf(const std::string& bytes) {
    QString text = ui::fromBytes(bytes);
    if (text.size() > kLongestShownRow) {
        text.truncate(text.at(kLongestShownRow - 1).isHighSurrogate() ? kLongestShownRow - 1
                                                                      : kLongestShownRow);
        text += QChar(0x2026); // ellipsis
    }
    auto* item = new QListWidgetItem(text);
    item->setData(TForm3::BytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return item;
}

} // namespace

TForm3::TForm3(Platform& platform, const ui::EffectLabel& mainLabel, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_mainLabel(mainLabel) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Parental Lock System"));

    sGroupBox1 = new QGroupBox(QStringLiteral("Select Channel For Parental Lock List to be Added"), this);
    lst1 = new QListWidget(sGroupBox1);
    lst1->setObjectName(QStringLiteral("lst1"));
    lst1->setSelectionMode(QAbstractItemView::SingleSelection);
    lst1->setFixedHeight(44);
    sButton2 = new QPushButton(QStringLiteral("Add to List>> +"), sGroupBox1);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    sButton3 = new QPushButton(QStringLiteral("Erase List"), sGroupBox1);
    sButton3->setObjectName(QStringLiteral("sButton3"));
    sButton4 = new QPushButton(QStringLiteral("Retrive List From Server"), sGroupBox1);
    sButton4->setObjectName(QStringLiteral("sButton4"));
    // Hidden and given no click handler.
    sButton4->setVisible(false);
    auto* top = new QVBoxLayout(sGroupBox1);
    top->addWidget(lst1);
    auto* topButtons = new QHBoxLayout;
    topButtons->addWidget(sButton2);
    topButtons->addWidget(sButton3);
    topButtons->addWidget(sButton4);
    topButtons->addStretch();
    top->addLayout(topButtons);

    sGroupBox2 = new QGroupBox(QStringLiteral("Stored List:"), this);
    lst2 = new QListWidget(sGroupBox2);
    lst2->setObjectName(QStringLiteral("lst2"));
    // Equal row heights spare the list from measuring each row of a long file.
    lst2->setUniformItemSizes(true);
    sLabel1 = new QLabel(sGroupBox2);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setTextFormat(Qt::PlainText);
    sLabel1->setStyleSheet(QStringLiteral("color: red;"));
    sButton1 = new QPushButton(QStringLiteral("OK"), sGroupBox2);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Hidden; TForm4 clears it before writing the empty list.
    Memo1->setVisible(false);
    auto* bottom = new QVBoxLayout(sGroupBox2);
    bottom->addWidget(lst2);
    auto* status = new QHBoxLayout;
    status->addWidget(sLabel1, 1);
    status->addWidget(sButton1);
    bottom->addLayout(status);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sGroupBox1);
    layout->addWidget(sGroupBox2, 1);
    parental::makeFixedDialog(*this, 440, 420);

    connect(sButton2, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton2Click(); }); });
    // Even the plain close is routed through the guard, like the other buttons.
    connect(sButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton1Click(); }); });
    connect(sButton3, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton3Click(); }); });
}

// Not owned; used by sButton3Click, which does nothing while this is null.
void TForm3::setAuthorizationWindow(TForm4* form4) {
    m_form4 = form4;
}

std::string TForm3::lockListPath() const {
    return lock_list::path(m_platform.folders.exeFolder());
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimized window is not an opening.
    if (event->spontaneous())
        return;
    parental::centerOnDesktop(*this);
    // If createIfMissing throws IoFailure, the rest of FormShow is skipped and lst1 keeps its
    // previous row.
    ui::guarded([this] { FormShow(); });
}

void TForm3::FormShow() {
    const std::string path = lockListPath();
    sLabel1->clear();
    lock_list::createIfMissing(m_platform.files, path);
    lst1->clear();
    lst1->addItem(rowOf(m_mainLabel.bytes()));
    // With no selection, sButton2 fails until the user picks the row.
    lst1->clearSelection();
    lst1->setCurrentItem(nullptr);
    // lst2 keeps the list as it stood after this run's last addition.
}

void TForm3::sButton2Click() {
    try {
        const QList<QListWidgetItem*> selected = lst1->selectedItems();
        if (selected.isEmpty())
            throw Failure("no channel selected");
        const QByteArray entry = selected.first()->data(BytesRole).toByteArray();
        const std::string path = lockListPath();
        // A file removed since the opening ends the addition silently, with no reload.
        if (!m_platform.files.fileExists(path))
            return;
        lock_list::appendEntry(m_platform.files, path, entry.toStdString());

        // Build the new rows first: when the reload fails, lst2 keeps its rows.
        const std::vector<std::string> lines = lock_list::splitLines(m_platform.files.readFile(path));
        // unique_ptr frees the built rows if the read or a later rowOf throws; release() hands
        // each row to lst2.
        std::vector<std::unique_ptr<QListWidgetItem>> rows;
        rows.reserve(lines.size());
        for (const std::string& line : lines)
            rows.emplace_back(rowOf(line));
        // Repaints stay off while the rows are swapped, so lst2 redraws once.
        lst2->setUpdatesEnabled(false);
        lst2->clear();
        for (auto& row : rows)
            lst2->addItem(row.release());
        lst2->setUpdatesEnabled(true);
    } catch (...) {
        // Catches everything in the try, a missing selection and IoFailure alike.
        ui::Dialogs::message(QStringLiteral("Error ! Database Not Found!"));
    }
}

void TForm3::sButton1Click() {
    close();
}

void TForm3::sButton3Click() {
    if (m_form4)
        ui::Dialogs::showModal(*m_form4);
}

} // namespace velmora
