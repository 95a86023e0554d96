// Splits arbitrary bytes, in two deliveries, into server-sent events and reads
// each payload as a chat answer would (pieces, errors, finish reasons), then
// the whole as an error answer. Nothing may crash or grow past its bound.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>
#include <string_view>

#include "ai/LlmProtocol.h"
#include "ai/LlmText.h"
#include "ai/SseStream.h"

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
