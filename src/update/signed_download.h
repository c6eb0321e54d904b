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

// Downloads `url` into the file `path` through `client` (whose progress
// notifications go on reaching their handlers) and keeps it only when it is
// complete and its detached signature, fetched from `url` + ".sig", verifies
// with `publicKeyBase64`. Otherwise the file is removed and a Failure tells why.
void downloadSigned(http::Client& client, Files& files, const std::string& url, const std::string& path,
                    const std::string& publicKeyBase64);

} // namespace velmora::update
