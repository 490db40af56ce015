#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QUrl>

#include <functional>

// Synchronous fetches with a time-out. The handler is called with the status,
// the data and the error before the call returns; success is a status of 200
// to 299 with data and no error. A failed fetch returns an empty value.
class QRXURLFetch
{
public:
    using DataHandler = std::function<void(int status, const QByteArray &data, const QString &error)>;
    using StringHandler = std::function<void(int status, const QString &text, const QString &error)>;

    static QByteArray dataWithContentsOfURL(const QUrl &url, double timeoutInterval,
                                            const DataHandler &completionHandler = {});
    static QString stringWithContentsOfURL(const QUrl &url, QStringConverter::Encoding encoding,
                                           double timeoutInterval, const StringHandler &completionHandler = {});
};
