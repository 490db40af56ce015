#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <optional>

class QLabel;

// A read-only view of a text file that reads the file again at a fixed
// interval while refreshing, keeping the reader at the end when it was there.
class QRXTextFileView : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The encodings a file can be read in; NoFixedEncoding takes UTF-8 where
    // the bytes are UTF-8 and Latin-1 where they aren't.
    enum Encoding { NoFixedEncoding = -1, ASCIIEncoding = 1, UTF8Encoding = 4 };

    explicit QRXTextFileView(QWidget *parent = nullptr);

    // Shows the file now and again every interval (none for 0 or less).
    void showTextFileAtPath(const QString &path, int encoding, double refreshingWithTimeInterval);
    void loadTextFileAtPath(const QString &path, int refreshIntervalMs);
    // Ends the refresh; the text shown stays.
    virtual void stopRefreshing();
    // Reads the file a last time, then ends the refresh: for a file whose
    // writer has ended, whose last lines may have come after the last read.
    void stopRefreshingAfterLastRead();
    bool isRefreshing() const { return m_timer.isActive(); }
    QString filePath() const { return m_path; }

    // The file's current text in the view's encoding; nothing when it can't be read.
    std::optional<QString> textFileContents() const;
    void deselectText();
    void scrollToBottom();

protected:
    // Takes the file's new text into the view; subclasses show it their way.
    virtual void reloadTextFileForTimer();
    void resizeEvent(QResizeEvent *event) override;
    // Shown while the view follows a file.
    void setSpinnerVisible(bool visible);

private:
    QString m_path;
    int m_encoding = UTF8Encoding;
    QTimer m_timer;
    QLabel *m_spinner = nullptr;
};
