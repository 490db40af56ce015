#include "tests/support/SharedStateReset.h"
#include "tests/support/StallDetector.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestWiring.h"

#include "platform/DispatchQueue.h"
#include "platform/ui/PlatformUi.h"

// Each test executable links its own layer and those below, and no more: it
// puts back the state of just those layers. MG_TEST_HAS_<LAYER> says which.
#ifdef MG_TEST_HAS_SERVER
#include "server/NSMarrowgateClient.h"
#include "tests/support/NewCatalogueClient.h"
#endif
#ifdef MG_TEST_HAS_WIDGETS
#include "widgets/QRXWebView.h"
#endif
#if defined(MG_TEST_HAS_MODEL) && defined(MG_TEST_HAS_SERVER) && !defined(MG_TEST_HAS_SHELL)
#include "tests/support/CatalogueWiring.h"
#endif
#ifdef MG_TEST_HAS_SHELL
#include "shell/LayerServices.h"
#endif

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// The services as the program wires them: the whole program wires every
// layer; a layer's own tests get the platform's windows and, where both are
// linked, the model's questions answered by the catalogue client; they
// register the fakes of what they ask of higher layers themselves.
// Each test gets a catalogue client of its own: what the one before loaded
// goes with that test's client.
void wireServices()
{
#ifdef MG_TEST_HAS_SHELL
    LayerServices::registerAll(std::make_shared<NSMarrowgateClient>());
#else
    PlatformUi::registerServices();
#if defined(MG_TEST_HAS_MODEL) && defined(MG_TEST_HAS_SERVER)
    wireModelToCatalogueClient(std::make_shared<NSMarrowgateClient>());
#endif
#endif
}

}

#ifdef MG_TEST_HAS_SERVER
std::shared_ptr<NSMarrowgateClient> useNewCatalogueClient()
{
    const auto client = std::make_shared<NSMarrowgateClient>();
#ifdef MG_TEST_HAS_SHELL
    LayerServices::registerCatalogueClient(client);
#elif defined(MG_TEST_HAS_MODEL)
    wireModelToCatalogueClient(client);
#endif
    TestWiring::takeCurrentHooksAsTheTestsWiring();
    return client;
}
#endif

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
    wireServices();
#ifdef MG_TEST_HAS_WIDGETS
    // The web engine needs a display: it runs in the tests on one of their
    // own (xcb under Xvfb, where as root its sandbox can't start), never on
    // the offscreen platform, whose views keep their pages unshown.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    else
        QRXWebView::setWebEnginesEnabled(false);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset);
    testing::UnitTest::GetInstance()->listeners().Append(new TestWiring(&wireServices));
    // Last, so that its end of a test comes first: the reset that follows
    // isn't the test's own time.
    testing::UnitTest::GetInstance()->listeners().Append(new StallDetector);
    const int result = RUN_ALL_TESTS();
    // What the tests left running ends before the application and the private
    // home it may use are gone.
    DispatchQueue::endWorkAtExit();
    return result;
}
