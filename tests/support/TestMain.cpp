#include "tests/support/SharedStateReset.h"
#include "tests/support/TestEnvironment.h"

#include "platform/ui/PlatformUi.h"
#ifdef MG_TEST_ALL_LAYERS
#include "library/NSAppData.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "shell/LayerServices.h"
#include "shell/MGThemeResources.h"
#endif

#include <QApplication>

#include <gtest/gtest.h>

namespace {

#ifdef MG_TEST_ALL_LAYERS
void resetHigherLayers()
{
    NSMarrowgateClient::resetCachesForTesting();
    NSAppData::clearServerAppsBuffer();
    NSWebUtilities::setHostResolver({});
    NSGoogleAnalytics::setInternalVideoCardProvider({});
    MGThemeResources::setBundleThemesFolderForTesting({});
    LayerServices::registerAll();
}
#endif

}

// Every test executable runs with a private home and a QApplication on the
// offscreen platform, so widgets and alerts work without a display.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web views' engine draws with the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
#ifdef MG_TEST_ALL_LAYERS
    LayerServices::registerAll();
#else
    PlatformUi::registerServices();
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef MG_TEST_ALL_LAYERS
    testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset(&resetHigherLayers));
#else
    testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset);
#endif
    return RUN_ALL_TESTS();
}
