#pragma once

#include "platform/QRXAlert.h"

#include <QList>
#include <QStringList>

#include <functional>

// Every alert raised while it lives, answered by the test's own rule (the
// first button when there is none). Alerts reach it on the main thread; the
// responder there was before comes back when it goes.
class AlertRecorder
{
public:
    using Rule = std::function<QRXAlertAnswer(const QRXAlertRequest &)>;

    AlertRecorder()
        : m_responder([this](const QRXAlertRequest &request) {
              requests.append(request);
              return rule ? rule(request) : QRXAlertAnswer{};
          })
    {
    }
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

private:
    // Last, so that it goes first: no alert reaches a recorder half gone.
    QRXAlert::ScopedResponder m_responder;
};
