// The simulator driven by our own HTTP client, the way the main window and the
// update windows talk to a receiver and to the update server.

#include "http/client.h"
#include "http/memory_destination.h"
#include "sim_fixture.h"
#include "update_files.h"

#include <sodium.h>

using namespace simtest;
using velmora::http::Client;
using velmora::http::Error;

namespace {

// Expected body of a 401 answer. Because the main-window client marks every challenge as handled,
// this page comes back from get as an ordinary answer instead of an Error.
const std::string kUnauthorizedBody =
    "<html><head><title>Error 401</title></head><body><h1>Error 401: Unauthorized</h1></body></html>\n";

class ClientTest : public SimTest {
protected:
    // Credentials travel in the URL's user part. With the default password the receiver answers
    // after its first challenge. Any other value keeps getting the challenge page.
    std::string receiverUrl(const std::string& password = "dreambox") const {
        return "http://root:" + password + "@127.0.0.1:" + std::to_string(sim->receiverPort());
    }
    std::string updateUrl(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(sim->updatePort()) + "/_Brivolt/DMB/VelmoraUltraLight/" +
               name;
    }
    // The main window's client: Basic credentials from the start, and a
    // challenge handler that accepts what the request carries.
    static void likeMainWindow(Client& client) {
        client.request.basicAuthentication = true;
        // Marking the challenge handled without changing the credentials makes the client hand
        // back the 401 page as the result rather than throw, which the tests below rely on.
        client.onAuthorization = [](Client&, bool& handled) { handled = true; };
    }
};

TEST_F(ClientTest, FirstReceiverRequestAfterTheUpdateCheckYieldsTheChallengePage) {
    Client client;
    likeMainWindow(client);
    // The update server is asked first, so the receiver has not yet seen this client when the next
    // request arrives.
    EXPECT_EQ(client.get(updateUrl("version.vrs")), "v3.0 Build 21042010");
    // Basic credentials are sent from the start, yet the first receiver request still gets the
    // challenge page. Only the repeat gets the real text.
    EXPECT_EQ(client.get(receiverUrl() + "/version"), kUnauthorizedBody);
    EXPECT_EQ(client.get(receiverUrl() + "/version"), "release 1.0.9, 15.01.2006");
    EXPECT_EQ(client.get(receiverUrl() + "/channels/getcurrent"), "Das Erste");

    // A wrong password: every answer is the challenge page, none fails.
    Client wrong;
    likeMainWindow(wrong);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wrong.get(receiverUrl("nope") + "/channels/getcurrent"), kUnauthorizedBody);
}

TEST_F(ClientTest, ZapThroughTheClientChangesTheCurrentChannel) {
    Client client;
    likeMainWindow(client);
    client.get(receiverUrl() + "/version");
    // Zapping answers with an empty body, not an error.
    EXPECT_EQ(client.get(receiverUrl() + "/cgi-bin/zapTo?path=1:0:1:2261:3f2:1:c00000:0:0:0:"), "");
    // The literal is split because a \x escape takes every following hex digit. Without the
    // breaks, the letters after an escape would be read as part of it.
    EXPECT_EQ(client.get(receiverUrl() + "/channels/getcurrent"), "T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
                                                                  "aise \xc3\x9c"
                                                                  "bersee");
    // The playlist points at the simulator's stream port, not at the receiver port.
    EXPECT_EQ(client.get(receiverUrl() + "/video.m3u"),
              "http://127.0.0.1:" + std::to_string(sim->streamPort()) + "/0,0066,00a4,005a");

    // With this switch the simulator appends a newline, and the client passes it through
    // unstripped.
    control("trailing_newline=1");
    EXPECT_EQ(client.get(receiverUrl() + "/channels/getcurrent").back(), '\n');
}

TEST_F(ClientTest, ErrorAnswersFailWithStatusAndPage) {
    Client client;
    likeMainWindow(client);
    // This first request takes the challenge, so the next one reaches the missing page itself.
    client.get(receiverUrl() + "/version");
    try {
        client.get(receiverUrl() + "/blank");
        FAIL() << "no failure";
    } catch (const Error& e) {
        // what() carries the status line, status() the number and body() the server's error page.
        EXPECT_EQ(std::string(e.what()), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(
            e.body(),
            "<html><head><title>Error 404</title></head><body><h1>Error 404: Not Found</h1></body></html>\n");
    }
}

TEST_F(ClientTest, UpdateDownloadsVerifyAndFaultsFail) {
    ASSERT_GE(sodium_init(), 0);
    // An all-zero buffer of public-key size. sodium_base642bin returns 0 only when the text
    // decodes and fits into these 32 bytes.
    std::string key(32, '\0');
    std::string printed = sim->updateKey();
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), printed.data(),
                                printed.size(), nullptr, nullptr, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);

    Client client;
    std::int64_t announced = -1, received = 0;
    // Both handlers keep only the latest value: the length announced at the start and the byte
    // count at the last report.
    client.onWorkBegin = [&](velmora::http::WorkMode, std::int64_t max) { announced = max; };
    client.onWork = [&](velmora::http::WorkMode, std::int64_t count) { received = count; };
    velmora::http::MemoryDestination program;
    client.get(updateUrl("Velmora%20Player%20Ultra%20Light%20By%20TORMIVEN"), program);
    EXPECT_EQ(announced, static_cast<std::int64_t>(program.bytes().size()));
    EXPECT_EQ(received, announced);
    std::string signature = client.get(updateUrl("Velmora%20Player%20Ultra%20Light%20By%20TORMIVEN.sig"));
    // A detached signature has a fixed size of 64 bytes.
    ASSERT_EQ(signature.size(), 64u);
    // The signature covers a message built from the plain name with spaces, the version string and
    // the file's bytes, not the file alone. Signing only the bytes would fail this check.
    const std::string message = velmora::sim::signedMessage("Velmora Player Ultra Light By TORMIVEN",
                                                            "v3.0 Build 21042010", program.bytes());
    EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                          reinterpret_cast<const unsigned char*>(message.data()),
                                          message.size(), reinterpret_cast<const unsigned char*>(key.data())),
              0);

    // With a truncated answer, get may or may not throw, so the Error is swallowed and only the
    // sizes are checked.
    control("update_fault=truncate");
    // The announced length is more than arrives, failed or not.
    velmora::http::MemoryDestination cut;
    try {
        client.get(updateUrl("wget-1.11.4-1-setup.exe"), cut);
    } catch (const Error&) {
    }
    // announced now holds the length from this download's start, which exceeds what was written,
    // while something still arrived.
    EXPECT_GT(announced, static_cast<std::int64_t>(cut.bytes().size()));
    EXPECT_GT(cut.bytes().size(), 0u);

    control("update_fault=missing");
    try {
        client.get(updateUrl("vlc-1.0.5-win32.exe"));
        FAIL() << "no failure";
    } catch (const Error& e) {
        // A missing update file surfaces as an Error with status 404, even without a destination
        // argument.
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(std::string(e.what()), "HTTP/1.1 404 Not Found");
    }
}

} // namespace
