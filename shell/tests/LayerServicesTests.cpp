#include "shell/LayerServices.h"

#include "library/NSLibraryGridView.h"
#include "platform/QRXAlert.h"
#include "shell/AlertLogResponder.h"
#include "shell/MGThemeResources.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a lower layer asks and the shell answers from the start, before any
// window of the program is made.
struct RegisteredAnswer
{
    const char *name;
    std::function<void()> forget;
    std::function<void()> check;
};

} // namespace

TEST(LayerServicesTest, TheLowerLayersAreAnsweredFromTheStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString alertLog = folder.filePath(QStringLiteral("alerts.jsonl"));

    const RegisteredAnswer answers[] = {
        {"the grid's theme", [] { NSLibraryGridView::setThemeResources({}, {}); },
         [] {
             const QVariantMap properties = MGThemeResources::themeProperties();
             ASSERT_FALSE(properties.isEmpty());
             EXPECT_EQ(NSLibraryGridView::themeProperties(), properties);
         }},
        {"the alert log a program run by a test asks for", [] {},
         [&alertLog] {
             AlertRecorder recorder;
             const ScopedVariable log(AlertLogResponder::logVariable, QFile::encodeName(alertLog));
             LayerServices::registerAll();
             QRXAlert::showAlertOfType(AlertTypeNotice, QStringLiteral("Logged"));
             EXPECT_TRUE(recorder.requests.isEmpty());
             QFile file(alertLog);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_TRUE(file.readAll().contains("\"message\":\"Logged\""));
         }},
    };
    for (const RegisteredAnswer &answer : answers) {
        SCOPED_TRACE(answer.name);
        answer.forget();
        LayerServices::registerAll();
        answer.check();
    }
}
