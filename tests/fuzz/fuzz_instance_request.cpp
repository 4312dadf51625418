#include "platform/ipc/InstanceChannel.h"

#include <cstdlib>
#include <string_view>

// Any bytes a peer sends give a well-formed request or none, and an accepted
// request encodes back to exactly the bytes that carried it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto request = nimbrel::InstanceChannel::DecodeRequest(bytes);
    if (!request)
        return 0;
    if (request->messageName.size() > nimbrel::InstanceChannel::MaxMessageNameLength)
        std::abort();
    if (nimbrel::InstanceChannel::EncodeRequest(*request) != bytes)
        std::abort();
    return 0;
}
