#include "report_file.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    velmora::testing::giveEachRunItsOwnReport(argv[0]);
    return RUN_ALL_TESTS();
}
