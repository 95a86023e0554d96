/*
 * Simulates strings that hang between two pins, and draws, drags, saves and loads them. A string
 * is a chain of points joined by sticks: Step moves the free points, pulls the sticks towards
 * their rest length and keeps the points inside the board. Positions are fractions of the board's
 * width and height and are scaled to pixels for drawing and mouse work. A drag runs HitTestPoint,
 * DragTo, ReleaseDragged; pins carried by a rectangle run AttachEndsInRect, MoveAttached,
 * ReleaseAttached. Both keep raw pointers to points, so removing a string must also drop the
 * pointers into it.
 */
#include "documents/BoardRopes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "platform/Archive.h"

namespace {

// Red is in the lowest byte: 0xF2EBD6 gives red 0xD6, green 0xEB and blue 0xF2.
QColor ToQColor(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The outline of a pin: the fill with its HSL lightness and saturation scaled by 0.8.
QColor PinOutline(uint32_t c)
{
    const QColor q = ToQColor(c).toHsl();
    const double s = std::min(1.0, q.hslSaturationF() * 0.8);
    const double l = std::min(1.0, q.lightnessF() * 0.8);
    // Qt reports a hue of -1 for greys. Raising it to 0 does not tint them, since their saturation
    // is 0.
    return QColor::fromHslF(std::max(0.0f, q.hslHueF()), s, l);
}

void DrawCircle(QPainter& dc, const QRectF& r, const QColor& fill, const QColor& outline)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(outline, 1));
    dc.setBrush(fill);
    dc.drawEllipse(r);
    dc.restore();
}

} // namespace

// --- one string ----------------------------------------------------------------------

void RopePoint::DrawPin(QPainter& dc, int W, int H, int offset, uint32_t colorref) const
{
    const int cx = ToPixel(W * x);
    const int cy = ToPixel(H * y + offset);
    // Both axes use the width, so the pin stays round on a board that is not square. With W 1200
    // and radius 0.0052 the half size is about 5.6 pixels before conversion.
    const int half = std::clamp(ToPixel(W * radius * 0.9), 0, 1000);
    DrawCircle(dc, QRectF(cx - half, cy - half, 2 * half, 2 * half), ToQColor(colorref), PinOutline(colorref));
}

// dx and dy place the previous position, not the next one. Update takes x - px as velocity, so a
// positive dx starts the point moving left; zeros start it at rest.
void CRope::AddPoint(double x, double y, double dx, double dy, double radius)
{
    auto p = std::make_unique<RopePoint>();
    p->x = x;
    p->y = y;
    p->px = x + dx;
    p->py = y + dy;
    p->radius = radius;
    m_points.push_back(std::move(p));
}

// A rest length of 0 means "as far apart as the points are now": offsets of 0.03 and 0.04 give
// 0.05. Indexes are checked before anything changes, so a throw leaves the string as it was.
void CRope::AddStick(int i, int j, double rest, double stiffness)
{
    const int n = int(m_points.size());
    if (i < 0 || i >= n || j < 0 || j >= n)
        throw std::invalid_argument("stick index outside the points");
    auto s = std::make_unique<RopeStick>();
    // Plain pointers stay valid while m_points grows, because each point is its own heap object.
    s->a = m_points[size_t(i)].get();
    s->b = m_points[size_t(j)].get();
    s->stiffness = stiffness;
    if (rest == 0.0)
        rest = std::hypot(s->b->x - s->a->x, s->b->y - s->a->y);
    s->restLength = rest;
    s->a->sticks.push_back(s.get());
    s->b->sticks.push_back(s.get());
    m_sticks.push_back(std::move(s));
}

