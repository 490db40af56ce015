#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Shows a comparison while it runs away from the main thread (how far it
// got, a Cancel button) and then its report.
class NSWrapperDiffWindow : public QDialog
{
    Q_OBJECT

public:
    explicit NSWrapperDiffWindow(QWidget *parent = nullptr);
    ~NSWrapperDiffWindow() override;

    void compareWrappers(const QString &firstWrapper, const QString &secondWrapper, const QVariantMap &settings);
    // Asks the running comparison to stop; the window then says so.
    void cancelComparison();

    bool isComparing() const { return m_comparing; }
    QStringList reportLines() const { return m_reportLines; }
    QString reportText() const;
    QString statusText() const;

signals:
    // The report is shown, or the comparison was cancelled.
    void comparisonEnded(bool cancelled);

private:
    void showReport(const QStringList &lines);

    QLabel *m_subtitle;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPlainTextEdit *m_report;
    QPushButton *m_cancelButton;
    QPushButton *m_closeButton;
    std::shared_ptr<std::atomic_bool> m_cancel;
    bool m_comparing = false;
    QStringList m_reportLines;
};
