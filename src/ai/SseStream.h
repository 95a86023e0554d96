#pragma once
// Incremental reader of a server-sent-events stream. Bytes may arrive split
// anywhere (inside a line, inside a "\r\n", inside a character); events come out
// whole, in order, once each.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct SseEvent {
    std::string type = "message"; // the "event:" field, "message" when absent
    std::string data;              // the "data:" lines joined by "\n"
};

// What a stream keeps between two deliveries: the unfinished line and the
// fields of the event being read. One state per transfer.
struct SseState {
    std::string line;           // pending text: the unfinished line
    std::string data;           // data lines of the current event, each ended by "\n"
    std::string type;           // "event:" field of the current event
    bool pending = false;       // true when an event has started but not ended
    bool crSeen = false;        // the last delivery ended in "\r"; a leading "\n" belongs to it
    bool started = false;       // the first byte has been seen (a byte-order mark is dropped)
    bool overflow = false;      // an event grew beyond maxEventBytes; the stream is unusable
    std::size_t maxEventBytes = 16u << 20;
};

// Reads one delivery and returns the events it completes. An event ends at a
// blank line; events without any "data:" line are not returned.
std::vector<SseEvent> ExtractSseEvents(std::string_view delivered, SseState& state);

// At the end of the stream: an event left without its closing blank line is
// returned when its data is complete ("[DONE]" or a whole JSON value). When the
// data is cut short, truncated is set and nothing is returned.
std::vector<SseEvent> FinishSseEvents(SseState& state, bool* truncated = nullptr);

struct JsonValueEnd {
    bool complete = false;
    std::size_t length = 0; // bytes from the start of the text to the end of the value
};

// Finds where the JSON object or array at the start of text (after white space)
// ends, by counting braces and brackets outside strings.
JsonValueEnd FindJsonValueEnd(std::string_view text);
