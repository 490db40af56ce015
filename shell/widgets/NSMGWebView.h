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
    void loadHTMLString(const QString &html);
    // Lets every address load inside the view (trailers, instructions videos).
    void setAllowEverything(bool allowEverything) { m_allowEverything = allowEverything; }
    bool allowEverything() const { return m_allowEverything; }
    void setHideNavigationBar(bool hide) { m_hideNavigationBar = hide; }
    void showErrorMessage(const QString &message);
    void loadEmptyPage();

private:
    QString m_address;
    bool m_allowEverything = false;
    bool m_hideNavigationBar = false;
    QLabel *m_placeholder = nullptr;
};
