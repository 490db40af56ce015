#pragma once

#include <QColor>
#include <QWidget>

class QToolButton;

// The bar above a web view's page: back, forward and reload, and a thin
// line that separates it from the page.
class QRXWebViewNavigationBar : public QWidget
{
    Q_OBJECT

public:
    explicit QRXWebViewNavigationBar(QWidget *parent = nullptr);

    void setButtonsTextColor(const QColor &color);
    void setCanGoBack(bool canGoBack);
    void setCanGoForward(bool canGoForward);

    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *reloadButton() const { return m_reload; }

signals:
    void backClicked();
    void forwardClicked();
    void reloadClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QToolButton *m_reload = nullptr;
};
