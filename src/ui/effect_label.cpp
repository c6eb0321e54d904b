/*
 * Builds a bold, shadowed plain-text label and keeps two views of its text in step, the raw 8-bit
 * bytes and the shown QString, both set by whichever setter ran last.
 */
#include "ui/effect_label.h"

#include "ui/dialogs.h"

#include <QGraphicsDropShadowEffect>

namespace velmora::ui {

EffectLabel::EffectLabel(QWidget* parent)
    : QLabel(parent) {
    QFont f = font();
    f.setBold(true);
    f.setPointSize(13);
    setFont(f);
    // Plain text, so peer bytes that look like markup are shown literally.
    setTextFormat(Qt::PlainText);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(1, 1);
    shadow->setColor(QColor(0, 0, 0, 160));
    setGraphicsEffect(shadow);
}

void EffectLabel::setBytes(const std::string& bytes) {
    m_bytes = bytes;
    setText(fromBytes(bytes));
}

void EffectLabel::setLabelText(const QString& text) {
    m_bytes = toBytes(text);
    setText(text);
}

} // namespace velmora::ui
