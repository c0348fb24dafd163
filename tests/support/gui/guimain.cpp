// Test main for window tests: a QApplication on the offscreen platform (unless the caller chose
// another) and private XDG folders, as for every other test program.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/testenv.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    quarntest::TempDir home("quarn-guitest-home");
    quarntest::UsePrivateXdgFolders(home.Path());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
