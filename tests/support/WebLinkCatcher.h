#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Every web address handed to the desktop's browser while it lives, in the
// order they came, fully encoded.
class WebLinkCatcher : public QObject
{
    Q_OBJECT

public:
    WebLinkCatcher();
    ~WebLinkCatcher() override;

    QStringList opened;

public slots:
    void open(const QUrl &url);
};
