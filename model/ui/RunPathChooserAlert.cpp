#include "model/ui/RunPathChooserAlert.h"

#include "model/ui/NSPathsRadioMatrix.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"

#include <QAbstractButton>

#include <cmath>
#include <memory>

QString RunPathChooserAlert::choose(const QStringList &paths)
{
    // The list goes with the alert; its choice is kept as the user makes it.
    auto selection = std::make_shared<QStringList>();
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        auto *matrix = new NSPathsRadioMatrix;
        matrix->setPossiblePaths(paths);
        matrix->setFixedSize(int(std::ceil(matrix->checkBoxMinWidth())),
                             int(std::ceil(matrix->checkBoxHeight() * paths.size())));
        matrix->reloadButtonsMatrix();
        *selection = matrix->selectedCheckBoxesItems();
        for (QAbstractButton *button : matrix->checkBoxes())
            QObject::connect(button, &QAbstractButton::toggled, matrix,
                             [matrix, selection] { *selection = matrix->selectedCheckBoxesItems(); });
        alert.setMessageText(MGLocalized("Run path"));
        alert.setInformativeText(MGLocalized("Select which of the paths should be your new \"Run path\"."));
        alert.addButtonWithTitle(MGLocalized("Apply"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        alert.setAccessoryView(matrix);
    });
    if (answer != ModalResponseFirstButton || selection->isEmpty())
        return {};
    return selection->first();
}