std::unique_ptr<CRope> CRope::Clone() const
{
    auto copy = std::make_unique<CRope>();
    copy->m_dIterations = m_dIterations;
    copy->m_crColor = m_crColor;
    copy->m_nWidth = m_nWidth;
    copy->m_dRestLength = m_dRestLength;
    copy->m_dPointRadius = m_dPointRadius;
    copy->m_dStiffness = m_dStiffness;
    copy->m_nSize = m_nSize;
    for (const auto& p : m_points) {
        auto q = std::make_unique<RopePoint>(*p);
        // The copied list still points to the sticks of the source string; AddStick below fills it
        // with the copy's own.
        q->sticks.clear();
        copy->m_points.push_back(std::move(q));
    }
    // Sticks refer to points by address, so each end is turned into an index that also holds in
    // the copy.
    const auto index = [this](const RopePoint* p) {
        for (size_t i = 0; i < m_points.size(); ++i)
            if (m_points[i].get() == p)
                return int(i);
        return -1;
    };
    for (const auto& s : m_sticks) {
        const int i = index(s->a), j = index(s->b);
        if (i >= 0 && j >= 0)
            copy->AddStick(i, j, s->restLength, s->stiffness);
    }
    return copy;
}

// Advances the string one step: integrate, satisfy the sticks, then apply the walls. The walls
// come last so that stick corrections cannot leave a point outside.
void CRope::Update()
{
    // Integration, gravity pointing down the board.
    for (auto& pp : m_points) {
        RopePoint& p = *pp;
        if (p.pinned)
            continue;
        // Velocity is not stored; it is the distance covered since the previous position. A point
        // at rest falls 0.001 in the first step, then 0.001 * damping + 0.001 in the next.
        double vx = (p.x - p.px) * p.damping;
        double vy = (p.y - p.py) * p.damping;
        if (p.y >= 1.0 && vx * vx + vy * vy > 0.000001) {
            const double speed = std::max(0.000001, std::sqrt(vx * vx + vy * vy));
            vx = vx / speed * (speed * p.friction);
            vy = vy / speed * (speed * p.friction);
        }
        p.px = p.x;
        p.py = p.y;
        p.x += vx;
        p.y += vy + 0.001;
    }
    // Constraints; a pinned end keeps its share.
    const int passes = int(m_dIterations);
    // Correcting one stick disturbs its neighbours, so the passes repeat; more of them make the
    // string stretch less. With a count below 1 the sticks have no effect.
    for (int pass = 0; pass < passes; ++pass) {
        for (auto& sp : m_sticks) {
            RopeStick& s = *sp;
            RopePoint& a = *s.a;
            RopePoint& b = *s.b;
            const double dx = b.x - a.x, dy = b.y - a.y;
            // The lower bound avoids dividing by zero when both ends coincide.
            const double d = std::max(0.000001, std::sqrt(dx * dx + dy * dy));
            // Negative for a stretched stick. With rest 0.004, distance 0.008 and stiffness 0.7, k
            // is -0.35 and the full correction along the stick is 0.0014; with equal masses each
            // free end moves 0.0007 inwards, leaving 0.0066.
            const double k = (s.restLength - d) / d * s.stiffness;
            const double ox = k * dx * 0.5, oy = k * dy * 0.5;
            const double total = std::max(0.000001, a.mass + b.mass);
            if (!a.pinned) {
                // Each end is weighted by the other's mass, so the heavier one moves less.
                a.x -= ox * b.mass / total;
                a.y -= oy * b.mass / total;
            }
            if (!b.pinned) {
                b.x += ox * a.mass / total;
                b.y += oy * a.mass / total;
            }
        }
    }
    // Walls, pinned points included.
    for (auto& pp : m_points) {
        RopePoint& p = *pp;
        const double r = p.radius, hi = 1.0 - r;
        // Taken before clamping, since the clamped position would give a different velocity.
        const double vx = p.x - p.px, vy = p.y - p.py;
        if (p.x > hi) {
            // This also brings back a pin dragged past the edge: with radius 0.0052 it ends at
            // 0.9948.
            p.x = hi;
            p.px = (hi + vx) * p.bounce;
        }
        if (p.x < r) {
            p.x = r;
            p.px = (r + vx) * p.bounce;
        }
        if (p.y > hi) {
            p.y = hi;
            p.py = (hi + vy) * p.bounce;
        }
        if (p.y < r) {
            p.y = r;
            p.py = (r + vy) * p.bounce;
        }
    }
}

// --- the strings of a board ----------------------------------------------------------

CRopeSystem::CRopeSystem()
{
    // A fixed seed gives each new system the same random sequence.
    m_random.Seed(5489);
}

