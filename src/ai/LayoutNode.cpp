/*
 * Divides a rectangle among a tree of boxes and finds boxes by id. The root and AddChild enter
 * nodes in one map of raw pointers, which must outlive the root. Callers set the root's rect and
 * the nodes' bounds, then call Arrange, which works downwards because each child's rect is the
 * input for its own children.
 */
#include "ai/LayoutNode.h"

#include <algorithm>

namespace tw {

RECT UnionRect(const RECT& a, const RECT& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

LayoutNode::LayoutNode(int nodeId, bool isFlexible, int direction, LayoutNodeMap* map)
    : id(nodeId), flexible(isFlexible ? 1 : 0), orientation(direction), owner(this), m_map(map)
{
    if (m_map)
        (*m_map)[id] = this;
}

LayoutNode::~LayoutNode()
{
    // Only the root is its own owner. It empties the whole map before its children are destroyed,
    // so no dangling pointers stay in it; one map therefore serves one tree.
    if (owner == this && m_map)
        m_map->clear();
}

LayoutNode* LayoutNode::AddChild(int childId, bool isFlexible, int direction)
{
    auto child = std::make_unique<LayoutNode>(childId, isFlexible, direction, nullptr);
    child->owner = owner;
    child->m_map = m_map;
    // A repeated id redirects lookups to the newest node, while the older one stays in the tree.
    if (m_map)
        (*m_map)[childId] = child.get();
    children.push_back(std::move(child));
    return children.back().get();
}

void LayoutNode::Arrange(LayoutNode* node)
{
    if (!node || node->children.empty())
        return;
    const bool vertical = node->orientation == 1;
    const int extent = vertical ? node->rect.bottom - node->rect.top : node->rect.right - node->rect.left;
    if (extent <= 0)
        return;
    int sum = 0;
    std::vector<LayoutNode*> flexibles;
    for (auto& c : node->children) {
        c->size = 0;
        if (c->flexible)
            flexibles.push_back(c.get());
        else {
            c->size = c->minimum;
            sum += c->size;
        }
    }
    if (!flexibles.empty()) {
        const float share = 1.0f / float(flexibles.size());
        const int free = extent - sum;
        int taken = 0;
        std::vector<LayoutNode*> rest;
        for (LayoutNode* c : flexibles) {
            const int p = int(float(free) * share + 0.5f);
            // std::clamp is undefined when the upper bound is below the lower one, so a maximum
            // under the minimum is raised to it.
            const int clamped = std::clamp(p, c->minimum, std::max(c->minimum, c->maximum));
            if (clamped != p && clamped != 0) {
                c->size = clamped;
                taken += clamped;
            } else {
                rest.push_back(c);
            }
        }
        if (!rest.empty()) {
            // Space given up or taken by clamped children is shared among the others. With extent
            // 300, a fixed 60 and two flexible children, each is offered 120; if one has maximum
            // 80, the other gets 300 - (80 + 60) = 160.
            const int left = extent - (taken + sum);
            const float part = 1.0f / float(rest.size());
            for (LayoutNode* c : rest)
                c->size = int(float(left) * part + 0.5f);
        }
    }
    int pos = vertical ? node->rect.top : node->rect.left;
    for (auto& c : node->children) {
        if (vertical)
            c->rect = {node->rect.left, pos, node->rect.right, pos + c->size};
        else
            c->rect = {pos, node->rect.top, pos + c->size, node->rect.bottom};
        pos += c->size;
    }
    for (auto& c : node->children)
        Arrange(c.get());
}

LayoutNode* LayoutNode::Find(int nodeId) const
{
    // The map is shared, so a search from any node covers the whole tree, not just its subtree.
    if (!m_map)
        return nullptr;
    auto it = m_map->find(nodeId);
    return it == m_map->end() ? nullptr : it->second;
}

RECT LayoutNode::GetNodeRect(int nodeId) const
{
    const LayoutNode* n = Find(nodeId);
    return n ? n->rect : RECT{};
}

} // namespace tw
