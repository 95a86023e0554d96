/*
 * Checks the incremental parser that turns a server-sent event stream into typed events, and the
 * scanner that finds where a JSON value ends. ExtractSseEvents takes bytes as they arrive and
 * keeps what is unfinished in an SseState, so one state has to go through the calls of a stream in
 * order; FinishSseEvents then settles what is left at the end. The table runs its streams whole
 * and cut up through feed, while the later tests look at the state between calls, at a cut-off
 * last event and at the size limit.
 */
#include <gtest/gtest.h>

#include "ai/SseStream.h"

namespace {

using Events = std::vector<std::pair<std::string, std::string>>; // type, data

// One state serves all deliveries, so a line cut between two of them is joined again. The
// truncated pointer is used only when finish is set.
Events feed(const std::vector<std::string>& deliveries, bool finish = true, bool* truncated = nullptr)
{
    SseState state;
    Events out;
    auto take = [&](const std::vector<SseEvent>& evs) {
        for (const auto& e : evs) out.emplace_back(e.type, e.data);
    };
    for (const auto& d : deliveries) take(ExtractSseEvents(d, state));
    if (finish) take(FinishSseEvents(state, truncated));
    return out;
}

struct StreamCase {
    const char* name;
    std::string stream;
    Events events;
};

// One space after the colon belongs to the field syntax and the rest is data: "data:  third" gives
// " third". Several data lines of one event are joined by "\n".
const StreamCase kStreams[] = {
    {"twoEvents", "data: {\"a\":1}\n\ndata: {\"b\":2}\n\n", {{"message", "{\"a\":1}"}, {"message", "{\"b\":2}"}}},
    {"crlf", "data: {\"a\":1}\r\n\r\ndata: x\r\n\r\n", {{"message", "{\"a\":1}"}, {"message", "x"}}},
    {"crOnly", "data: one\r\rdata: two\r\r", {{"message", "one"}, {"message", "two"}}},
    {"commentsAndUnknownFields",
     ": keep-alive\n\nid: 7\nretry: 100\nfoo: bar\ndata: x\n\n", {{"message", "x"}}},
    {"multiLineData", "data: first\ndata:second\ndata:  third\n\n", {{"message", "first\nsecond\n third"}}},
    {"namedEvent", "event: error\ndata: {\"error\":{\"message\":\"m\"}}\n\n",
     {{"error", "{\"error\":{\"message\":\"m\"}}"}}},
    {"eventTypeDoesNotLeak", "event: error\ndata: a\n\ndata: b\n\n", {{"error", "a"}, {"message", "b"}}},
    {"eventWithoutDataIsDropped", "event: ping\n\ndata: x\n\n", {{"message", "x"}}},
    {"doneIsOwnEvent", "data: {\"t\":\"[DONE] is a word\"}\n\ndata: [DONE]\n\n",
     {{"message", "{\"t\":\"[DONE] is a word\"}"}, {"message", "[DONE]"}}},
    {"dataMarkerInsideText", "data: {\"t\":\"say data: no\"}\n\n", {{"message", "{\"t\":\"say data: no\"}"}}},
    {"byteOrderMark", "\xEF\xBB\xBF" "data: x\n\n", {{"message", "x"}}},
    {"notAStream", "{\n  \"error\": {\"message\": \"bad\"}\n}\n", {}},
    {"lastEventWithoutBlankLine", "data: {\"a\":1}\n\ndata: {\"b\":2}", {{"message", "{\"a\":1}"}, {"message", "{\"b\":2}"}}},
    {"doneWithoutBlankLine", "data: [DONE]\n", {{"message", "[DONE]"}}},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SseStreams : public testing::TestWithParam<StreamCase> {};

// Whole, in every two-part split and byte by byte, the stream yields the same events.
TEST_P(SseStreams, SameEventsHoweverTheBytesAreSplit)
{
    const auto& c = GetParam();
    EXPECT_EQ(feed({c.stream}), c.events) << "whole";
    // The cut runs up to and including the size, so an empty first or last delivery is covered
    // too, as are cuts inside "\r\n" and inside the byte order mark.
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut)
        EXPECT_EQ(feed({c.stream.substr(0, cut), c.stream.substr(cut)}), c.events) << "split at " << cut;
    std::vector<std::string> bytes;
    for (char ch : c.stream) bytes.emplace_back(1, ch);
    EXPECT_EQ(feed(bytes), c.events) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Sse, SseStreams, testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SseStream, EventsComeOutAsSoonAsTheyEnd)
{
    SseState state;
    EXPECT_TRUE(ExtractSseEvents("data: {\"a\"", state).empty());
    EXPECT_TRUE(state.pending);
    auto evs = ExtractSseEvents(":1}\n\ndata: {\"b\":", state);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].data, "{\"a\":1}");
    // A "\r" ending one delivery and the "\n" opening the next are one line end.
    EXPECT_TRUE(ExtractSseEvents("2}\r", state).empty());
    // Counted as a line end of its own, this "\n" would make a blank line and release the event
    // one call too early.
    EXPECT_TRUE(ExtractSseEvents("\n", state).empty());
    EXPECT_EQ(ExtractSseEvents("\r\n", state).size(), 1u);
}