CRopeSystem::~CRopeSystem()
{
    RemoveAll();
}

double CRopeSystem::PointRadius() const
{
    // Keeps pins from shrinking on narrow boards: at reference width 600 the radius doubles to
    // 0.0104, which is 6.24 pixels, the same as at 1200. Wider boards keep 0.0052.
    return 0.0052 * std::max(1.0, 1200.0 / double(std::max(1, m_nRefWidth)));
}

// Lays the points in a level row to the right of x and returns the new string's index; the
// selection is unchanged.
int CRopeSystem::AddRope(double x, double y, double spacing)
{
    auto rope = std::make_unique<CRope>();
    rope->m_dIterations = m_nIterations;
    rope->m_crColor = m_crCurrent;
    rope->m_dPointRadius = PointRadius();
    for (int i = 0; i < CRope::kPoints; ++i)
        rope->AddPoint(x + i * spacing, y, 0, 0, rope->m_dPointRadius);
    for (int i = 0; i < CRope::kPoints - 1; ++i)
        rope->AddStick(i, (i + 1) % CRope::kPoints, 0.004, 0.7);
    // Update does not integrate pinned points, so the string hangs from its two ends.
    rope->m_points.front()->pinned = true;
    rope->m_points.back()->pinned = true;
    m_ropes.push_back(std::move(rope));
    return GetCount() - 1;
}

void CRopeSystem::Step()
{
    ++m_nStepCounter;
    for (auto& r : m_ropes)
        r->Update();
}

void CRopeSystem::Draw(QPainter& dc, int W, int H, int offset) const
{
    const double scale = double(m_nWidth) / double(std::max(1, m_nRefWidth));
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < GetCount(); ++i) {
        const CRope& rope = *m_ropes[size_t(i)];
        if (!rope.HasEnds())
            continue;
        // m_nSize is a percentage. Width 4 at size 100 on a board half its reference width gives 2
        // pixels; the lower limit keeps thin strings visible.
        const int width = std::clamp(ToPixel(rope.m_nWidth * scale * rope.m_nSize / 100), 1, 400);
        QPen pen(ToQColor(rope.m_crColor), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        dc.setPen(pen);
        for (const auto& s : rope.m_sticks)
            dc.drawLine(QPoint(ToPixel(W * s->a->x), ToPixel(H * s->a->y + offset)),
                        QPoint(ToPixel(W * s->b->x), ToPixel(H * s->b->y + offset)));
        // Drawn after the sticks so that the pins cover the string's ends.
        rope.First()->DrawPin(dc, W, H, offset, rope.m_crColor);
        rope.Last()->DrawPin(dc, W, H, offset, rope.m_crColor);
        if (i == m_nSelected) {
            for (const RopePoint* p : {rope.First(), rope.Last()}) {
                const int cx = ToPixel(W * p->x), cy = ToPixel(H * p->y + offset);
                DrawCircle(dc, QRectF(cx - 6, cy - 6, 12, 12), ToQColor(0xF2EBD6), ToQColor(0xB48246));
            }
        }
    }
    dc.restore();
}

// Finds the point under a pixel position, starts dragging it and returns its string's index, or
// -1.
int CRopeSystem::HitTestPoint(double px, double py)
{
    m_bDragging = 0;
    m_dCursorX = px;
    m_dCursorY = py;
    const double W = std::max(1, m_nWidth), H = std::max(1, m_nHeight);
    // Distances are compared as fractions, so the reach is 20 pixels sideways but 20 * H / W
    // vertically: 10 on a 1000 by 500 board.
    const double u = px / W, v = py / H, radius = 20.0 / W;
    RopePoint* taken = nullptr;
    int result = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const CRope& rope = *m_ropes[size_t(i)];
        const int n = int(rope.m_points.size());
        for (int j = 0; j < n; ++j) {
            RopePoint* p = rope.m_points[size_t(j)].get();
            if (std::sqrt((p->x - u) * (p->x - u) + (p->y - v) * (p->y - v)) >= radius)
                continue;
            // An end replaces whatever was found before it, so pins win over inner points and
            // later strings' pins, which are drawn on top, win over earlier ones.
            if (!taken || j == 0 || j == n - 1) {
                taken = p;
                result = i;
            }
        }
    }
    if (taken) {
        m_pDragged = taken;
        m_bDragging = 1;
        // Remembers where the point was gripped so that it does not jump to the cursor: pressed at
        // 107 with the point at 100, a drag to 150 puts it at 143.
        m_dGrabX = px - W * taken->x;
        m_dGrabY = py - H * taken->y;
        m_dTargetX = W * taken->x;
        m_dTargetY = H * taken->y;
    }
    return result;
}

