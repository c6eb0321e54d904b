/*
 * Supplies the update server's files and the Ed25519 signatures over them. Each file comes either
 * from a folder, limited to the known names, or from built-in content generated at run time.
 * signedMessage binds an executable's role, version and SHA-512 digest into one message, and
 * SigningKey::sign signs that message. SigningKey::fromFile loads a seed or secret key from disk,
 * or creates a new key file when none can be opened.
 */
#include "update_files.h"

#include "net.h"

#include <sodium.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::sim {

namespace {

// Reproducible filler bytes, so that the built-in installers have some size.
std::string filler(std::string head, std::size_t size, std::uint32_t seed) {
    // Xorshift32 with shifts 13, 17 and 5 appends one byte per step after `head`, so the same seed
    // always gives the same bytes. A `head` already at or over `size` comes back unchanged.
    std::uint32_t x = seed;
    while (head.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        head.push_back(static_cast<char>(x & 0xff));
    }
    return head;
}

std::string builtinProgram() {
    std::string script = "#!/bin/sh\n"
                         "# Stand-in for a new Velmora Player build, served by the receiver simulator.\n"
                         "echo \"Velmora Player update stand-in\"\n"
                         "exit 0\n";
    // Some size, so that a download shows progress.
    while (script.size() < 64 * 1024)
        script += "# ................................................................................\n";
    return script;
}

std::string trimmed(std::string text) {
    // Whitespace is stripped from both ends, and text made only of whitespace becomes empty.
    while (!text.empty() && std::strchr(" \t\r\n", text.back()))
        text.pop_back();
    std::size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string{} : text.substr(start);
}

} // namespace

bool isExecutable(const std::string& name) {
    return name == kProgramName || name == std::string(kProgramName) + ".exe" || name == kPlayerInstaller ||
           name == kRecorderInstaller;
}

std::optional<std::string> builtinUpdateFile(const std::string& name) {
    if (name == "features.fts")
        // The feature text is 8-bit text in the Arabic code page (1256).
        return std::string("Velmora Player Ultra Light\r\n"
                           "- Channel list of the receiver\r\n"
                           "- Recording of every channel\r\n"
                           "- Parental lock\r\n"
                           "\xca\xcd\xcf\xed\xcb \xcc\xcf\xed\xcf"); // "new update" in Arabic letters
    if (name == kProgramName || name == std::string(kProgramName) + ".exe")
        return builtinProgram();
    if (name == kPlayerInstaller)
        return filler("MZ player installer stand-in\n", 96 * 1024, 0x1234567u);
    if (name == kRecorderInstaller)
        return filler("MZ recorder installer stand-in\n", 48 * 1024, 0x89abcdefu);
    return std::nullopt;
}

std::string signedMessage(const std::string& name, const std::string& serverVersion,
                          const std::string& bytes) {
    std::string role = "program";
    std::string version = serverVersion;
    if (name == kPlayerInstaller) {
        role = "player installer";
        version = "1.0.5";
    } else if (name == kRecorderInstaller) {
        role = "recorder installer";
        version = "1.11.4-1";
    }
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The digest is appended as 64 raw bytes, not as hex. A verifier must build the same byte
    // string.
    return "Velmora Player signed update 1\n" + role + "\n" + version + "\n" +
           std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::optional<std::string> folderUpdateFile(const std::string& folder, const std::string& name) {
    // Only version.vrs, features.fts and the four executable names are read. Any other name,
    // including one holding a path, returns nothing before the folder is touched.
    if (name != "version.vrs" && name != "features.fts" && !isExecutable(name))
        return std::nullopt;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The whole file is read in binary mode, so bytes are served exactly as stored.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SigningKey SigningKey::generate() {
    SigningKey key;
    crypto_sign_keypair(key.publicKey, key.secretKey);
    return key;
}

SigningKey SigningKey::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SigningKey key = generate();
        unsigned char seed[crypto_sign_SEEDBYTES];
        crypto_sign_ed25519_sk_to_seed(seed, key.secretKey);
        // Only the 32-byte seed is stored, in Base64 with a trailing newline. The full key pair is
        // rebuilt from it on the next load.
        std::string text = base64Encode({reinterpret_cast<char*>(seed), sizeof seed}) + "\n";
        sodium_memzero(seed, sizeof seed);
        // O_EXCL makes the open fail if the path appeared in the meantime, so an existing key file
        // is never overwritten. Mode 0600 limits access to the owner.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot create key file " + path + ": " + std::strerror(errno));
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write key file " + path);
        return key;
    }
    std::string raw(std::istreambuf_iterator<char>(in), {});
    std::string bytes = raw;
    // Content of exactly 32 or 64 bytes is taken as a raw key. Any other size must decode, after
    // trimming, as Base64 of a seed or a secret key.
    if (raw.size() != 32 && raw.size() != 64 && !base64Decode(trimmed(raw), bytes))
        throw std::runtime_error("key file " + path + " holds neither a key nor Base64 text");
    SigningKey key;
    if (bytes.size() == crypto_sign_SEEDBYTES) {
        crypto_sign_seed_keypair(key.publicKey, key.secretKey,
                                 reinterpret_cast<const unsigned char*>(bytes.data()));
    } else if (bytes.size() == crypto_sign_SECRETKEYBYTES) {
        // A 64-byte secret key already holds its public half, and libsodium reads the public key
        // out of it.
        std::memcpy(key.secretKey, bytes.data(), sizeof key.secretKey);
        crypto_sign_ed25519_sk_to_pk(key.publicKey, key.secretKey);
    } else {
        throw std::runtime_error("key file " + path + " holds " + std::to_string(bytes.size()) +
                                 " bytes; a 32-byte seed or a 64-byte secret key is needed");
    }
    // Both copies of the key material are wiped before returning; every accepted path reaches this
    // point.
    sodium_memzero(bytes.data(), bytes.size());
    sodium_memzero(raw.data(), raw.size());
    return key;
}

std::string SigningKey::publicKeyBase64() const {
    return base64Encode({reinterpret_cast<const char*>(publicKey), sizeof publicKey});
}

std::string SigningKey::sign(const std::string& message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // Passing nullptr for the length pointer is allowed because a detached Ed25519 signature is
    // always crypto_sign_BYTES (64) long.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey);
    return signature;
}

} // namespace velmora::sim
