#pragma once

// The program's windows (main_window_fixture.h) against a running receiver
// simulator: no channel locked, the player library found, and the steps a
// user takes to reach the receiver.

#include "find_child.h"
#include "gui_wait.h"
#include "main_window_fixture.h"
#include "simulator.h"

#include "http/client.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>

namespace velmora::testing {

class MainWindowOnSimulatorTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        fake.playerLibrary.value = "3.0.24";
        m_sim = std::make_unique<sim::Simulator>(sim::Options{});
        m_sim->start();
        write(exe + "lst.lck", "");
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        m_sim->stop();
    }

    std::string receiver() const { return "127.0.0.1:" + std::to_string(m_sim->receiverPort()); }
    // Sets the simulator's state through its control page.
    void control(const std::string& query) {
        http::Client c;
        ASSERT_EQ(c.get("http://" + receiver() + "/_sim/" + m_sim->controlToken() + "/set?" + query), "ok\n");
    }

    // Shown and active, as the user has it; the settings are read on the way.
    void showWindow() {
        mainWindow->show();
        mainWindow->activateWindow();
        QApplication::setActiveWindow(mainWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
        ui::Dialogs::clearShown();
    }
    // Connect, then the channel page's own documents complete (each a
    // channel change, as always) until the page is quiet.
    void connectToSimulator() {
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(receiver()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        ui::guarded([this] { mainWindow->connectToReceiver(); });
        ASSERT_TRUE(waitFor([&] { return !fake.launcher.launches.empty(); }));
        settle(std::chrono::milliseconds(1500));
        ui::Dialogs::clearShown();
    }

    std::unique_ptr<sim::Simulator> m_sim;
};

} // namespace velmora::testing
