#include "update/chime.h"

#include <QByteArray>
#include <QFile>

// The resource lives in a static library; registering it by hand keeps the
// linker from dropping it.
static void registerChime() {
    Q_INIT_RESOURCE(chime);
}

namespace velmora::update {

std::string_view chimeWave() {
    static const QByteArray wave = [] {
        registerChime();
        QFile file(QStringLiteral(":/sound/chime"));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }();
    return {wave.constData(), static_cast<std::size_t>(wave.size())};
}

} // namespace velmora::update
