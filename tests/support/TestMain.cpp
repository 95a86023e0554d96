#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    twtest::ensureApp();
    twtest::guardDialogs();
    return RUN_ALL_TESTS();
}
