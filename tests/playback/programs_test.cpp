// The process reaper on a scripted process list, on every system.
#include "fake_platform.h"
#include "playback/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace velmora {
namespace {

using testing::FakeProcesses;

// ---- The reaper on a scripted process list ----

struct ReapCase {
    const char* name;
    std::vector<ProcessEntry> running;
    std::string target;
    std::vector<std::uint32_t> refuse;
    std::vector<std::uint32_t> terminated; // requests, in order
    bool result;
};

class Reaper : public ::testing::TestWithParam<ReapCase> {};

TEST_P(Reaper, TerminatesEveryMatchAndReturnsTheLastRequestsSuccess) {
    const ReapCase& c = GetParam();
    FakeProcesses processes;
    processes.running = c.running;
    processes.refuse = c.refuse;
    EXPECT_EQ(reapProcesses(processes, c.target), c.result);
    EXPECT_EQ(processes.terminated, c.terminated);
}

const std::string kOwnPath = "/opt/velmora/Velmora Player Ultra Light By TORMIVEN";
const std::string kLongName = std::string(300, 'v');

INSTANTIATE_TEST_SUITE_P(
    Cases, Reaper,
    ::testing::Values(
        ReapCase{"two players, both, in list order",
                 {{7, "vlc"}, {3, "bash"}, {5, "vlc"}, {9, "Tivra"}},
                 "vlc",
                 {},
                 {7, 5},
                 true},
        ReapCase{
            "recorder name in any case", {{4, "WgEt"}, {6, "wget"}, {8, "wget2"}}, "Wget", {}, {4, 6}, true},
        ReapCase{"no match", {{1, "init"}, {2, "vlc-cache-gen"}, {3, "vl"}}, "vlc", {}, {}, false},
        ReapCase{"empty list", {}, "vlc", {}, {}, false},
        ReapCase{
            "file-name part after / \\ or :",
            {{1, "/usr/bin/vlc"}, {2, "C:\\Program Files\\VideoLAN\\VLC\\vlc"}, {3, "D:vlc"}, {4, "vlc/x"}},
            "VLC",
            {},
            {1, 2, 3},
            true},
        ReapCase{"only a to z fold", {{1, "t\xC9ST"}, {2, "t\xE9st"}}, "T\xC9ST", {}, {1}, true},
        ReapCase{"last request failed", {{1, "vlc"}, {2, "vlc"}}, "vlc", {2}, {1, 2}, false},
        ReapCase{
            "earlier request failed, last succeeded", {{1, "vlc"}, {2, "vlc"}}, "vlc", {1}, {1, 2}, true},
        ReapCase{"own full path matches only a full-path image",
                 {{1, "Velmora Player Ultra Light By TORMIVEN"}, {2, kOwnPath}, {3, "/other" + kOwnPath}},
                 kOwnPath,
                 {},
                 {2},
                 true},
        ReapCase{"full-path target against bare names",
                 {{1, "Velmora Player Ultra Light By TORMIVEN"}},
                 kOwnPath,
                 {},
                 {},
                 false},
        ReapCase{"names longer than 260 characters",
                 {{1, kLongName}, {2, "/x/" + kLongName}, {3, "vlc"}},
                 kLongName,
                 {},
                 {1, 2},
                 true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

} // namespace
} // namespace velmora
