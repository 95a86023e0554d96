#pragma once
// A small tree of layout boxes: each node divides its rectangle among its
// children along one direction. Fixed children get their minimum, flexible
// children share what is left within their bounds. The chat view builds one
// tree, keeps it and re-arranges it from the root; it reads rectangles by id.
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tw {

// A rectangle with exclusive right and bottom edges.
struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return left >= right || top >= bottom; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// The union of two rectangles (an empty one counts as nothing).
RECT UnionRect(const RECT& a, const RECT& b);

class LayoutNode;
using LayoutNodeMap = std::unordered_map<int, LayoutNode*>;

class LayoutNode {
public:
    // A root: registers itself in map (which it does not own).
    LayoutNode(int id, bool flexible, int orientation, LayoutNodeMap* map);
    ~LayoutNode();
    LayoutNode(const LayoutNode&) = delete;
    LayoutNode& operator=(const LayoutNode&) = delete;

    // A new child (size 0, minimum 0, maximum INT_MAX), registered in the map.
    LayoutNode* AddChild(int id, bool flexible, int orientation);
    // Arranges the subtree inside the node's current rectangle.
    static void Arrange(LayoutNode* node);
    // The rectangle of the node with that id; empty for an unknown id.
    RECT GetNodeRect(int id) const;
    LayoutNode* Find(int id) const;

    int id;
    RECT rect;
    int size = 0;
    int flexible;
    int orientation;   // 1: children top to bottom, 0: left to right
    int minimum = 0;
    int maximum = INT_MAX;
    std::vector<std::unique_ptr<LayoutNode>> children;
    LayoutNode* owner;   // the root

private:
    LayoutNodeMap* m_map;
};

} // namespace tw
