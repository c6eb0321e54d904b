/*
 * Finds whether the player program is on the search path and labels the player library's version;
 * a failed lookup, held as an exception_ptr, becomes display text by rethrowing it and matching
 * its type.
 */
#include "update/player_detection.h"

#include "platform/failure.h"

namespace velmora::update {

bool playerInstalled(Platform& platform) {
    return !platform.launcher.findProgram("vlc").empty();
}

std::string playerLibraryLabel(Platform& platform) {
    return "Lib version: " + platform.playerLibrary.version();
}

PlayerDetection detectPlayer(Platform& platform) {
    PlayerDetection found;
    found.libraryLabel = playerLibraryLabel(platform);
    found.playerMissing = !playerInstalled(platform);
    return found;
}

QString libraryFailureText(const std::exception_ptr& failure) {
    try {
        // Rethrowing recovers the stored exception's type for the catches below.
        std::rethrow_exception(failure);
    } catch (const IoFailure& e) {
        return QStringLiteral("IO error : ") + QString::fromLocal8Bit(e.what());
    } catch (const DivByZeroFailure& e) {
        return QStringLiteral("Div by zero error : ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace velmora::update
