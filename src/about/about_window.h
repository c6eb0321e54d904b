#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;

namespace velmora {
namespace ui {
class EffectLabel;
class ScrollText;
} // namespace ui

// The credits, one entry per line of the scrolling text.
QStringList aboutCredits();

// The About window: title, the program's version and the scrolling credits.
// It lives for the whole run; closing it only hides it, and the credits keep
// scrolling while it is hidden. Only a click closes it, not the Escape key.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // `programVersion` gives the program's version, asked at each showing.
    explicit AboutWindow(std::function<QString()> programVersion, QWidget* parent = nullptr);

    void showVersionAndCredits();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ui::EffectLabel* titleLabel = nullptr;
    QLabel* versionLabel = nullptr;
    ui::ScrollText* creditsText = nullptr;

    std::function<QString()> m_programVersion;
};

} // namespace velmora
