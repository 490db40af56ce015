// Off a Mac no window may name the Mac's own things. Each window the menus
// reach is opened offscreen and every text it shows is read against the
// words that only a Mac's user would understand. A window joins the walk by
// one row in kWindows.
#include "library/NSDescriptionView.h"
#include "model/ui/NSWineskinEngineBuilder.h"
#include "shell/NSFAQTextView.h"
#include "shell/NSHelpTab.h"

#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#ifndef Q_OS_MACOS
namespace {

const QStringList kMacOnlyWords = {
    QStringLiteral("Finder"), QStringLiteral("macOS"), QStringLiteral("Mac "), QStringLiteral("Kext"),
    QStringLiteral("Metal"), QStringLiteral("Retina"), QStringLiteral("XQuartz"), QStringLiteral("Dock"),
    QStringLiteral("Cider"), QStringLiteral("/Applications/"),
};

// Texts still showing a Mac word that no one has given this system's words
// yet: the window, and a piece of the text that holds the word.
struct KnownText
{
    const char *window;
    const char *piece;
};
// None of the windows walked so far; a window added to the walk lists its
// remaining ones here until they are mended.
const std::vector<KnownText> kKnownRemaining = {
};

bool isKnown(const char *window, const QString &text)
{
    for (const KnownText &known : kKnownRemaining) {
        if (qstrcmp(known.window, window) == 0 && text.contains(QLatin1String(known.piece)))
            return true;
    }
    return false;
}

// Every text a user can see in the window: labels, buttons, menu and
// toolbar items, fields, tooltips and the window's title.
QStringList visibleTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        if (widget != window && widget->isHidden())
            continue;
        texts << widget->toolTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            texts << field->text() << field->placeholderText();
        else if (auto *text = qobject_cast<QTextEdit *>(widget))
            texts << text->toPlainText();
        else if (auto *box = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        }
        for (QAction *action : widget->actions())
            texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

struct Window
{
    const char *name;
    std::function<std::shared_ptr<QWidget>()> open;
};

const Window kWindows[] = {
    {"empty library page",
     [] {
         auto page = std::make_shared<NSDescriptionView>();
         page->setNullAppData();
         return std::static_pointer_cast<QWidget>(page);
     }},
    {"FAQ", [] { return std::static_pointer_cast<QWidget>(std::make_shared<NSFAQTextView>()); }},
    {"help tab", [] { return std::static_pointer_cast<QWidget>(std::make_shared<NSHelpTab>()); }},
    {"engine builder",
     [] {
         // The window belongs to the builder, which the deleter keeps alive with it.
         auto builder = std::make_shared<NSWineskinEngineBuilder>();
         builder->launchBuildCustomEngineWindowAction();
         return std::shared_ptr<QWidget>(builder, builder->buildEngineWindow());
     }},
};

} // namespace

TEST(MacWordsWalk, NoWindowNamesTheMacsOwnThings)
{
    TestEnvironment environment;
    for (const Window &window : kWindows) {
        SCOPED_TRACE(window.name);
        const std::shared_ptr<QWidget> widget = window.open();
        ASSERT_TRUE(widget);
        widget->show();
        const QStringList texts = visibleTexts(widget.get());
        EXPECT_FALSE(texts.isEmpty());
        for (const QString &text : texts) {
            for (const QString &word : kMacOnlyWords) {
                if (text.contains(word) && !isKnown(window.name, text))
                    ADD_FAILURE() << "\"" << qPrintable(word) << "\" in: " << qPrintable(text);
            }
        }
    }
}
#endif
