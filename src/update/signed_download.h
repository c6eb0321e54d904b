#pragma once

#include "http/client.h"
#include "platform/files.h"

#include <string>

namespace velmora::update {

// Decodes a Base64 Ed25519 public key; throws Failure with a message for the
// user when it is missing or not a valid key.
std::string decodePublicKey(const std::string& base64);

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` by `publicKey` (32 bytes).
bool signatureVerifies(const std::string& message, const std::string& signature,
                       const std::string& publicKey);

// What a downloaded executable is for. Its signature names it, so that a
// file signed for one purpose never passes for another.
enum class UpdateRole { Program, PlayerInstaller, RecorderInstaller };

// The message an update file's detached signature covers (the update server
// signs the same, see tools/receiver-sim/README.md):
//   "Velmora Player signed update 1" LF, the role ("program", "player
//   installer" or "recorder installer") LF, the version LF, then the 64-byte
//   SHA-512 of the file's bytes.
// The version is the update server's version text (version.vrs) for the
// program, the installer's own version ("1.0.5", "1.11.4-1") for an installer.
std::string signedMessage(UpdateRole role, const std::string& version, const std::string& bytes);

// Downloads `url` into the file `path` through `client` (whose progress
// notifications go on reaching their handlers) and returns the bytes it holds
// when it is complete and its detached signature, fetched from `url` + ".sig",
// verifies with `publicKeyBase64` for `role` and `version`. Otherwise the file
// is removed and a Failure tells why. The bytes returned are the ones checked:
// install those, never the file read again.
std::string downloadSigned(http::Client& client, Files& files, const std::string& url,
                           const std::string& path, const std::string& publicKeyBase64, UpdateRole role,
                           const std::string& version);

} // namespace velmora::update
