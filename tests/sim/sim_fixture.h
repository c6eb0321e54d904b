#pragma once

#include "raw_http.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace simtest {

// A simulator running in this process on free loopback ports.
class SimTest : public ::testing::Test {
protected:
    void startSim(velmora::sim::Options options = {}) {
        sim = std::make_unique<velmora::sim::Simulator>(std::move(options));
        sim->start();
    }
    void SetUp() override { startSim(); }
    void TearDown() override {
        if (sim)
            sim->stop();
    }

    // Answer of the receiver to GET `target` with the right credentials.
    Answer receiver(const std::string& target, const std::string& credentials = "root:dreambox") {
        return parse(roundTrip(sim->receiverPort(), get(target, credentials)));
    }
    // Changes settings through the control path; expects it to succeed.
    void control(const std::string& query) {
        Answer a =
            parse(roundTrip(sim->receiverPort(), get("/_sim/" + sim->controlToken() + "/set?" + query)));
        ASSERT_EQ(a.statusLine, "HTTP/1.1 200 OK") << query << ": " << a.body;
    }

    std::unique_ptr<velmora::sim::Simulator> sim;
};

// A simulator whose guide runs at a set moment, in the receiver's time zone
// (Central European) for the test's run; the test's own zone comes back after.
class GuideTimeSimTest : public SimTest {
protected:
    void startAt(std::int64_t guideTime) {
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        velmora::sim::Options options;
        options.behaviour.guideTime = guideTime;
        startSim(options);
    }
    void TearDown() override {
        SimTest::TearDown();
        if (m_oldTz)
            ::setenv("TZ", m_oldTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_oldTz;
};

} // namespace simtest
