#include "ui/status_bar.h"

#include <QLabel>

namespace velmora::ui {

PanelStatusBar::PanelStatusBar(const std::vector<int>& widths, QWidget* parent)
    : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int w : widths) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(w);
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel);
        m_panels.push_back(panel);
    }
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
    m_panels.at(static_cast<std::size_t>(index))->setText(text);
}

QString PanelStatusBar::panelText(int index) const {
    return m_panels.at(static_cast<std::size_t>(index))->text();
}

int PanelStatusBar::panelWidth(int index) const {
    return m_panels.at(static_cast<std::size_t>(index))->width();
}

} // namespace velmora::ui
