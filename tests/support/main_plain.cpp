/*
 * Runs every test, each process writing its own report file.
 */
#include "report_file.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    velmora::testing::giveEachRunItsOwnReport(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
