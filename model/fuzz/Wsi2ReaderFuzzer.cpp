// Feeds arbitrary bytes to the port description reader the way a WSI2 file
// reaches it: JSON first, then the dictionary reader, then the writer.
#include "model/NSWineskinPortData.h"
#include "platform/QRXAlert.h"
#include "platform/QRXJson.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reader may ask (engine name, unsafe files); answer like a user who cancels.
    QRXAlert::setResponder([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton, {}, true); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto port = NSWineskinPortData::initWithDictionary(QRXJson::objectWithJsonData(bytes).valueOr(QVariant()), QString(), false, false);
    if (!port)
        return 0;
    // Whatever was read must write, and what it writes must read again.
    const QByteArray written = port->wsi2();
    if (!NSWineskinPortData::initWithDictionary(QRXJson::objectWithJsonData(written).valueOr(QVariant()), QString(), false, false))
        std::abort();
    return 0;
}
