#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The in-app web view (news page, forum, home blocks, trailers).
class NSMGWebView : public QWidget
{
    Q_OBJECT

public:
    explicit NSMGWebView(QWidget *parent = nullptr);

    // NO when the page can't be shown; the caller then offers something else.
    bool loadURLWithString(const QString &address);
    QString currentAddress() const { return m_address; }

private:
    QString m_address;
    QLabel *m_placeholder = nullptr;
};
