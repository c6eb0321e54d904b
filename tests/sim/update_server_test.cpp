// The update server: files, detached signatures, faults.

#include "sim_fixture.h"
#include "temp_folder.h"
#include "update_files.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace simtest;
using velmora::testing::TempFolder;
using velmora::testing::writeBytes;

namespace {

// Checks the update server's texts, executables, detached signatures and injected faults. Requests
// go through fetch, which prefixes kFolder, and kProgram is the program's URL-encoded name. Each
// executable's .sig file must be an Ed25519 detached signature, made with the key the simulator
// reports, over signedMessage: a fixed heading line, a role, a version and the raw SHA-512 of the
// bytes. messageFor picks the role and version by file name, and for the program it uses the
// version text the server gives. Faults set through control last until they are cleared, a folder
// option serves files from disk, and SigningKey files are tested on their own.
const std::string kFolder = "/_Brivolt/DMB/VelmoraUltraLight/";
const std::string kProgram = "Velmora%20Player%20Ultra%20Light%20By%20TORMIVEN";
const std::string kExecutables[] = {kProgram, "vlc-1.0.5-win32.exe", "wget-1.11.4-1-setup.exe"};

// Decodes standard Base64 into a buffer of up to 64 bytes, then trims it to the decoded length.
std::string decodeKey(const std::string& base64) {
    std::string key(64, '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), base64.data(),
                                base64.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    key.resize(length);
    return key;
}

// The size checks run first, so the verify call never reads past a short signature or key; any
// wrong size counts as not verifying.
bool verifies(const std::string& signature, const std::string& message, const std::string& publicKey) {
    return signature.size() == crypto_sign_BYTES && publicKey.size() == crypto_sign_PUBLICKEYBYTES &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

// What a signature covers, as the simulator's README gives it.
std::string signedMessage(const std::string& role, const std::string& version, const std::string& bytes) {
    // The digest is appended as 64 raw bytes, not as hex.
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return "Velmora Player signed update 1\n" + role + "\n" + version + "\n" +
           std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The message the simulator's signature of the executable `name` must cover.
std::string messageFor(const std::string& name, const std::string& bytes,
                       const std::string& serverVersion = "v3.0 Build 21042010") {
    // Each installer is signed with its own role and a version taken from its file name; any other
    // name is signed as the program with the server's version text.
    if (name == "vlc-1.0.5-win32.exe")
        return signedMessage("player installer", "1.0.5", bytes);
    if (name == "wget-1.11.4-1-setup.exe")
        return signedMessage("recorder installer", "1.11.4-1", bytes);
    return signedMessage("program", serverVersion, bytes);
}

class UpdateServerTest : public SimTest {
protected:
    // Every request goes to the update port under kFolder.
    Answer fetch(const std::string& name) { return parse(roundTrip(sim->updatePort(), get(kFolder + name))); }
};

TEST_F(UpdateServerTest, VersionAndFeatureTexts) {
    Answer version = fetch("version.vrs");
    EXPECT_EQ(version.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(version.body, "v3.0 Build 21042010");
    // 19 is the length of the version text.
    EXPECT_EQ(version.header("Content-Length"), "19");

    Answer features = fetch("features.fts");
    EXPECT_EQ(features.statusLine, "HTTP/1.1 200 OK");
    EXPECT_NE(features.body.find("\r\n"), std::string::npos);
    // 8-bit text in the Arabic code page, not UTF-8.
    EXPECT_NE(features.body.find("\xca\xcd\xcf\xed\xcb"), std::string::npos);

    // The control query is URL-decoded, so %0D%0A puts a CRLF into the version text that is
    // served.
    control("update_version=v3.1%20Build%2001012011%0D%0A");
    EXPECT_EQ(fetch("version.vrs").body, "v3.1 Build 01012011\r\n");
}

TEST_F(UpdateServerTest, ExecutablesComeWithSignaturesOfThePrintedKey) {
    // Signatures are checked against the public key the simulator reports in Base64.
    std::string key = decodeKey(sim->updateKey());
    for (const std::string& name : kExecutables) {
        SCOPED_TRACE(name);
        Answer file = fetch(name);
        Answer signature = fetch(name + ".sig");
        ASSERT_EQ(file.statusLine, "HTTP/1.1 200 OK");
        ASSERT_EQ(signature.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(file.header("Content-Length"), std::to_string(file.body.size()));
        // Each executable must be over 16 KiB, and each signature must be 64 raw bytes.
        EXPECT_GT(file.body.size(), 16u * 1024);
        EXPECT_EQ(signature.body.size(), 64u);
        EXPECT_TRUE(verifies(signature.body, messageFor(name, file.body), key));
        // Appending one byte to the body changes the digest, so the signature must fail.
        EXPECT_FALSE(verifies(signature.body, messageFor(name, file.body + "x"), key));
        // Neither the bare bytes nor another role or version pass.
        EXPECT_FALSE(verifies(signature.body, file.body, key));
        // Every role and version pair other than the right one must fail, which shows the
        // signature binds both.
        for (const char* role : {"program", "player installer", "recorder installer"})
            for (const char* version : {"v3.0 Build 21042010", "1.0.5", "1.11.4-1"})
                if (signedMessage(role, version, file.body) != messageFor(name, file.body)) {
                    EXPECT_FALSE(verifies(signature.body, signedMessage(role, version, file.body), key))
                        << role << " " << version;
                }
    }
    // The program's signature names the version the server gives at that moment.
    control("update_version=v3.1%20Build%2001012011");
    // After the version change, the program's signature must cover the new version text.
    EXPECT_TRUE(verifies(fetch(kProgram + ".sig").body,
                         messageFor(kProgram, fetch(kProgram).body, "v3.1 Build 01012011"), key));
    // Names the server does not know, and signatures of texts.
    for (const std::string& name : {std::string("version.vrs.sig"), std::string("features.fts.sig"),
                                    std::string("../version.vrs"), std::string("other.exe"), std::string("")})
        EXPECT_EQ(fetch(name).statusLine, "HTTP/1.1 404 Not Found") << name;
    // Without the kFolder prefix, even a known name is not found.
    EXPECT_EQ(parse(roundTrip(sim->updatePort(), get("/version.vrs"))).statusLine, "HTTP/1.1 404 Not Found");
}

TEST_F(UpdateServerTest, FaultsBreakDownloadsAsAskedFor) {
    std::string key = decodeKey(sim->updateKey());
    // A copy of the whole file is taken before any fault is set, for comparison later.
    std::string whole = fetch("vlc-1.0.5-win32.exe").body;

    // A bare "missing" removes all executables but leaves the text files.
    control("update_fault=missing");
    for (const std::string& name : kExecutables)
        EXPECT_EQ(fetch(name).statusLine, "HTTP/1.1 404 Not Found") << name;
    EXPECT_EQ(fetch("version.vrs").statusLine, "HTTP/1.1 200 OK");

    // With a name after the colon, only that file goes missing, and the blanket fault set before
    // no longer applies.
    control("update_fault=missing:version.vrs");
    EXPECT_EQ(fetch("version.vrs").statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(fetch(kProgram).statusLine, "HTTP/1.1 200 OK");

    // badsig on one file spoils only that file's signature; the others still verify.
    control("update_fault=badsig:wget-1.11.4-1-setup.exe");
    EXPECT_FALSE(verifies(fetch("wget-1.11.4-1-setup.exe.sig").body,
                          messageFor("wget-1.11.4-1-setup.exe", fetch("wget-1.11.4-1-setup.exe").body), key));
    EXPECT_TRUE(
        verifies(fetch("vlc-1.0.5-win32.exe.sig").body, messageFor("vlc-1.0.5-win32.exe", whole), key));

    control("update_fault=truncate");
    Answer cut = fetch("vlc-1.0.5-win32.exe");
    // Truncation keeps the full Content-Length but sends only a prefix, so a client receives a
    // short body.
    EXPECT_EQ(cut.header("Content-Length"), std::to_string(whole.size()));
    EXPECT_EQ(cut.body, whole.substr(0, cut.body.size()));
    EXPECT_LT(cut.body.size(), whole.size());

    control("update_fault=stall");
    Socket stalled(sim->updatePort());
    stalled.send(get(kFolder + "vlc-1.0.5-win32.exe"));
    // closed starts as true so the test can prove readToEnd sets it false: after 1.5 s the
    // connection is still open, with only part of the body sent.
    bool closed = true;
    Answer half = parse(stalled.readToEnd(&closed, std::chrono::milliseconds(1500)));
    EXPECT_FALSE(closed);
    EXPECT_EQ(half.header("Content-Length"), std::to_string(whole.size()));
    EXPECT_LT(half.body.size(), whole.size());

    // An empty value clears the fault, and the full file comes back.
    control("update_fault=");
    EXPECT_EQ(fetch("vlc-1.0.5-win32.exe").body, whole);
}

class UpdateFolderTest : public UpdateServerTest {
protected:
    // SetUp is left empty so that no simulator starts before the test sets updateDir; the
    // inherited TearDown stops it only if one was started.
    void SetUp() override {}
    TempFolder dir;
};

TEST_F(UpdateFolderTest, FolderFilesAreServedAndSigned) {
    writeBytes(dir.file("version.vrs"), "v3.0 Build 21042010\n");
    // On disk the program name has spaces, while requests use the %20 form in kProgram.
    writeBytes(dir.file("Velmora Player Ultra Light By TORMIVEN"), "new program");
    writeBytes(dir.file("vlc-1.0.5-win32.exe"), "player installer");
    velmora::sim::Options options;
    options.updateDir = dir.path();
    startSim(options);
    std::string key = decodeKey(sim->updateKey());

    EXPECT_EQ(fetch("version.vrs").body, "v3.0 Build 21042010\n");
    EXPECT_EQ(fetch(kProgram).body, "new program");
    // The same bytes are also served under the name with .exe added.
    EXPECT_EQ(fetch(kProgram + ".exe").body, "new program");
    EXPECT_TRUE(verifies(fetch(kProgram + ".sig").body,
                         messageFor(kProgram, "new program", "v3.0 Build 21042010\n"), key));
    EXPECT_TRUE(verifies(fetch("vlc-1.0.5-win32.exe.sig").body,
                         messageFor("vlc-1.0.5-win32.exe", "player installer"), key));
    // What the folder lacks is missing, signature included.
    EXPECT_EQ(fetch("features.fts").statusLine, "HTTP/1.1 404 Not Found");
    // Files absent from the folder, and their signatures, are answered with 404 rather than with
    // built-in defaults.
    EXPECT_EQ(fetch("wget-1.11.4-1-setup.exe").statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(fetch("wget-1.11.4-1-setup.exe.sig").statusLine, "HTTP/1.1 404 Not Found");
    // Files are read at each request.
    writeBytes(dir.file("version.vrs"), "v3.2");
    // A rewrite of the file is served on the very next request.
    EXPECT_EQ(fetch("version.vrs").body, "v3.2");
    // A program kept under its Windows name is served under both names too.
    std::filesystem::remove(dir.file("Velmora Player Ultra Light By TORMIVEN"));
    writeBytes(dir.file("Velmora Player Ultra Light By TORMIVEN.exe"), "windows build");
    EXPECT_EQ(fetch(kProgram).body, "windows build");
    // The signature now uses "v3.2", the text from the rewritten version.vrs.
    EXPECT_TRUE(verifies(fetch(kProgram + ".sig").body, messageFor(kProgram, "windows build", "v3.2"), key));
}

TEST(SimSigningKey, KeyFileIsCreatedPrivateAndReused) {
    // libsodium is initialised here because no simulator runs in this test.
    ASSERT_GE(sodium_init(), 0);
    TempFolder dir;
    std::string path = dir.file("update.key");
    auto created = velmora::sim::SigningKey::fromFile(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The created key file may be read and written by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto again = velmora::sim::SigningKey::fromFile(path);
    // Reading the same file again must give the same key rather than a new one.
    EXPECT_EQ(again.publicKeyBase64(), created.publicKeyBase64());
    EXPECT_TRUE(verifies(again.sign("abc"), "abc", decodeKey(created.publicKeyBase64())));

    // A 64-byte secret key in Base64 gives the same public key as its seed.
    std::string secret(reinterpret_cast<const char*>(created.secretKey), 64);
    writeBytes(dir.file("secret.key"), base64(secret) + "\n");
    EXPECT_EQ(velmora::sim::SigningKey::fromFile(dir.file("secret.key")).publicKeyBase64(),
              created.publicKeyBase64());

    // Text that is not Base64 and Base64 of only 16 bytes must both be refused with
    // std::runtime_error.
    writeBytes(dir.file("bad.key"), "not a key at all");
    EXPECT_THROW(velmora::sim::SigningKey::fromFile(dir.file("bad.key")), std::runtime_error);
    writeBytes(dir.file("short.key"), base64("sixteen bytes!!!") + "\n");
    EXPECT_THROW(velmora::sim::SigningKey::fromFile(dir.file("short.key")), std::runtime_error);
}

} // namespace
