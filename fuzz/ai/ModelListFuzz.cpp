// Reads arbitrary bytes as a language-model server's answers to "Fetch Models"
// and "Test Connection": the model list, the version answer shown after the
// key is hidden, and an error answer made fit to show. Nothing may crash, and
// what is shown never carries the key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ai/LlmClient.h"
#include "ai/LlmProtocol.h"
#include "ai/LlmText.h"
#include "FuzzSeeds.h"

namespace {

constexpr const char* kKey = "sk-fuzz-secret-0123456789";

void requireNoKey(const std::string& shown)
{
    if (shown.find(kKey) != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string names = llm::ParseModelList(bytes);
    LlmClient client(kKey, "http://127.0.0.1:9/v1", "model");
    requireNoKey(client.HideKey(names));
    requireNoKey(client.HideKey(bytes));
    requireNoKey(client.CleanErrorForUser(bytes));
    if (IsValidUtf8(bytes))
        requireNoKey(client.CleanErrorForUser(llm::ReadErrorMessage(bytes)));
    return 0;
}

// A model list as OpenAI-style servers send it, the version answer of a local
// server, and an error answer quoting the key.
std::vector<std::string> twFuzzSeeds()
{
    return {
        "{\"object\":\"list\",\"data\":[{\"id\":\"llama-3-8b\",\"object\":\"model\"},"
        "{\"id\":\"mistral-7b\",\"object\":\"model\",\"owned_by\":\"me\"}]}",
        "{\"version\":\"0.1.32\"}",
        "{\"error\":{\"message\":\"Incorrect API key provided: sk-fuzz-secret-0123456789\","
        "\"type\":\"invalid_request_error\"}}",
    };
}