void CRopeSystem::DragTo(double px, double py)
{
    if (!m_pDragged)
        return;
    m_dCursorX = px;
    m_dCursorY = py;
    m_dTargetX = px - m_dGrabX;
    m_dTargetY = py - m_dGrabY;
    m_pDragged->x = m_dTargetX / std::max(1, m_nWidth);
    m_pDragged->y = m_dTargetY / std::max(1, m_nHeight);
}

void CRopeSystem::AttachEndsInRect(const QRect& rect)
{
    // The two lists run in parallel: entry i of the offsets belongs to entry i of the points.
    m_attached.clear();
    m_attachedOffsets.clear();
    for (const auto& rope : m_ropes) {
        if (!rope->HasEnds())
            continue;
        for (RopePoint* p : {rope->First(), rope->Last()}) {
            // Compared in whole pixels, with the left and top edges inside and the far ones
            // outside: left 10 and width 5 takes 10 to 14.
            const int x = ToPixel(m_nWidth * p->x), y = ToPixel(m_nHeight * p->y);
            if (x >= rect.left() && x < rect.left() + rect.width() && y >= rect.top()
                && y < rect.top() + rect.height()) {
                m_attached.push_back(p);
                m_attachedOffsets.push_back({double(x - rect.left()), double(y - rect.top())});
            }
        }
    }
}

void CRopeSystem::MoveAttached(int left, int top)
{
    for (size_t i = 0; i < m_attached.size(); ++i) {
        // Worked out from the stored offset rather than from the last move, so rounding does not
        // build up. A pin 4 pixels inside the rectangle lands at 34 when left is 30.
        m_attached[i]->x = (left + m_attachedOffsets[i].x) / std::max(1, m_nWidth);
        m_attached[i]->y = (top + m_attachedOffsets[i].y) / std::max(1, m_nHeight);
    }
}

void CRopeSystem::ReleaseAttached()
{
    for (RopePoint* p : m_attached) {
        // Clears the velocity that the move would otherwise have left behind.
        p->px = p->x;
        p->py = p->y;
    }
    m_attached.clear();
    m_attachedOffsets.clear();
}

void CRopeSystem::ReleaseDragged()
{
    if (m_pDragged) {
        // Without this an inner point would fly on with the distance between its current and
        // previous positions.
        m_pDragged->px = m_pDragged->x;
        m_pDragged->py = m_pDragged->y;
    }
    m_pDragged = nullptr;
    m_bDragging = 0;
}

// Gives a random push to an inner point near the cursor and returns 1 if there was one. The
// selected string is left out, and the last match wins.
int CRopeSystem::NudgeNear(double px, double py)
{
    const double W = std::max(1, m_nWidth), H = std::max(1, m_nHeight);
    const double u = px / W, v = py / H, radius = 20.0 / W;
    RopePoint* found = nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        if (i == m_nSelected)
            continue;
        const CRope& rope = *m_ropes[size_t(i)];
        const int n = int(rope.m_points.size());
        for (int j = 1; j < n - 1; ++j) {
            RopePoint* p = rope.m_points[size_t(j)].get();
            if (std::sqrt((p->x - u) * (p->x - u) + (p->y - v) * (p->y - v)) <= radius)
                found = p;
        }
    }
    if (!found)
        return 0;
    // Shifting the previous position changes the velocity, so the string swings in the next step
    // instead of jumping now. Rand values from 0 to 32767 give a shift of -0.02 to 0.02.
    found->px += (Rand() / 32767.0 * 2 - 1) * 0.02;
    found->py += (Rand() / 32767.0 * 2 - 1) * 0.02;
    return 1;
}

