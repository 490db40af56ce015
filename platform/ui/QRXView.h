#pragma once

#include <QImage>
#include <QWidget>

// A plain view that can carry a background image, drawn scaled to fill it.
class QRXView : public QWidget
{
    Q_OBJECT

public:
    explicit QRXView(QWidget *parent = nullptr);

    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_backgroundImage;
};
