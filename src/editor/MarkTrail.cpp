#include "editor/MarkTrail.h"

#include <algorithm>
#include <map>

#include "platform/Archive.h"

namespace {

constexpr int32_t kTrailVersion = 1;
// A trail with marks taken off by the writer's commands.
constexpr int32_t kTrailVersionTakingOff = 2;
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

// Takes [from, to) off the runs; what was marked there goes to cut.
void cutRuns(std::vector<Run>& runs, int32_t from, int32_t to, std::vector<Run>& cut)
{
    std::vector<Run> kept;
    for (const Run& r : runs) {
        if (r.end <= from || r.start >= to) {
            kept.push_back(r);
            continue;
        }
        if (r.start < from)
            kept.push_back({r.start, from});
        cut.push_back({std::max(r.start, from), std::min(r.end, to)});
        if (r.end > to)
            kept.push_back({to, r.end});
    }
    runs.swap(kept);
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
    m_off.clear();
}

void MarkTrail::Stop()
{
    m_on = false;
    m_text = {};
    m_lines = {};
    m_off = {};
}

std::string MarkTrail::Save() const
{
    tw::ArchiveWriter out;
    out.writeI32(m_off.empty() ? kTrailVersion : kTrailVersionTakingOff);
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
    if (!m_off.empty()) {
        out.writeI32(int32_t(m_off.size()));
        for (const OffStep& step : m_off) {
            out.writeU8(step.kind);
            out.writeI32(step.afterText);
            out.writeI32(step.afterLines);
            out.writeI32(step.id);
            out.writeI32(step.from);
            out.writeI32(step.to);
        }
    }
    return out.take();
}

bool MarkTrail::Load(std::string_view bytes)
{
    MarkTrail read;
    try {
        tw::ArchiveReader in(bytes);
        const int32_t version = in.readI32();
        if (version != kTrailVersion && version != kTrailVersionTakingOff)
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
        // The text's length after each count of changes: a range taken off
        // must lie in the text as it was then.
        std::vector<int64_t> lengths{length};
        lengths.reserve(size_t(changes) + 1);
        for (int32_t i = 0; i < changes; ++i) {
            const int32_t position = in.readI32();
            const int32_t n = in.readI32();
            if (position < 0 || n == 0 || n < -kMaxLength)
                return false;
            if (n > 0 ? position > length || length + n > kMaxLength : position - int64_t(n) > length)
                return false;
            length += n;
            lengths.push_back(length);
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
        if (version == kTrailVersionTakingOff) {
            // Without any, the trail is of the first version.
            const int32_t offs = count(21);
            if (offs == 0)
                return false;
            read.m_off.reserve(size_t(offs));
            OffStep last{OffStep::Markers, 0, 0, 0, 0, 0};
            for (int32_t i = 0; i < offs; ++i) {
                OffStep step{};
                const uint8_t kind = in.readU8();
                step.afterText = in.readI32();
                step.afterLines = in.readI32();
                step.id = in.readI32();
                step.from = in.readI32();
                step.to = in.readI32();
                if (kind > OffStep::Undone || step.afterText < last.afterText || step.afterText > changes ||
                    step.afterLines < last.afterLines || step.afterLines > steps)
                    return false;
                step.kind = OffStep::Kind(kind);
                const bool fits = kind == OffStep::Markers ? step.from >= 0 && step.from < step.to &&
                                                                 step.to <= lengths[size_t(step.afterText)]
                                  : kind == OffStep::Bookmark ? step.from >= 0 && step.from <= kMaxLength && step.to == 0
                                                              : step.from == 0 && step.to == 0;
                if (!fits)
                    return false;
                read.m_off.push_back(step);
                last = step;
            }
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
    // inserted moves every mark as one insertion of both would (unless marks
    // were taken off in between).
    const bool offSince = !m_off.empty() && m_off.back().afterText == int32_t(m_text.size());
    if (!m_text.empty() && !offSince && m_text.back().length > 0 &&
        m_text.back().position + m_text.back().length == position)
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

void MarkTrail::TakeOff(const OffStep& step)
{
    if (!m_on)
        return;
    m_off.push_back(step);
}

void MarkTrail::MarkersTakenOff(int id, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, m_length);
    if (from < to)
        TakeOff({OffStep::Markers, int32_t(m_text.size()), int32_t(m_lines.size()), id, from, to});
}

void MarkTrail::BookmarkTakenOff(int id, int line)
{
    if (line >= 0)
        TakeOff({OffStep::Bookmark, int32_t(m_text.size()), int32_t(m_lines.size()), id, line, 0});
}

void MarkTrail::TakingOffUndone(int id)
{
    TakeOff({OffStep::Undone, int32_t(m_text.size()), int32_t(m_lines.size()), id, 0, 0});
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
        // What each command took off, for its undo.
        std::map<int32_t, std::vector<Run>> takenOff;
        int32_t length = m_startLength;
        size_t off = 0;
        for (size_t i = 0; i <= m_text.size(); ++i) {
            for (; off < m_off.size() && size_t(m_off[off].afterText) == i; ++off) {
                const OffStep& o = m_off[off];
                if (o.kind == OffStep::Markers) {
                    std::vector<Run>& cut = takenOff[o.id];
                    cut.clear();
                    cutRuns(runs, o.from, o.to, cut);
                } else if (o.kind == OffStep::Undone) {
                    const auto taken = takenOff.find(o.id);
                    if (taken == takenOff.end())
                        continue;
                    // The text is as it was when they were taken off.
                    for (const Run& r : taken->second)
                        if (r.start < length)
                            runs.push_back({r.start, std::min(r.end, length)});
                    takenOff.erase(taken);
                    joinRuns(runs);
                }
            }
            if (i == m_text.size())
                break;
            const TextStep& step = m_text[i];
            const int32_t p = step.position;
            length += step.length;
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
    // The line each command took the bookmark off, for its undo.
    std::map<int32_t, int32_t> takenOff;
    size_t off = 0;
    for (size_t i = 0; i <= m_lines.size(); ++i) {
        for (; off < m_off.size() && size_t(m_off[off].afterLines) == i; ++off) {
            const OffStep& o = m_off[off];
            if (o.kind == OffStep::Bookmark) {
                // The editor takes one bookmark off the line (two lines joined keep both).
                const auto at = std::find(moved.begin(), moved.end(), o.from);
                if (at == moved.end()) {
                    takenOff.erase(o.id);
                } else {
                    moved.erase(at);
                    takenOff[o.id] = o.from;
                }
            } else if (o.kind == OffStep::Undone) {
                const auto taken = takenOff.find(o.id);
                if (taken != takenOff.end()) {
                    moved.push_back(taken->second);
                    takenOff.erase(taken);
                }
            }
        }
        if (i == m_lines.size())
            break;
        const LineStep& step = m_lines[i];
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
