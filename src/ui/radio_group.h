#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace velmora::ui {

// A captioned group of radio buttons with an item index, -1 when no item is
// selected. Item texts are kept in their stored form: a doubled "&&" shows as
// one "&", a lone "&" marks the keyboard accelerator.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    ~RadioGroup() override;

    int count() const { return static_cast<int>(m_buttons.size()); }
    // The selected item, -1 for none.
    int itemIndex() const;
    // Selects an item; below -1 means none, beyond the last item the last one.
    void setItemIndex(int index);
    // The item's text in its stored form.
    QString itemText(int index) const;
    QRadioButton* button(int index) const;
    void setItemEnabled(int index, bool enabled);
    bool isItemEnabled(int index) const;

Q_SIGNALS:
    // The keyboard focus entered the group from outside it.
    void entered();
    // The user or the program changed the selected item.
    void itemIndexChanged(int index);

private:
    void focusMoved(QWidget* from, QWidget* to);
    bool holds(const QWidget* widget) const;

    QButtonGroup* m_group = nullptr;
    std::vector<QRadioButton*> m_buttons;
};

} // namespace velmora::ui
