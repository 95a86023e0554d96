#pragma once
// The strings of an image board: cords pinned at both ends, each a chain of
// 20 points joined by 19 distance constraints and moved by Verlet
// integration, so that they sag, swing while an end is dragged and settle.
// Points live in the unit square: x is a fraction of the strings' pixel
// width W, y of their pixel height H. No windows; window thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/RandMT.h"

class QPainter;
class QPoint;
class QRect;
namespace tw { class ArchiveReader; class ArchiveWriter; }

struct RopeStick;

// A pixel coordinate from a product of a layout size and a stored fraction;
// damaged values (huge or not numbers) stay far outside the board, never undefined.
inline int ToPixel(double v)
{
    if (!(v == v))
        return 0;
    if (v > 1e7)
        return 10000000;
    if (v < -1e7)
        return -10000000;
    return int(v);
}

struct RopePoint {
    double x = 0, y = 0;
    double px = 0, py = 0;   // previous position
    double bounce = 0.99;
    double damping = 0.99;
    double friction = 0.7;
    bool pinned = false;
    double radius = 0;
    double mass = 1.0;
    std::vector<RopeStick*> sticks;   // not owned

    // A filled circle of the colour with a darker outline, centred on the point.
    void DrawPin(QPainter& dc, int W, int H, int offset, uint32_t colorref) const;
};

struct RopeStick {
    RopePoint* a = nullptr;
    RopePoint* b = nullptr;
    double stiffness = 0.7;
    double restLength = 0.004;
};

class CRope {
public:
    static constexpr int kPoints = 20;
    static constexpr int kDefaultSize = 100;

    std::vector<std::unique_ptr<RopePoint>> m_points;
    std::vector<std::unique_ptr<RopeStick>> m_sticks;
    double m_dIterations = 16;
    uint32_t m_crColor = 0x2020FF;
    int m_nWidth = 6;
    double m_dRestLength = 0.004;
    double m_dPointRadius = 0.0052;
    double m_dStiffness = 0.7;
    int m_nSize = kDefaultSize;   // pen width percentage; never stored

    void AddPoint(double x, double y, double dx, double dy, double radius);
    // Throws std::invalid_argument for an index outside the points. A rest
    // length of exactly 0 takes the points' current distance.
    void AddStick(int i, int j, double rest, double stiffness);
    // One physics step.
    void Update();
    // A string of its own that is where this one is and moves as it does.
    std::unique_ptr<CRope> Clone() const;
    // True when the string has both ends (a string stored with fewer than two
    // points comes back without any and is skipped by drawing and picking).
    bool HasEnds() const { return m_points.size() >= 2; }
    RopePoint* First() const { return HasEnds() ? m_points.front().get() : nullptr; }
    RopePoint* Last() const { return HasEnds() ? m_points.back().get() : nullptr; }
};

class CRopeSystem {
public:
    CRopeSystem();
    ~CRopeSystem();
    CRopeSystem(const CRopeSystem&) = delete;
    CRopeSystem& operator=(const CRopeSystem&) = delete;

    int m_nIterations = 16;
    double m_dCursorX = 0, m_dCursorY = 0;
    double m_dGrabX = 0, m_dGrabY = 0;
    double m_dTargetX = 0, m_dTargetY = 0;
    RopePoint* m_pDragged = nullptr;
    int m_bDragging = 0;
    int m_nStepCounter = 0;
    bool m_bRunning = false;
    int m_nWidth = 500, m_nHeight = 500;
    int m_nUnit = 10;
    int m_nSelected = -1;
    int m_nRefWidth = 1200;
    std::vector<std::unique_ptr<CRope>> m_ropes;
    uint32_t m_crCurrent = 0x2020FF;
    struct Vector2 { double x = 0, y = 0; };
    std::vector<RopePoint*> m_attached;
    std::vector<Vector2> m_attachedOffsets;

    // The generator behind the nudges (the C library's rand range 0..32767).
    MT19937 m_random;
    int Rand() { return int(m_random.Next() & 0x7FFF); }

    int GetCount() const { return int(m_ropes.size()); }
    CRope* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_ropes[size_t(index)].get() : nullptr;
    }
    double PointRadius() const;

    // A new string of 20 points in a row from (x, y), spacing apart, both ends
    // pinned; returns its index.
    int AddRope(double x, double y, double spacing);
    void Step();
    void Draw(QPainter& dc, int W, int H, int offset) const;
    // Picks a point near the board pixel point and starts dragging it; the
    // string's index or -1. An end wins over a middle point.
    int HitTestPoint(double px, double py);
    // Moves the dragged point to the cursor minus the grab offset.
    void DragTo(double px, double py);
    // Fills the attached points with the ends inside the rectangle (board pixels).
    void AttachEndsInRect(const QRect& rect);
    // Moves the attached ends with an item whose top-left is now at (left, top).
    void MoveAttached(int left, int top);
    // Stops the attached points and the dragged point dead and ends both.
    void ReleaseAttached();
    void ReleaseDragged();
    // Kicks the last middle point near the cursor; 1 when one was kicked.
    int NudgeNear(double px, double py);
    void DeleteRope(int index);
    void RemoveAll();

    void Serialize(tw::ArchiveWriter& ar) const;
    // Throws tw::ArchiveError for a short or damaged block.
    void Serialize(tw::ArchiveReader& ar);

    // Counts a strings block may carry; beyond it the block is damaged.
    static constexpr int64_t kMaxRopes = 100000;
};
