#include "editor/MarkTrail.h"

#include <algorithm>
#include <map>

#include "platform/Archive.h"

namespace {

constexpr int32_t kTrailVersion = 1;
// Texts are at most this long (the editor's positions are 32-bit).
constexpr int64_t kMaxLength = int64_t(1) << 30;

struct Run {
    int32_t start, end;
};

// Runs of one kind in text order, with the ones that touch or overlap joined.
void joinRuns(std::vector<Run>& runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    std::vector<Run> joined;
    for (const Run& r : runs) {
        if (r.end <= r.start)
            continue;
        if (!joined.empty() && r.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, r.end);
        else
            joined.push_back(r);
    }
    runs.swap(joined);
}

} // namespace

void MarkTrail::Start(int length, int lines)
{
    m_on = true;
    m_startLength = length;
    m_startLines = lines;
    m_length = length;
    m_text.clear();
    m_lines.clear();
}

void MarkTrail::Stop()
{
    m_on = false;
    m_text = {};
    m_lines = {};
}

std::string MarkTrail::Save() const
{
    tw::ArchiveWriter out;
    out.writeI32(kTrailVersion);
    out.writeI32(m_startLength);
    out.writeI32(m_startLines);
    out.writeI32(int32_t(m_text.size()));
    for (const TextStep& step : m_text) {
        out.writeI32(step.position);
        out.writeI32(step.length);
    }
    out.writeI32(int32_t(m_lines.size()));
    for (const LineStep& step : m_lines) {
        out.writeU8(step.kind);
        out.writeI32(step.line);
    }
    return out.take();
}

bool MarkTrail::Load(std::string_view bytes)
{
    MarkTrail read;
    try {
        tw::ArchiveReader in(bytes);
        if (in.readI32() != kTrailVersion)
            return false;
        read.m_startLength = in.readI32();
        read.m_startLines = in.readI32();
        if (read.m_startLength < 0 || read.m_startLength > kMaxLength || read.m_startLines < 1 ||
            read.m_startLines > int64_t(read.m_startLength) + 1)
            return false;
        // A count of entries the bytes hold, of at least minBytes each.
        const auto count = [&in](uint64_t minBytes) {
            const int32_t n = in.readI32();
            if (n < 0)
                throw tw::ArchiveError("negative count");
            in.checkCount(uint64_t(n), minBytes);
            return n;
        };
        // Every change must fit the text as the ones before left it.
        int64_t length = read.m_startLength;
        const int32_t changes = count(8);
        read.m_text.reserve(size_t(changes));
        for (int32_t i = 0; i < changes; ++i) {
            const int32_t position = in.readI32();
            const int32_t n = in.readI32();
            if (position < 0 || n == 0 || n < -kMaxLength)
                return false;
            if (n > 0 ? position > length || length + n > kMaxLength : position - int64_t(n) > length)
                return false;
            length += n;
            read.m_text.push_back({position, n});
        }
        const int32_t steps = count(5);
        read.m_lines.reserve(size_t(steps));
        for (int32_t i = 0; i < steps; ++i) {
            const uint8_t kind = in.readU8();
            const int32_t line = in.readI32();
            if (kind > LineStep::RemoveAll || line < 0 || line > kMaxLength)
                return false;
            read.m_lines.push_back({LineStep::Kind(kind), line});
        }
        if (!in.atEnd())
            return false;
        read.m_length = int(length);
    } catch (const tw::ArchiveError&) {
        return false;
    }
    read.m_on = true;
    *this = std::move(read);
    return true;
}

void MarkTrail::InsertLine(int line, bool atLineStart)
{
    // A line broken at its start keeps its marks on the text, which moves
    // down: the new line comes in before it.
    m_lines.push_back({LineStep::Insert, line > 0 && atLineStart ? line - 1 : line});
}

void MarkTrail::RemoveLine(int line)
{
    m_lines.push_back({LineStep::Remove, line});
}

