#include "platform/QRXURLFetch.h"

#include "platform/HttpTransfer.h"

#include <QStringDecoder>

QByteArray QRXURLFetch::dataWithContentsOfURL(const QUrl &url, double timeoutInterval,
                                              const DataHandler &completionHandler)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutInterval;
    const HttpReply reply = HttpTransfer::perform(request);
    if (completionHandler)
        completionHandler(reply.status, reply.data, reply.error);
    return reply.succeeded() ? reply.data : QByteArray();
}

QString QRXURLFetch::stringWithContentsOfURL(const QUrl &url, QStringConverter::Encoding encoding,
                                             double timeoutInterval, const StringHandler &completionHandler)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutInterval;
    const HttpReply reply = HttpTransfer::perform(request);
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(reply.data);
    if (completionHandler)
        completionHandler(reply.status, text, reply.error);
    return reply.succeeded() ? text : QString();
}
