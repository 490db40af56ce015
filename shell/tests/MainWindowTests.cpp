#include "shell/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, IsTitledAfterTheProgram)
{
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate"));
    EXPECT_TRUE(window.isVisible());
}
