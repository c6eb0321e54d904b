#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace velmora::ui {

// The program's title: the executable's file name up to its first full stop,
// every character after the first in lower case.
QString programTitle();

// Text of the standard error box for a failure message: a full stop is added
// when the last character sorts after the full stop.
QString errorBoxText(const QString& message);

// An 8-bit text as it came from a peer or a file, shown through the locale's codec.
QString fromBytes(const std::string& bytes);
std::string toBytes(const QString& text);

enum class DialogKind { Message, Error, Confirm, Modal };

struct ShownDialog {
    DialogKind kind;
    QString text;                   // message text, or the window's object name for Modal
    const QWidget* owner = nullptr; // the window a message box belonged to (compare only: it may be gone)
};

// The window a message box belongs to, so that it stays in front of that
// window and never hides behind the main window: the modal window in front
// (a box, or a window shown by showModal), else the active window, else the
// program's visible main window.
QWidget* messageBoxOwner();

// Message boxes and modal windows. In test mode nothing is shown: every dialog
// is recorded, confirmations take the next queued answer (Cancel when none),
// and modal windows run the queued hook instead of exec().
class Dialogs {
public:
    // Plain message: OK button, no icon, program title as caption.
    static void message(const QString& text);
    // Standard error box: error icon, OK, program title as caption.
    static void error(const QString& failureMessage);
    // Warning with Yes and Cancel; closing it answers Cancel. True for Yes.
    static bool confirm(const QString& text);
    // Show a window modally and wait until it closes.
    static void showModal(QDialog& window);

    // Test seams.
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(bool yes);
    // Called instead of exec() for a modal window in test mode (the window is
    // shown and its show handler ran; the hook may click, then the window is closed).
    static void setModalHook(std::function<void(QDialog&)> hook);
    // Called in test mode while a message box is open (once it is recorded,
    // before it returns): what the user might do meanwhile.
    static void setBoxHook(std::function<void(const ShownDialog&)> hook);
    static const std::vector<ShownDialog>& shown();
    static void clearShown();
};

// Runs an event handler; a failure that escapes it is shown in the standard
// error box and never crosses the event loop.
void guarded(const std::function<void()>& handler);

} // namespace velmora::ui
