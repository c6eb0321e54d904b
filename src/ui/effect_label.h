#pragma once

#include <QLabel>

#include <string>

namespace velmora::ui {

// A bold label with a soft shadow. It keeps the exact bytes of its text as they
// came from a peer, so that what is stored elsewhere is what was received.
class EffectLabel : public QLabel {
    Q_OBJECT
public:
    explicit EffectLabel(QWidget* parent = nullptr);
    // Set from 8-bit bytes (shown through the locale's codec).
    void setBytes(const std::string& bytes);
    // Set from text (stored as its locale bytes).
    void setLabelText(const QString& text);
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace velmora::ui
