#pragma once

#include <QStatusBar>

#include <vector>

class QLabel;

namespace velmora::ui {

// A status bar of fixed-width panels; texts longer than a panel are cut at its edge.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(const std::vector<int>& widths, QWidget* parent = nullptr);
    void setPanelText(int index, const QString& text);
    // Shows as much of `text` as fits the panel, ending in "…" when cut.
    void setElidedPanelText(int index, const QString& text);
    QString panelText(int index) const;
    // A plain-text tooltip (line breaks kept, nothing taken for markup); empty: none.
    void setPanelToolTip(int index, const QString& text);
    QString panelToolTip(int index) const;
    int panelWidth(int index) const;
    int panelCount() const { return static_cast<int>(m_panels.size()); }

private:
    std::vector<QLabel*> m_panels;
    std::vector<QString> m_toolTips;
};

} // namespace velmora::ui
