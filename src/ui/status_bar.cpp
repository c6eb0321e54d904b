/*
 * Builds a status bar of sunken, fixed-width plain-text labels, one per given width, addressed by
 * index. Text setters write the label directly; the tooltip setter keeps the plain text in
 * m_toolTips for reading back and gives the label an HTML form of it. Each index goes through
 * vector::at, so a bad index throws std::out_of_range.
 */
#include "ui/status_bar.h"

#include <QLabel>
#include <QStringList>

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
    // One stored tooltip per panel, starting empty, so panelToolTip can be read before any is set.
    m_toolTips.resize(m_panels.size());
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
    m_panels.at(static_cast<std::size_t>(index))->setText(text);
}

void PanelStatusBar::setElidedPanelText(int index, const QString& text) {
    QLabel* panel = m_panels.at(static_cast<std::size_t>(index));
    // The room is the contents width less both margins and one space's advance; elidedText cuts
    // the text to that and ends it with the ellipsis.
    const int room = panel->contentsRect().width() - 2 * panel->margin() -
                     panel->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

void PanelStatusBar::setPanelToolTip(int index, const QString& text) {
    m_toolTips.at(static_cast<std::size_t>(index)) = text;
    // Rich text made from the escaped plain text, so that a title such as
    // "<b>" is shown as it is. Short lines stay whole and long ones wrap, at
    // blanks only: never right after a dash, as in "20:15–21:45".
    constexpr qsizetype kWholeLine = 120;
    const QString noBreak = QStringLiteral("&#8288;");
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString html = line.toHtmlEscaped();
        // The no-break mark after each en dash and hyphen forbids a wrap right after them; it is
        // added after escaping, so it is not escaped itself.
        html.replace(QChar(0x2013), QChar(0x2013) + noBreak)
            .replace(QLatin1Char('-'), QLatin1Char('-') + noBreak);
        // Lines of up to 120 characters are kept whole inside nobr; e.g. a 121-character line may
        // wrap at its blanks.
        lines << (line.size() <= kWholeLine ? QStringLiteral("<nobr>") + html + QStringLiteral("</nobr>")
                                            : html);
    }
    m_panels.at(static_cast<std::size_t>(index))
        ->setToolTip(text.isEmpty() ? QString()
                                    : QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) +
                                          QStringLiteral("</qt>"));
}

QString PanelStatusBar::panelToolTip(int index) const {
    return m_toolTips.at(static_cast<std::size_t>(index));
}

QString PanelStatusBar::panelText(int index) const {
    return m_panels.at(static_cast<std::size_t>(index))->text();
}

int PanelStatusBar::panelWidth(int index) const {
    return m_panels.at(static_cast<std::size_t>(index))->width();
}

} // namespace velmora::ui
