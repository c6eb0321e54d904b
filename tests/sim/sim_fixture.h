#pragma once

#include "raw_http.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace simtest
