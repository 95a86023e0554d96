// Splits arbitrary bytes, in two deliveries, into server-sent events and reads
// each payload as a chat answer would (pieces, errors, finish reasons), then
// the whole as an error answer. Nothing may crash or grow past its bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ai/LlmProtocol.h"
#include "ai/LlmText.h"
#include "ai/SseStream.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = std::min<size_t>(data[0], bytes.size());
    SseState state;
    state.maxEventBytes = 4096;
    std::vector<SseEvent> events = ExtractSseEvents(bytes.substr(0, cut), state);
    for (auto& ev : ExtractSseEvents(bytes.substr(cut), state))
        events.push_back(std::move(ev));
    bool truncated = false;
    for (auto& ev : FinishSseEvents(state, &truncated))
        events.push_back(std::move(ev));
    for (const SseEvent& ev : events) {
        if (!IsValidUtf8(ev.data))
            continue;
        llm::ReadEventPayload(ev.data);
    }
    if (IsValidUtf8(bytes)) {
        llm::ReadErrorMessage(bytes);
        llm::ReadWholeAnswer(bytes);
    }
    return 0;
}

// An answer streamed by a chat server (the first byte cuts it in two
// deliveries), a server's error and the last event without its blank line.
std::vector<std::string> twFuzzSeeds()
{
    return {
        std::string(1, '\x30') +
            "data: {\"choices\":[{\"delta\":{\"content\":\"Once\"}}]}\n\n"
            "data: {\"choices\":[{\"delta\":{\"content\":\" upon\"},\"finish_reason\":null}]}\n\n"
            "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
        std::string(1, '\x10') + "{\"error\":{\"message\":\"The model is busy\",\"type\":\"server_error\"}}",
        std::string(1, '\x05') + ": keep-alive\n\nevent: message\ndata: {\"message\":{\"content\":\"Hi\"},\"done\":true}",
    };
}
