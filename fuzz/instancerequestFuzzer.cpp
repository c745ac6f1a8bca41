// Messages a second launch or a droplet sends the running instance over its socket. Whatever is taken
// must hold to the limits, and must encode to the same message again, so that what the instance acts on
// is exactly what was sent.
#include "FuzzSupport.h"

#include "platform/InstanceRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reason;
    std::optional<platform::SInstanceRequest> request = platform::decodeInstanceRequest(data, size, &reason);
    if (!request) {
        fuzz::sCheck(!reason.empty(), "instancerequestFuzzer.cpp", "a refused message without a reason");
        return 0;
    }
    fuzz::sCheck(request->mURLs.size() <= platform::kMaxInstanceRequestURLs, "instancerequestFuzzer.cpp",
                 "more files than the limit");
    fuzz::sCheck(!request->mParameterData ||
                     (request->mParameterData->size() <= platform::kMaxInstanceParameterDataSize),
                 "instancerequestFuzzer.cpp", "parameter data beyond the limit");
    std::string again = platform::encodeInstanceRequest(*request);
    fuzz::sCheck(!again.empty(), "instancerequestFuzzer.cpp", "a taken message that can't be written again");
    std::optional<platform::SInstanceRequest> reread = platform::decodeInstanceRequest(
        reinterpret_cast<const uint8_t*>(again.data()), again.size(), nullptr);
    fuzz::sCheck(reread && (*reread == *request), "instancerequestFuzzer.cpp",
                 "a message read back from its encoding is another request");
    return 0;
}
