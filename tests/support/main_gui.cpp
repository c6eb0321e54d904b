#include "report_file.h"
#include "ui/dialogs.h"

#include <QApplication>

#include <gtest/gtest.h>

// Window tests run on the offscreen platform with every dialog recorded, not shown.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::ui::Dialogs::setTestMode(true);
    velmora::testing::giveEachRunItsOwnReport(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
