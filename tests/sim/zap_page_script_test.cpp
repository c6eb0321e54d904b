// The zap page's own scripts, run under node with a stand-in for the browser:
// what a pick in the channel list does, and that its zap reaches the receiver.

#include "sim_fixture.h"
#include "temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace simtest;

namespace {

// Copies the zap page and its three scripts out of the running simulator into a temporary folder,
// then runs a node harness over them. SetUp skips the test when node is missing, starts the
// simulator, and saves body.html and the js files. run passes the folder and the space-separated
// actions to the harness and returns its output lines, failing on a non-zero exit. The expected
// lines record titles, channel lists, frame loads, page moves and timer results, and the tests
// compare them in full. TearDown removes the folder before stopping the simulator.
class ZapPageScript : public SimTest {
protected:
    void SetUp() override {
        if (std::system("node --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "node is not installed";
        SimTest::SetUp();
        m_folder = std::make_unique<velmora::testing::TempFolder>();
        m_dir = m_folder->path();
        std::filesystem::create_directories(m_dir + "js");
        save("body.html", receiver("/body?mode=zap&zapmode=0&zapsubmode=4").body);
        for (const char* file : {"js/utils.js", "js/bouquets.js", "js/zap.js"})
            save(file, receiver(std::string("/") + file, "").body);
    }
    void TearDown() override {
        m_folder.reset();
        SimTest::TearDown();
    }
    void save(const std::string& name, const std::string& bytes) {
        velmora::testing::writeBytes(m_dir + name, bytes);
    }
    // What the page did, line by line.
    std::vector<std::string> run(const std::string& actions) {
        std::string command = std::string("node ") + ZAP_PAGE_HARNESS + " " + m_dir + " " + actions + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << output;
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<velmora::testing::TempFolder> m_folder;
    std::string m_dir; // with a trailing '/'
};

TEST_F(ZapPageScript, PickingAChannelPausesThePlayerThenZapsAndLaterFailsOnTheMissingFrame) {
    std::vector<std::string> lines = run("pick:4 timers");
    ASSERT_EQ(lines,
              (std::vector<std::string>{
                  "title Enigma Web Control - TV",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:1:1c30:7e5:1:c00000:0:0:0:&curBouquet=0&curChannel=4",
                  "timer 1000 refreshData() TypeError",
              }));
    // The address the page went to switches the receiver.
    std::string target = lines[2].substr(std::string("location ").size());
    EXPECT_EQ(parse(roundTrip(sim->receiverPort(), get(target, "root:dreambox"))).statusLine,
              "HTTP/1.1 204 No Content");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "News Channel");
}

TEST_F(ZapPageScript, BouquetsAndArrowsMoveThroughTheLists) {
    std::vector<std::string> lines = run("bouquet:1 next next bouquet:3 next prev bouquet:0 prev");
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "title Enigma Web Control - TV",
                  "channels News|News Channel|Das Erste",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:1:1c2f:7e5:1:c00000:0:0:0:&curBouquet=1&curChannel=0",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:1:1c30:7e5:1:c00000:0:0:0:&curBouquet=1&curChannel=1",
                  "channels Radio Velmora FM",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:2:6dd1:44d:1:c00000:0:0:0:&curBouquet=3&curChannel=0",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:2:6dd1:44d:1:c00000:0:0:0:&curBouquet=3&curChannel=0",
                  "channels Das Erste|ZDF|T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
                  "aise \xc3\x9c"
                  "bersee|News|News Channel|"
                  "World Documentaries and Natural History Channel International HD Extra|Sport 1",
                  "frame http://127.0.0.1:8080/?control=pause",
                  "location /cgi-bin/zapTo?path=1:0:1:3a9c:3fb:1:c00000:0:0:0:&curBouquet=0&curChannel=6",
              }));
}

} // namespace
