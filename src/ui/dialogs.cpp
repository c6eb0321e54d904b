/*
 * Shows message, error and confirm boxes and runs modal windows. A test mode records each request
 * in a list instead of opening it. In that mode a box hook runs while each box is "open", confirm
 * takes its answers from a queue, and showModal shows the window, runs the modal hook and closes
 * it. OpenModal keeps a stack of running modal windows, which messageBoxOwner uses to choose a
 * parent for a box.
 */
#include "ui/dialogs.h"

#include "platform/failure.h"
#include "platform/program_files.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <deque>

namespace velmora::ui {

namespace {
bool g_testMode = false;
std::deque<bool> g_answers;
std::function<void(QDialog&)> g_modalHook;
std::vector<ShownDialog> g_shown;
std::function<void(const ShownDialog&)> g_boxHook;

// Gives the box hook the entry just recorded, so a test can act as if the box were on screen.
void whileBoxIsOpen() {
    // Copies: the hook may replace itself or open further boxes.
    if (const auto hook = g_boxHook) {
        const ShownDialog box = g_shown.back();
        hook(box);
    }
}

// The modal windows open now, the latest last.
std::vector<QPointer<QDialog>> g_openModals;

// The window is pushed on construction and popped on destruction, so the stack is restored even
// when exec or the modal hook throws. An entry turns null if its window is deleted.
struct OpenModal {
    explicit OpenModal(QDialog& window) { g_openModals.emplace_back(&window); }
    ~OpenModal() { g_openModals.pop_back(); }
    OpenModal(const OpenModal&) = delete;
    OpenModal& operator=(const OpenModal&) = delete;
};
} // namespace

// For example, "RECORDER.EXE" gives "Recorder": the name is cut at its first dot and every letter
// after the first is lowered.
QString programTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QString::fromStdString(program_files::executableName());
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString errorBoxText(const QString& message) {
    // A full stop is added only when the last character sorts after '.': "Disk full" becomes "Disk
    // full.", while "Done." and "Failed!" stay as they are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString fromBytes(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The owner is sought in this order: the active modal widget, the latest visible window on the
// OpenModal stack, the active window, then the first visible plain top-level window that is not a
// dialog. Returns null when none is found.
QWidget* messageBoxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (auto open = g_openModals.rbegin(); open != g_openModals.rend(); ++open) {
        if (*open && (*open)->isVisible())
            return *open;
    }
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->windowType() == Qt::Window && !qobject_cast<QDialog*>(window))
            return window;
    }
    return nullptr;
}

void Dialogs::message(const QString& text) {
    if (g_testMode) {
        g_shown.push_back({DialogKind::Message, text, messageBoxOwner()});
        whileBoxIsOpen();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok, messageBoxOwner());
    box.exec();
}

void Dialogs::error(const QString& failureMessage) {
    const QString text = errorBoxText(failureMessage);
    if (g_testMode) {
        g_shown.push_back({DialogKind::Error, text, messageBoxOwner()});
        whileBoxIsOpen();
        return;
    }
    QMessageBox box(QMessageBox::Critical, programTitle(), text, QMessageBox::Ok, messageBoxOwner());
    box.exec();
}

bool Dialogs::confirm(const QString& text) {
    if (g_testMode) {
        g_shown.push_back({DialogKind::Confirm, text, messageBoxOwner()});
        whileBoxIsOpen();
        // With no answer queued, confirm returns false, as if Cancel had been chosen.
        if (g_answers.empty())
            return false;
        const bool yes = g_answers.front();
        g_answers.pop_front();
        return yes;
    }
    QMessageBox box(QMessageBox::Warning, programTitle(), text, QMessageBox::Yes | QMessageBox::Cancel,
                    messageBoxOwner());
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void Dialogs::showModal(QDialog& window) {
    if (g_testMode) {
        g_shown.push_back({DialogKind::Modal, window.objectName()});
        const OpenModal open(window);
        window.show();
        if (g_modalHook)
            g_modalHook(window);
        window.close();
        return;
    }
    const OpenModal open(window);
    window.exec();
}

void Dialogs::setTestMode(bool on) {
    g_testMode = on;
}
bool Dialogs::testMode() {
    return g_testMode;
}
void Dialogs::setNextAnswer(bool yes) {
    g_answers.push_back(yes);
}
void Dialogs::setModalHook(std::function<void(QDialog&)> hook) {
    g_modalHook = std::move(hook);
}
void Dialogs::setBoxHook(std::function<void(const ShownDialog&)> hook) {
    g_boxHook = std::move(hook);
}
const std::vector<ShownDialog>& Dialogs::shown() {
    return g_shown;
}
// Queued answers are dropped together with the record, so leftovers do not carry over.
void Dialogs::clearShown() {
    g_shown.clear();
    g_answers.clear();
}

// A std::exception from the handler shows its what() in an error box, anything else shows "Unknown
// error", and nothing reaches the caller.
void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::error(QStringLiteral("Unknown error"));
    }
}

} // namespace velmora::ui
