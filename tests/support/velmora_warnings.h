#pragma once

// Collects the program's own warnings (logging category "velmora") while it
// lives; every other message goes on to the handler that was installed.

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace velmora::testing {

class VelmoraWarnings {
public:
    VelmoraWarnings()
        : m_previous(qInstallMessageHandler(&collect)) {
        s_current = this;
    }
    ~VelmoraWarnings() {
        s_current = nullptr;
        qInstallMessageHandler(m_previous);
    }
    VelmoraWarnings(const VelmoraWarnings&) = delete;
    VelmoraWarnings& operator=(const VelmoraWarnings&) = delete;

    std::vector<QString> messages;

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (s_current && type == QtWarningMsg && context.category &&
            std::strcmp(context.category, "velmora") == 0) {
            s_current->messages.push_back(text);
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    inline static VelmoraWarnings* s_current = nullptr;
    QtMessageHandler m_previous;
};

} // namespace velmora::testing
