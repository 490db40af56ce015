#include "platform/ui/QRXOptionAlertDialog.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 32;

// Options without an image keep an empty square of the same size, so that
// every name starts at the same place.
QIcon iconOfSide(const QImage &image)
{
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage scaled = image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((kIconSide - scaled.width()) / 2, (kIconSide - scaled.height()) / 2, scaled);
    }
    return QIcon(pixmap);
}

}

QRXOptionAlertDialog::QRXOptionAlertDialog(const QString &title, const QString &message, const QStringList &options,
                                           const QList<QImage> &icons, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(AppInfo::applicationName());
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    auto *titleLabel = new QLabel(title, this);
    // Texts may come from a catalogue entry: shown as they are, never as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleLabel->setFont(titleFont);
    layout->addWidget(titleLabel);

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumWidth(320);
    layout->addWidget(messageLabel);
    layout->addSpacing(8);

    for (qsizetype index = 0; index < options.size(); ++index) {
        auto *button = new QPushButton(iconOfSide(icons.value(index)), options.at(index), this);
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setMinimumHeight(kIconSide + 16);
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 12px; }"));
        connect(button, &QPushButton::clicked, this, [this, index] {
            m_chosenIndex = int(index);
            accept();
        });
        m_optionButtons.append(button);
        layout->addWidget(button);
    }

    layout->addSpacing(8);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    m_cancelButton = new QPushButton(MGLocalized("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttonRow->addWidget(m_cancelButton);
    layout->addLayout(buttonRow);
}
