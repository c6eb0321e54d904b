#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace velmora {
namespace ui {
class EffectLabel;
class ScrollText;
} // namespace ui

// The credits, one entry per line of the scrolling text.
QStringList aboutCredits();

// The About window: title, the program's version and the scrolling credits.
// It lives for the whole run; closing it only hides it, and the credits keep
// scrolling while it is hidden.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // `programVersion` is the main window's version holder, read at each showing.
    explicit AboutWindow(QLineEdit& programVersion, QWidget* parent = nullptr);

    void showVersionAndCredits();

    ui::EffectLabel* titleLabel = nullptr;
    QLabel* versionLabel = nullptr;
    ui::ScrollText* creditsText = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLineEdit& m_programVersion;
};

} // namespace velmora
