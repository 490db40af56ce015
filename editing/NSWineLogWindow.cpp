#include "editing/NSWineLogWindow.h"

#include "editing/NSWineLogView.h"
#include "platform/Localization.h"

#include <QPushButton>
#include <QVBoxLayout>

NSWineLogWindow::NSWineLogWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_logView(new NSWineLogView(this))
    , m_exportButton(new QPushButton(MGLocalized("Export..."), this))
{
    // A log left open keeps no program running after its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(MGLocalized("Wine log"));
    resize(720, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_logView);
    layout->addWidget(m_exportButton, 0, Qt::AlignRight);
    // The view tells the user itself when the file can't be written.
    connect(m_exportButton, &QPushButton::clicked, m_logView, [this] { m_logView->exportAsLogFile(); });
}
