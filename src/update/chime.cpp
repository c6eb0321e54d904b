#include "update/chime.h"

#include <QByteArray>
#include <QFile>

// The resource lives in a static library; registering it by hand keeps the
// linker from dropping it.
static void registerSound3() {
    Q_INIT_RESOURCE(sound3);
}

namespace velmora::update {

std::string_view sound3Wave() {
    static const QByteArray wave = [] {
        registerSound3();
        QFile file(QStringLiteral(":/sound/Sound3"));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }();
    return {wave.constData(), static_cast<std::size_t>(wave.size())};
}

} // namespace velmora::update