void MarkTrail::Inserting(int position, std::string_view bytes, const Around& around)
{
    if (!m_on || bytes.empty())
        return;
    const int32_t length = int32_t(bytes.size());
    // Typing in a row is one step: text inserted at the end of the text just
    // inserted moves every mark as one insertion of both would.
    if (!m_text.empty() && m_text.back().length > 0 && m_text.back().position + m_text.back().length == position)
        m_text.back().length += length;
    else
        m_text.push_back({int32_t(position), length});
    m_length += length;

    // The lines the component makes, in the order it makes them.
    int line = around.line + 1;
    char previous = around.before;
    if (previous == '\r' && around.after == '\n') {
        // A "\r\n" split in two: the "\n" starts a line of its own.
        InsertLine(line, false);
        ++line;
    }
    char c = ' ';
    for (const char b : bytes) {
        c = b;
        if (c == '\r' || (c == '\n' && previous != '\r')) {
            InsertLine(line, around.atLineStart);
            ++line;
        }
        previous = c;
    }
    // A "\r" put before a "\n" of the text: the two end one line.
    if (around.after == '\n' && c == '\r')
        RemoveLine(line - 1);
}

void MarkTrail::Removing(int position, std::string_view bytes, const Around& around)
{
    if (!m_on || bytes.empty())
        return;
    const int32_t length = int32_t(bytes.size());
    m_text.push_back({int32_t(position), -length});
    const bool whole = position == 0 && length == m_length;
    m_length -= length;
    if (whole) {
        m_lines.push_back({LineStep::RemoveAll, 0});
        return;
    }

    int line = around.line + 1;
    bool skipLineFeed = false;
    if (around.before == '\r' && bytes.front() == '\n') {
        // The "\n" of a "\r\n" goes: the "\r" still ends its line.
        ++line;
        skipLineFeed = true;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const char next = i + 1 < bytes.size() ? bytes[i + 1] : around.after;
        if (c == '\r') {
            if (next != '\n')
                RemoveLine(line);
        } else if (c == '\n') {
            if (skipLineFeed)
                skipLineFeed = false;
            else
                RemoveLine(line);
        }
    }
    // A "\r" before the removed bytes and a "\n" after them end one line now.
    if (around.before == '\r' && around.after == '\n')
        RemoveLine(line - 1);
}

void MarkTrail::MoveMarkers(std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                            std::vector<int32_t>& kinds) const
{
    std::map<int32_t, std::vector<Run>> byKind;
    const size_t count = std::min({starts.size(), ends.size(), kinds.size()});
    for (size_t i = 0; i < count; ++i) {
        if (starts[i] < 0 || starts[i] >= m_startLength)
            continue;
        byKind[kinds[i]].push_back({starts[i], std::min(ends[i], int32_t(m_startLength))});
    }
    starts.clear();
    ends.clear();
    kinds.clear();
    for (auto& [kind, runs] : byKind) {
        joinRuns(runs);
        for (const TextStep& step : m_text) {
            const int32_t p = step.position;
            if (step.length > 0) {
                const int32_t n = step.length;
                for (Run& r : runs) {
                    if (p <= r.start) {
                        r.start += n;
                        r.end += n;
                    } else if (p < r.end) {
                        r.end += n;
                    }
                }
            } else {
                const int32_t gone = p - step.length;
                const auto at = [p, gone](int32_t x) { return x <= p ? x : x >= gone ? x - (gone - p) : p; };
                for (Run& r : runs) {
                    r.start = at(r.start);
                    r.end = at(r.end);
                }
                joinRuns(runs);
            }
        }
        for (const Run& r : runs) {
            starts.push_back(r.start);
            ends.push_back(r.end);
            kinds.push_back(kind);
        }
    }
}

void MarkTrail::MoveBookmarks(std::vector<int32_t>& lines) const
{
    std::vector<int32_t> moved;
    for (int32_t line : lines)
        if (line >= 0 && line < m_startLines)
            moved.push_back(line);
    for (const LineStep& step : m_lines) {
        if (step.kind == LineStep::RemoveAll) {
            moved.clear();
            continue;
        }
        for (int32_t& line : moved) {
            if (step.kind == LineStep::Insert) {
                if (line >= step.line)
                    ++line;
            } else if (line > step.line) {
                --line;
            } else if (line == step.line) {
                line = step.line - 1;   // -1: the first line went, and its mark with it
            }
        }
        moved.erase(std::remove(moved.begin(), moved.end(), -1), moved.end());
    }
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    lines.swap(moved);
}
