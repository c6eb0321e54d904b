/*
 * Downloads an update file and accepts it only when it arrived whole and its detached libsodium
 * signature, fetched from the same address plus ".sig", verifies over a message that binds the
 * file's role, its version and the SHA-512 digest of its bytes. The public key is decoded first,
 * so a missing or malformed key fails before any network use. Every failure after the download
 * starts removes the file and throws; on success the checked bytes, read back from disk, are
 * returned and the file stays at its path.
 */
#include "update/signed_download.h"
#include "http/file_destination.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace velmora::update {

namespace {

void initSodium() {
    // sodium_init returns 1 when it has already run, so calling it from each entry point is
    // harmless; only a negative result fails.
    if (sodium_init() < 0)
        throw Failure("The signature check is not available on this system.");
}

// Fetches a small file without reporting its progress to the window.
std::string fetchQuietly(http::Client& client, const std::string& url) {
    // The three progress callbacks are taken out and put back by the guard on any exit, a throw
    // from get included, so the signature fetch reports no progress.
    auto begin = std::exchange(client.onWorkBegin, nullptr);
    auto work = std::exchange(client.onWork, nullptr);
    auto end = std::exchange(client.onWorkEnd, nullptr);
    const auto restore = qScopeGuard([&] {
        client.onWorkBegin = std::move(begin);
        client.onWork = std::move(work);
        client.onWorkEnd = std::move(end);
    });
    return client.get(url, http::kSignatureBodyLimit);
}

} // namespace

std::string decodePublicKey(const std::string& base64) {
    if (base64.empty())
        throw Failure(
            "No update key is set (\"Update Key\" in config.ini), so the download cannot be checked. "
            "Nothing was installed");
    initSodium();
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t length = 0;
    // Spaces, tabs and line breaks in the key text are skipped; the decoded length must equal the
    // public key size exactly, so a truncated key is refused.
    if (sodium_base642bin(key, sizeof key, base64.data(), base64.size(), " \t\r\n", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof key)
        throw Failure("The update key (\"Update Key\" in config.ini) is not a valid public key. "
                      "Nothing was installed");
    return std::string(reinterpret_cast<const char*>(key), length);
}

bool signatureVerifies(const std::string& message, const std::string& signature,
                       const std::string& publicKey) {
    initSodium();
    // The sizes are checked first because the verify call reads signature and key buffers of fixed
    // length.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::string signedMessage(UpdateRole role, const std::string& version, const std::string& bytes) {
    initSodium();
    const char* roleName = role == UpdateRole::Program           ? "program"
                           : role == UpdateRole::PlayerInstaller ? "player installer"
                                                                 : "recorder installer";
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Example: the program at version "2.1" signs the header line, "program" and "2.1", each ended
    // by a line break, then the 64 digest bytes, so a signature made for one role or version does
    // not verify another.
    return std::string("Velmora Player signed update 1\n") + roleName + "\n" + version + "\n" +
           std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string downloadSigned(http::Client& client, Files& files, const std::string& url,
                           const std::string& path, const std::string& publicKeyBase64, UpdateRole role,
                           const std::string& version) {
    const std::string publicKey = decodePublicKey(publicKeyBase64);

    std::string signature;
    try {
        signature = fetchQuietly(client, url + ".sig");
    } catch (const std::exception& e) {
        throw Failure("The signature of the download could not be fetched: " + std::string(e.what()));
    }

    // Every announced size added up: one for a body with a length, one per chunk.
    std::int64_t announced = 0;
    {
        // The wrapper still calls the window's own callback, and the guard puts that callback back
        // on any exit.
        auto saved = client.onWorkBegin;
        const auto restore = qScopeGuard([&] { client.onWorkBegin = saved; });
        client.onWorkBegin = [&announced, &saved](http::WorkMode mode, std::int64_t max) {
            if (mode == http::WorkMode::Read && max > 0)
                announced += max;
            if (saved)
                saved(mode, max);
        };
        try {
            // The destination ends with this block, before the file is read back below.
            http::FileDestination destination(path);
            client.get(url, destination, http::kDownloadBodyLimit);
        } catch (...) {
            files.removeFile(path);
            throw;
        }
    }

    std::string bytes;
    try {
        bytes = files.readFile(path);
    } catch (...) {
        files.removeFile(path);
        throw;
    }
    // Example: chunks announcing 400 and 600 bytes give 1000, so a file of 700 bytes is removed
    // and refused. A body of unknown size adds nothing, which leaves only the signature to catch a
    // short one.
    if (static_cast<std::int64_t>(bytes.size()) < announced) {
        files.removeFile(path);
        throw Failure("The download ended early (" + std::to_string(bytes.size()) + " of " +
                      std::to_string(announced) + " bytes). Nothing was installed");
    }
    if (!signatureVerifies(signedMessage(role, version, bytes), signature, publicKey)) {
        files.removeFile(path);
        throw Failure("The downloaded file does not carry a valid signature. Nothing was installed");
    }
    return bytes;
}

} // namespace velmora::update
