/*
 * Builds a group box with one radio button per item, each button's id being its position, all in
 * one exclusive QButtonGroup. The selection is read from the group's checked id and written by
 * checking a button, whose toggle then emits itemIndexChanged; only clearing to none emits
 * directly. Entry from outside is found by watching the application's focus changes and testing
 * the old and new focus widgets against this box.
 */
#include "ui/radio_group.h"

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::ui {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent)
    , m_group(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_group->addButton(button, i);
        m_buttons.push_back(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // idToggled also fires for the button being unchecked; passing on only the checked one gives
    // one signal per change.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            Q_EMIT itemIndexChanged(id);
    });
    connect(qApp, &QApplication::focusChanged, this, &RadioGroup::focusMoved);
}

// The buttons give up the focus while the window is torn down, after this
// part of the group is gone: stop listening first.
RadioGroup::~RadioGroup() {
    disconnect(qApp, &QApplication::focusChanged, this, &RadioGroup::focusMoved);
}

int RadioGroup::itemIndex() const {
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (m_buttons.empty())
        return;
    // Out-of-range values are pulled in; e.g. with three items -5 becomes -1 and 7 becomes 2.
    if (index < -1)
        index = -1;
    if (index >= count())
        index = count() - 1;
    if (index == itemIndex())
        return;
    if (index == -1) {
        // An exclusive group never lets its last checked button go by itself.
        m_group->setExclusive(false);
        for (QRadioButton* button : m_buttons)
            button->setChecked(false);
        m_group->setExclusive(true);
        Q_EMIT itemIndexChanged(-1);
        return;
    }
    m_buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

QString RadioGroup::itemText(int index) const {
    const QRadioButton* b = button(index);
    return b ? b->text() : QString();
}

QRadioButton* RadioGroup::button(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void RadioGroup::setItemEnabled(int index, bool enabled) {
    if (QRadioButton* b = button(index))
        b->setEnabled(enabled);
}

bool RadioGroup::isItemEnabled(int index) const {
    const QRadioButton* b = button(index);
    return b && b->isEnabled();
}

bool RadioGroup::holds(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

// A focus move between buttons of the same group gives no signal; a move from outside, or from no
// widget at all, does.
void RadioGroup::focusMoved(QWidget* from, QWidget* to) {
    if (holds(to) && !holds(from))
        Q_EMIT entered();
}

} // namespace velmora::ui
