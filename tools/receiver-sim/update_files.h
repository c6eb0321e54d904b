#pragma once

// The update server's files and their signatures.

#include <optional>
#include <string>

namespace velmora::sim {

inline constexpr const char* kUpdateFolder = "/_Brivolt/DMB/VelmoraUltraLight/";
inline constexpr const char* kProgramName = "Velmora Player Ultra Light By TORMIVEN";
inline constexpr const char* kPlayerInstaller = "vlc-1.0.5-win32.exe";
inline constexpr const char* kRecorderInstaller = "wget-1.11.4-1-setup.exe";

// True for the names of the three executables (the program with or without ".exe").
bool isExecutable(const std::string& name);

// Built-in content of a served file, or nothing for an unknown name.
// version.vrs is not built in: it comes from the settings.
std::optional<std::string> builtinUpdateFile(const std::string& name);

// A served file from `folder`, or nothing when it is not there. Only the names
// the server knows are ever read.
std::optional<std::string> folderUpdateFile(const std::string& folder, const std::string& name);

// What the signature of the executable `name` covers: "Velmora Player signed
// update 1" LF, its role ("program", "player installer" or "recorder
// installer") LF, its version LF, then the SHA-512 of its bytes (64 bytes).
// The program's version is `serverVersion` (version.vrs); the installers'
// are their own, "1.0.5" and "1.11.4-1".
std::string signedMessage(const std::string& name, const std::string& serverVersion,
                          const std::string& bytes);

// An Ed25519 key pair.
struct SigningKey {
    unsigned char publicKey[32];
    unsigned char secretKey[64];

    // A new random key.
    static SigningKey generate();
    // From a file holding the 32-byte seed or the 64-byte secret key, raw or in
    // Base64; a missing file is created (owner-only) with a new key. Throws
    // std::runtime_error.
    static SigningKey fromFile(const std::string& path);

    std::string publicKeyBase64() const;
    // The 64-byte detached signature of `message`.
    std::string sign(const std::string& message) const;
};

} // namespace velmora::sim
