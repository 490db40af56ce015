#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class QLabel;

// A read-only view of a text file that reads the file again at a fixed
// interval while refreshing, keeping the reader at the end when it was there.
class QRXTextFileView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QRXTextFileView(QWidget *parent = nullptr);

    void loadTextFileAtPath(const QString &path, int refreshIntervalMs);
    void stopRefreshing();
    bool isRefreshing() const { return m_timer.isActive(); }
    QString filePath() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Shown while a load runs.
    void setSpinnerVisible(bool visible);

private:
    void reload();

    QString m_path;
    QTimer m_timer;
    QLabel *m_spinner = nullptr;
};
