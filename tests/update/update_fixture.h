/*
 * Gives each update test its own temporary folder as the exe folder and points the fake platform's
 * folder paths at it; paths are built by appending names straight onto exe. The dialog record is
 * cleared on both construction and destruction so one test's dialogs never reach the next.
 * configure writes the update server's address and key into config.ini, and serveSigned answers a
 * path together with its ".sig", signed by SigningKey over update::signedMessage with the role and
 * version chosen from the path. The destructor stops the server and drops the modal hook.
 */
#pragma once

// Shared set-up of the update tests: a temporary exe folder with config.ini,
// a platform of fakes over real files, a signing key and a scripted server.

#include "fake_platform.h"
#include "temp_folder.h"
#include "web_server.h"

#include "platform/ini.h"
#include "ui/dialogs.h"
#include "update/signed_download.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace velmora::testing {

inline const std::string kFolder = "/_Brivolt/DMB/VelmoraUltraLight/";
inline const std::string kProgram = "Velmora Player Ultra Light By TORMIVEN";
// The program's name as a URL path, its spaces written as %20.
inline const std::string kProgramOnServer = kFolder + "Velmora%20Player%20Ultra%20Light%20By%20TORMIVEN";

class SigningKey {
public:
    // A fresh key pair for each fixture, so signatures verify only with this test's public key.
    SigningKey() {
        // sodium_init must succeed before any other libsodium call; a negative result is failure,
        // while repeated calls are allowed.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium");
        crypto_sign_keypair(m_public, m_secret);
    }
    std::string publicBase64() const {
        // The macro's length includes the terminating NUL, so returning `out` stops at it.
        char out[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(out, sizeof out, m_public, sizeof m_public, sodium_base64_VARIANT_ORIGINAL);
        return out;
    }
    std::string sign(const std::string& message) const {
        unsigned char signature[crypto_sign_BYTES];
        // Detached: the result is the crypto_sign_BYTES signature alone, not the message with it.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), m_secret);
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    }

private:
    unsigned char m_public[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES];
};

class UpdateFixture : public ::testing::Test {
protected:
    UpdateFixture() {
        exe = tempDir.path();
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + kProgram;
        ui::Dialogs::clearShown();
    }
    ~UpdateFixture() override {
        server.stop();
        ui::Dialogs::clearShown();
        // Tests capture their window by reference in the hook, so leaving it set would let a later
        // test call into a destroyed window.
        ui::Dialogs::setModalHook(nullptr);
    }

    // Empty strings are how tests set up a program without an update server.
    void configure(const std::string& serverBase, const std::string& key) {
        writeProfileString(exe + "config.ini", "Settings", "Update Server", serverBase);
        writeProfileString(exe + "config.ini", "Settings", "Update Key", key);
    }
    void configure() { configure(server.base(), signer.publicBase64()); }

    // The signature the update server gives `body` served at `path`: made
    // for what the file at that path is for, and its version.
    std::string signatureFor(const std::string& path, const std::string& body) const {
        using update::UpdateRole;
        // The two installer file names are signed with fixed roles and versions; any other path is
        // signed as the program with serverVersion, so changing serverVersion changes that
        // signature.
        if (path.find("vlc-1.0.5-win32.exe") != std::string::npos)
            return signer.sign(update::signedMessage(UpdateRole::PlayerInstaller, "1.0.5", body));
        if (path.find("wget-1.11.4-1-setup.exe") != std::string::npos)
            return signer.sign(update::signedMessage(UpdateRole::RecorderInstaller, "1.11.4-1", body));
        return signer.sign(update::signedMessage(UpdateRole::Program, serverVersion, body));
    }

    // Serves `body` at `path` with its signature at `path` + ".sig".
    void serveSigned(const std::string& path, const std::string& body,
                     WebAnswer::Body framing = WebAnswer::Body::Length) {
        // framing picks how the body is sent; the signature is always sent with the default
        // framing.
        server.answer(path, WebAnswer{.body = body, .framing = framing});
        server.answer(path + ".sig", signatureFor(path, body));
    }

    static std::string read(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }
    static void write(const std::string& path, const std::string& bytes) {
        QFile file(QString::fromStdString(path));
        // ASSERT in a void function returns from write only, marking the test failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

    static std::vector<ui::ShownDialog> shownOf(ui::DialogKind kind) {
        std::vector<ui::ShownDialog> out;
        for (const auto& d : ui::Dialogs::shown())
            if (d.kind == kind)
                out.push_back(d);
        return out;
    }

    TempFolder tempDir;
    std::string exe;
    FakePlatform fake;
    SigningKey signer;
    // The update server's version text (version.vrs), which the program's
    // signature names.
    std::string serverVersion = "v3.1 Build 01022011";
    WebServer server;
};

} // namespace velmora::testing