// Erasing frees the points, so pointers to them are dropped first. Later strings move down by one
// index; m_nSelected is left to the caller.
void CRopeSystem::DeleteRope(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    const CRope* rope = m_ropes[size_t(index)].get();
    auto owned = [rope](const RopePoint* p) {
        for (const auto& q : rope->m_points)
            if (q.get() == p)
                return true;
        return false;
    };
    if (m_pDragged && owned(m_pDragged)) {
        m_pDragged = nullptr;
        m_bDragging = 0;
    }
    // Runs backwards so that an erase does not shift entries still to be checked.
    for (size_t i = m_attached.size(); i-- > 0;)
        if (owned(m_attached[i])) {
            m_attached.erase(m_attached.begin() + ptrdiff_t(i));
            m_attachedOffsets.erase(m_attachedOffsets.begin() + ptrdiff_t(i));
        }
    m_ropes.erase(m_ropes.begin() + index);
}

void CRopeSystem::RemoveAll()
{
    m_attached.clear();
    m_attachedOffsets.clear();
    m_ropes.clear();
    m_pDragged = nullptr;
    m_bDragging = 0;
    m_nSelected = -1;
}

// Stores colour, width, point count and the two ends; the sag and m_nSize are not saved. The
// reader depends on this exact order.
void CRopeSystem::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(m_ropes.size()));
    for (const auto& rope : m_ropes) {
        ar.writeU32(rope->m_crColor);
        ar.writeI32(rope->m_nWidth);
        ar.writeI32(int32_t(rope->m_points.size()));
        if (rope->m_points.size() >= 2) {
            const RopePoint* a = rope->First();
            const RopePoint* b = rope->Last();
            ar.writeDouble(a->x);
            ar.writeDouble(a->y);
            ar.writeDouble(b->x);
            ar.writeDouble(b->y);
        }
        // The reader consumes this byte without testing it; dropping it would shift everything
        // after it.
        ar.writeU8(0);
    }
    ar.writeU8(0);
}

void CRopeSystem::Serialize(tw::ArchiveReader& ar)
{
    // The old strings go first, so a failed read does not bring them back.
    RemoveAll();
    const int32_t count = ar.readI32();
    // Each string takes at least colour, width, point count and its end byte.
    if (count < 0 || count > kMaxRopes)
        throw tw::ArchiveError("The board's string count is damaged.");
    // 13 is 4 + 4 + 4 + 1 bytes. The check has to come before reserve uses the count.
    ar.checkCount(uint64_t(count), 13);
    m_ropes.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto rope = std::make_unique<CRope>();
        rope->m_dIterations = m_nIterations;
        rope->m_dPointRadius = PointRadius();
        rope->m_crColor = ar.readU32();
        rope->m_nWidth = ar.readI32();
        const int32_t k = ar.readI32();
        // The stored count only tells whether the ends follow; the string is rebuilt with kPoints
        // points whatever its value. Below 2 the string stays empty, and Draw skips it.
        if (k >= 2) {
            const double x0 = ar.readDouble(), y0 = ar.readDouble();
            const double x1 = ar.readDouble(), y1 = ar.readDouble();
            // The inner points are not stored: the string comes back straight
            // between its ends (the last gap twice the others).
            for (int j = 0; j < CRope::kPoints - 1; ++j)
                rope->AddPoint(x0 + j * (x1 - x0) / 20, y0 + j * (y1 - y0) / 20, 0, 0, rope->m_dPointRadius);
            rope->AddPoint(x1, y1, 0, 0, rope->m_dPointRadius);
            // Rest length and stiffness are not stored, so the new string's own defaults are used.
            for (int j = 0; j < CRope::kPoints - 1; ++j)
                rope->AddStick(j, (j + 1) % CRope::kPoints, rope->m_dRestLength, rope->m_dStiffness);
            rope->m_points.front()->pinned = true;
            rope->m_points.back()->pinned = true;
        }
        ar.readU8();
        m_ropes.push_back(std::move(rope));
    }
    ar.readU8();
    m_nSelected = -1;
}
