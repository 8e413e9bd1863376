// The main of every test binary: GoogleTest with the harness's listener installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/TestListener.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!harness::InstallTestListener(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return RUN_ALL_TESTS();
}