TEST(SseStream, TruncatedLastEventIsReportedNotDelivered)
{
    bool truncated = false;
    EXPECT_EQ(feed({"data: {\"a\":1}\n\ndata: {\"b\":"}, true, &truncated), (Events{{"message", "{\"a\":1}"}}));
    EXPECT_TRUE(truncated);
    // The flag is still true from the call above, so this also shows that a stream that ends well
    // resets it.
    EXPECT_EQ(feed({"data: {\"a\":1}\n\n"}, true, &truncated).size(), 1u);
    EXPECT_FALSE(truncated);
}

TEST(SseStream, OversizedEventStopsTheStream)
{
    std::string manyLines;
    // Each line stays below the limit of 100 set further down, but the joined data would reach 5 *
    // 30 + 4 = 154 bytes. The other stream is a single line that never ends.
    for (int i = 0; i < 5; ++i) manyLines += "data: " + std::string(30, 'x') + "\n";
    for (const std::string& stream : {"data: " + std::string(200, 'x'), manyLines}) {
        SseState state;
        state.maxEventBytes = 100;
        for (std::size_t i = 0; i < stream.size(); i += 16) ExtractSseEvents(stream.substr(i, 16), state);
        EXPECT_TRUE(state.overflow);
        EXPECT_LE(state.line.size() + state.data.size(), 100u);
        // Overflow is final for the state: neither the blank line nor the complete event after it
        // brings anything out.
        EXPECT_TRUE(ExtractSseEvents("\n\ndata: y\n\n", state).empty());
    }
}

TEST(FindJsonValueEnd, Table)
{
    // The length counts from the start of the text, leading blanks included: two blanks and seven
    // bytes of object give 9. Only objects and arrays can be complete, and brackets inside strings
    // do not count.
    struct Case {
        std::string text;
        bool complete;
        std::size_t length;
    } cases[] = {
        {"{\"a\":1}", true, 7},
        {"  {\"a\":1}\n\nrest", true, 9},
        {"[DONE]", true, 6},
        {"[1,[2]]x", true, 7},
        {"{\"a\":\"}\"}", true, 9},
        {"{\"a\":\"\\\"}\"}", true, 11},
        {"{\"a\":[1,2}", false, 0},
        {"{\"a\":1", false, 0},
        {"\"text\"", false, 0},
        {"42", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"{]", false, 0},
        {"{\"a\":\"{\"", false, 0},
    };
    for (const auto& c : cases) {
        auto r = FindJsonValueEnd(c.text);
        EXPECT_EQ(r.complete, c.complete) << c.text;
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

} // namespace
