/*
 * Builds the same fixed-size settings dialog as a form whose widgets are public members, and keeps
 * its state in those widgets. The two radio groups hold the record and connect modes, and the
 * hidden Edit1 holds the recorder flag as text. Each show that is not spontaneous centres the
 * window on the primary screen and runs FormShow, which fills in the folder sizes and disables
 * items. Closing by the button or through done writes the selections of both groups to config.ini,
 * and failures are shown through guarded.
 */
#include "settings/unit6.h"

#include "settings/record_folder.h"
#include "settings/settings_file.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

namespace velmora {

namespace {
constexpr int kWidth = 628;
constexpr int kHeight = 263;
const QString kConvertItem = QStringLiteral("Record && Convert Instant");
} // namespace

TForm6::TForm6(Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_platform(platform) {
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(QStringLiteral("settings"));
    setFixedSize(kWidth, kHeight);

    sGroupBox1 = new QGroupBox(QStringLiteral("MAIN OPTIONS:"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(8, 6, kWidth - 16, kHeight - 14);

    sRadioGroup1 = new ui::RadioGroup(
        QStringLiteral("File Options :"),
        {QStringLiteral("Record && Play On Air File Localy"), QStringLiteral("Silent Record"), kConvertItem},
        sGroupBox1);
    sRadioGroup1->setObjectName(QStringLiteral("sRadioGroup1"));
    sRadioGroup1->setGeometry(12, 22, 290, 110);

    sRadioGroup2 = new ui::RadioGroup(
        QStringLiteral("DB Mode :"),
        {QStringLiteral("Manual Connect DB Device"), QStringLiteral("Auto Connect DB Device")}, sGroupBox1);
    sRadioGroup2->setObjectName(QStringLiteral("sRadioGroup2"));
    sRadioGroup2->setGeometry(12, 140, 290, 86);

    sGroupBox2 = new QGroupBox(QStringLiteral("Current Record Folder  Size :"), sGroupBox1);
    sGroupBox2->setObjectName(QStringLiteral("sGroupBox2"));
    sGroupBox2->setGeometry(316, 22, 280, 110);

    sLabel1 = new QLabel(QStringLiteral("sLabel1"), sGroupBox2);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(14, 30, 252, 22);
    sLabel2 = new QLabel(QStringLiteral("sLabel2"), sGroupBox2);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    sLabel2->setGeometry(14, 64, 252, 22);

    sButton1 = new QPushButton(QStringLiteral("Save Settings>>"), sGroupBox1);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(436, 186, 160, 32);
    sButton1->setAutoDefault(false);

    // FormShow and sRadioGroup1Enter compare this field's text with "False"; it is kept hidden and
    // serves only as a stored flag.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setVisible(false);

    // Both handlers run inside ui::guarded, so an exception becomes an error box.
    connect(sButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton1Click(); }); });
    connect(sRadioGroup1, &ui::RadioGroup::entered, this,
            [this] { ui::guarded([this] { sRadioGroup1Enter(); }); });
}

std::string TForm6::settingsFile() const {
    return settingsPath(m_platform.folders.exeFolder());
}

void TForm6::FormShow() {
    // The record folder is the executable folder's text followed directly by "Record". folderSize
    // reads it once without sub-folders and once with them.
    const std::string record = m_platform.folders.exeFolder() + "Record";
    sLabel1->setText(megabytesText(folderSize(m_platform.files, record, false)));
    sLabel2->setText(megabytesText(folderSize(m_platform.files, record, true)));
    // Only the exact text "False" disables the group; "True", an empty text or any other value
    // leaves it enabled.
    if (Edit1->text() == QStringLiteral("False"))
        sRadioGroup1->setEnabled(false);
    for (int i = 0; i < sRadioGroup1->count(); ++i)
        if (sRadioGroup1->itemText(i) == kConvertItem)
            sRadioGroup1->setItemEnabled(i, false);
}

void TForm6::FormClose() {
    writeModes(settingsFile(), *sRadioGroup1, *sRadioGroup2);
}

// If writeModes throws, close is not reached and the window stays open; the guard on the click
// shows the error.
void TForm6::sButton1Click() {
    writeModes(settingsFile(), *sRadioGroup1, *sRadioGroup2);
    close();
}

void TForm6::sRadioGroup1Enter() {
    if (Edit1->text() == QStringLiteral("False")) {
        ui::Dialogs::message(QStringLiteral("WGET MODLUE NOT Installed!"));
        sRadioGroup1->setEnabled(false);
    }
}

void TForm6::done(int result) {
    // A failed save is reported, and the window closes all the same: the
    // user must never be held in it.
    if (isVisible())
        ui::guarded([this] { FormClose(); });
    QDialog::done(result);
}

void TForm6::showEvent(QShowEvent* event) {
    // With no primary screen, the window keeps its position. Otherwise its centre meets the centre
    // of the available area: for an area of 1920 by 1040 at the origin, the centre is (959,519),
    // and minus half of 628 by 263, that is (314,131), the window moves to (645,388).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    if (!event->spontaneous()) // a window coming back from the task bar is not shown anew
        ui::guarded([this] { FormShow(); });
}

} // namespace velmora
