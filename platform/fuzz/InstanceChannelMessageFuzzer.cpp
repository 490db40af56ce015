// libFuzzer target for the single-instance channel's message reader. Besides
// the sanitizers' findings (a count that outruns its bytes must not make the
// reader allocate for it) it stops on broken promises: a complete message
// that doesn't come back byte for byte when written again, a message still
// "incomplete" at the largest size, and a malformed one that more bytes
// would mend.

#include "platform/InstanceChannelMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Reading = InstanceChannelMessage::Reading;

[[noreturn]] void stop(const char *why)
{
    std::fprintf(stderr, "instance-channel-message-fuzzer: %s\n", why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const InstanceChannelMessage::Result result = InstanceChannelMessage::decode(input);
    switch (result.reading) {
    case Reading::Complete: {
        if (result.size < 4 || result.size > input.size() || result.size > InstanceChannelMessage::kMaximumSize)
            stop("a complete message of an impossible size");
        if (InstanceChannelMessage::encode(result.arguments) != input.left(result.size))
            stop("the arguments don't write back as the message they came from");
        const InstanceChannelMessage::Result again = InstanceChannelMessage::decode(input.left(result.size));
        if (again.reading != Reading::Complete || again.arguments != result.arguments || again.size != result.size)
            stop("the message alone reads otherwise than with what followed it");
        break;
    }
    case Reading::Incomplete:
        if (result.size != 0 || !result.arguments.isEmpty())
            stop("an incomplete message with arguments");
        if (input.size() >= InstanceChannelMessage::kMaximumSize)
            stop("still incomplete at the largest size a message may have");
        break;
    case Reading::Malformed:
        if (result.size != 0 || !result.arguments.isEmpty())
            stop("a malformed message with arguments");
        if (InstanceChannelMessage::decode(input + QByteArray(8, '\0')).reading != Reading::Malformed)
            stop("more bytes mended a malformed message");
        break;
    }
    return 0;
}
