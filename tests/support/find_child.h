#pragma once

// A window's control, found the way a test or a harness sees the window from
// outside: by its objectName.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace velmora::testing {

// The child of `window` of type T named `name`. Throws std::logic_error, which
// fails the test that asked, when the window has none.
template <class T> T* child(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named \"" + name +
                               "\" in " + window.metaObject()->className());
    return found;
}

} // namespace velmora::testing
