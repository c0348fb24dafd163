// Test main: every test program runs inside a QCoreApplication (the message layer needs one) and
// with private XDG folders, so that the profile store, the trash and run-time files of a test never
// touch the user's own.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/testenv.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    quarntest::TempDir home("quarn-test-home");
    quarntest::UsePrivateXdgFolders(home.Path());
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
