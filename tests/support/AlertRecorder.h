#pragma once

#include "platform/QRXAlert.h"

#include <QList>
#include <QStringList>

#include <functional>

// Every alert raised while it lives, answered by the test's own rule (the
// first button when there is none). Alerts reach it on the main thread.
class AlertRecorder
{
public:
    using Rule = std::function<QRXAlertAnswer(const QRXAlertRequest &)>;

    AlertRecorder()
    {
        QRXAlert::setResponder([this](const QRXAlertRequest &request) {
            requests.append(request);
            return rule ? rule(request) : QRXAlertAnswer{};
        });
    }
    ~AlertRecorder() { QRXAlert::setResponder({}); }
    AlertRecorder(const AlertRecorder &) = delete;
    AlertRecorder &operator=(const AlertRecorder &) = delete;

    void answerWith(Rule answer) { rule = std::move(answer); }
    QStringList messages() const
    {
        QStringList texts;
        for (const QRXAlertRequest &request : requests)
            texts << request.message;
        return texts;
    }
    void clear() { requests.clear(); }

    QList<QRXAlertRequest> requests;
    Rule rule;
};
