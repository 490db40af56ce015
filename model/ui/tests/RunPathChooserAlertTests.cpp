// Among several shortcuts the installation made, the user picks the new run
// path in a radio list under the question.
#include "model/ui/NSPathsRadioMatrix.h"
#include "model/ui/RunPathChooserAlert.h"
#include "model/ModelServices.h"
#include "model/DesktopShortcutHarvest.h"

#include "platform/RegisteredHooks.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestStrings.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cmath>

TEST(RunPathChoice, SeveralCandidatesAreOfferedInARadioList)
{
    const RegisteredHooks::Scope hooks;
    const QStringList candidates{qs("\"C:\\b.exe\" "), qs("\"C:\\c.exe\" -x"), qs("\"C:\\a.exe\" ")};
    AlertRecorder alerts;
    QStringList titles;
    QStringList selectedAtStart;
    int clicked = -1;
    int answer = ModalResponseFirstButton;
    alerts.rule = [&](const QRXAlertRequest &request) {
        if (request.kind != QRXAlertRequest::Modal)
            return QRXAlertAnswer{ModalResponseFirstButton};
        auto *matrix = qobject_cast<NSPathsRadioMatrix *>(request.alert->accessoryView());
        EXPECT_TRUE(matrix);
        if (!matrix)
            return QRXAlertAnswer{ModalResponseSecondButton};
        titles.clear();
        for (QAbstractButton *button : matrix->checkBoxes())
            titles.append(button->text());
        selectedAtStart = matrix->selectedCheckBoxesItems();
        EXPECT_EQ(matrix->width(), int(std::ceil(matrix->checkBoxMinWidth())));
        EXPECT_EQ(matrix->height(), int(matrix->checkBoxHeight() * 3));
        if (clicked >= 0)
            matrix->checkBoxes().at(clicked)->click();
        return QRXAlertAnswer{answer};
    };

    ModelServices::setRunPathChooser(&RunPathChooserAlert::choose);
    EXPECT_EQ(DesktopShortcutHarvest::chooseNewMainExePathFromList(candidates), qs("\"C:\\a.exe\" "));
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[0].message,
              qs("The installed application produced some shortcuts which has the following paths:\n\n"
                 "\"C:\\b.exe\" \n\"C:\\c.exe\" -x\n\"C:\\a.exe\" \n\nDo you want to use any of them as your \"Run path\"?"));
    EXPECT_EQ(alerts.requests[1].message, qs("Run path"));
    EXPECT_EQ(alerts.requests[1].informativeText, qs("Select which of the paths should be your new \"Run path\"."));
    EXPECT_EQ(alerts.requests[1].buttons, (QStringList{qs("Apply"), qs("Cancel")}));
    EXPECT_EQ(titles, (QStringList{qs("\"C:\\a.exe\" "), qs("\"C:\\b.exe\" "), qs("\"C:\\c.exe\" -x")}));
    EXPECT_EQ(selectedAtStart, QStringList{qs("\"C:\\a.exe\" ")});

    clicked = 2;
    EXPECT_EQ(DesktopShortcutHarvest::chooseNewMainExePathFromList(candidates), qs("\"C:\\c.exe\" -x"));
    answer = ModalResponseSecondButton;
    EXPECT_TRUE(DesktopShortcutHarvest::chooseNewMainExePathFromList(candidates).isNull());

    // No to the first question: no list at all.
    alerts.requests.clear();
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; };
    EXPECT_TRUE(DesktopShortcutHarvest::chooseNewMainExePathFromList(candidates).isNull());
    EXPECT_EQ(alerts.requests.size(), 1);
}

TEST(RunPathChoice, TheRadioListFitsItsWidestPath)
{
    NSPathsRadioMatrix matrix;
    EXPECT_DOUBLE_EQ(matrix.checkBoxMinWidth(), 20.0);
    matrix.setPossiblePaths({qs("short"), qs("a much longer run path")});
    EXPECT_EQ(matrix.checkBoxesItems(), matrix.possiblePaths());
    EXPECT_DOUBLE_EQ(matrix.checkBoxMinWidth(), NSButtonsMatrix::widthFittingWidestTitle(matrix.possiblePaths()));
    EXPECT_GT(matrix.checkBoxMinWidth(), 20.0);
}
