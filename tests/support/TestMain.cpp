#include "tests/support/TestEnvironment.h"

#include "platform/ui/PlatformUi.h"
#ifdef MG_TEST_ALL_LAYERS
#include "shell/LayerServices.h"
#endif

#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs with a private home and a QApplication on the
// offscreen platform, so widgets and alerts work without a display.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef MG_TEST_ALL_LAYERS
    LayerServices::registerAll();
#else
    PlatformUi::registerServices();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
