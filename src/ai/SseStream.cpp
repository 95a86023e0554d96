#include "ai/SseStream.h"

#include <algorithm>
#include <cstring>

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimSpace(std::string_view s)
{
    while (!s.empty() && isJsonSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isJsonSpace(s.back())) s.remove_suffix(1);
    return s;
}

void resetState(SseState& st, bool overflow)
{
    std::size_t limit = st.maxEventBytes;
    st = SseState();
    st.maxEventBytes = limit;
    st.overflow = overflow;
}

void dispatch(SseState& st, std::vector<SseEvent>& out)
{
    if (!st.data.empty()) {
        SseEvent ev;
        if (!st.type.empty()) ev.type = std::move(st.type);
        st.data.pop_back(); // the "\n" after the last data line
        ev.data = std::move(st.data);
        out.push_back(std::move(ev));
    }
    st.data.clear();
    st.type.clear();
    st.pending = false;
}

// One complete line (without its terminator).
void processLine(SseState& st, std::string_view line, std::vector<SseEvent>& out)
{
    if (line.empty()) {
        dispatch(st, out);
        return;
    }
    if (line.front() == ':') return; // comment (keep-alive)
    std::string_view field = line, value;
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
        field = line.substr(0, colon);
        value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }
    if (field == "data") {
        st.data.append(value);
        st.data += '\n';
        st.pending = true;
    } else if (field == "event") {
        st.type.assign(value);
        st.pending = true;
    }
    // "id", "retry" and unknown fields play no part here.
}

} // namespace

std::vector<SseEvent> ExtractSseEvents(std::string_view in, SseState& st)
{
    std::vector<SseEvent> out;
    if (st.overflow) return out;
    if (!st.started && !in.empty()) {
        // A byte-order mark may only open the stream; wait until it can be seen whole.
        static constexpr std::string_view bom = "\xEF\xBB\xBF";
        std::string head = st.line + std::string(in.substr(0, 3));
        if (head.size() < 3 && bom.starts_with(head)) {
            st.line = head;
            return out;
        }
        st.started = true;
        if (head.starts_with(bom)) {
            std::size_t fromIn = 3 - st.line.size();
            st.line.clear();
            in.remove_prefix(fromIn);
        }
    }
    if (st.crSeen && !in.empty()) {
        st.crSeen = false;
        if (in.front() == '\n') in.remove_prefix(1);
    }
    while (!in.empty()) {
        const char* p = in.data();
        const char* end = p + in.size();
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', in.size()));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', nl ? std::size_t(nl - p) : in.size()));
        const char* term = cr ? cr : nl;
        if (!term) {
            if (st.line.size() + in.size() + st.data.size() > st.maxEventBytes) {
                resetState(st, true);
                return out;
            }
            st.line.append(in);
            st.pending = true;
            break;
        }
        std::string_view piece(p, std::size_t(term - p));
        if (st.line.empty()) {
            processLine(st, piece, out);
        } else {
            st.line.append(piece);
            processLine(st, st.line, out);
            st.line.clear();
        }
        if (st.data.size() > st.maxEventBytes) {
            resetState(st, true);
            return out;
        }
        std::size_t used = std::size_t(term - p) + 1;
        if (*term == '\r') {
            if (term + 1 < end) {
                if (term[1] == '\n') ++used;
            } else {
                st.crSeen = true;
            }
        }
        in.remove_prefix(used);
    }
    return out;
}

std::vector<SseEvent> FinishSseEvents(SseState& st, bool* truncated)
{
    std::vector<SseEvent> out;
    if (truncated) *truncated = false;
    if (st.overflow) return out;
    if (!st.line.empty()) {
        std::string last = std::move(st.line);
        st.line.clear();
        processLine(st, last, out);
    }
    if (!st.data.empty()) {
        std::string_view data = trimSpace(std::string_view(st.data));
        auto end = FindJsonValueEnd(data);
        bool whole = data == "[DONE]" || (end.complete && end.length == data.size());
        if (whole) {
            dispatch(st, out);
        } else if (truncated) {
            *truncated = true;
        }
    }
    resetState(st, false);
    return out;
}

JsonValueEnd FindJsonValueEnd(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && isJsonSpace(text[first])) ++first;
    if (first == text.size() || (text[first] != '{' && text[first] != '[')) return {};
    bool escaped = false, inString = false;
    long brackets = 0, braces = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (escaped) { escaped = false; continue; }
        if (c == '\\') { escaped = true; continue; }
        if (c == '"') { inString = !inString; continue; }
        if (inString) continue;
        switch (c) {
        case '[': ++brackets; break;
        case '{': ++braces; break;
        case ']': --brackets; break;
        case '}': --braces; break;
        default: continue;
        }
        if (c == ']' || c == '}') {
            if (brackets < 0 || braces < 0) return {};
            if (brackets == 0 && braces == 0) return {true, i + 1};
        }
    }
    return {};
}
