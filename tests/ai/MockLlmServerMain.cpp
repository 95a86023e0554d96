// The stand-in language-model server for trying the chats and the AI pane by
// hand: on 127.0.0.1 (a free port) it answers every chat with a short
// streamed reply, lists one model and answers a version probe. Prints its
// address, then serves until it is stopped (Ctrl+C or SIGTERM).
// Usage: mock_llm_server
#include <csignal>
#include <cstdio>

#include "MockLlmServer.h"

int main()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);   // before the server's thread starts

    twtest::MockLlmServer server;
    server.setReply("/v1/models", {200, "application/json", R"({"data":[{"id":"mock-writer"}]})"});
    server.setReply("/api/version", {200, "application/json", R"({"version":"0.0.0-mock"})"});
    server.setDefaultReply({.body = twtest::sseAnswer({"The harbour ", "was quiet ", "when Ada Vell ", "came ashore, ",
                                                       "her coat ", "still wet ", "from the crossing."}),
                            .pieceSize = 60,
                            .delayBetweenMs = 120});
    std::printf("%s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
