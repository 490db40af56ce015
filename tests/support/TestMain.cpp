#include "tests/support/SharedStateReset.h"
#include "tests/support/StallDetector.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestEnvironment.h"

#include "platform/DispatchQueue.h"
#include "platform/ui/PlatformUi.h"
#ifdef MG_TEST_ALL_LAYERS
#include "library/NSAppData.h"
#include "model/WrapperUpdater.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "shell/DailyProcedures.h"
#include "shell/LayerServices.h"
#include "shell/MGThemeResources.h"
#include "shell/widgets/QRXWebView.h"
#endif

#include <QGuiApplication>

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
    WrapperUpdater::setFailingStepForTesting(0);
    DailyProcedures::setCurrentDateForTesting({});
    LayerServices::registerAll();
}
#endif

}

// Every test executable runs with a private home and a QApplication on the
// offscreen platform, so widgets and alerts work without a display, and with
// a watchdog on its main thread's event loop.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web views' engine draws with the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TestApplication app(argc, argv);
#ifdef MG_TEST_ALL_LAYERS
    LayerServices::registerAll();
    // The web engine needs a display: it runs in the tests on one of their
    // own (xcb under Xvfb, where as root its sandbox can't start), never on
    // the offscreen platform, whose views keep their pages unshown.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    else
        QRXWebView::setWebEnginesEnabled(false);
#else
    PlatformUi::registerServices();
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef MG_TEST_ALL_LAYERS
    testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset(&resetHigherLayers));
#else
    testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset);
#endif
    // Last, so that its end of a test comes first: the reset that follows
    // isn't the test's own time.
    testing::UnitTest::GetInstance()->listeners().Append(new StallDetector);
    const int result = RUN_ALL_TESTS();
    // What the tests left running ends before the application and the private
    // home it may use are gone.
    DispatchQueue::stopAllWorkAndWait(DispatchQueue::exitWaitBound());
    return result;
}
