#include "zemQuadTree.h"

#include <unordered_set>

#include "zemProcessMonData.h"

namespace
{
// An unset time (0xFFFFFFFF) takes part as the largest tick count.
bool ItemOverlaps(const zemProcessThreadActivity* a, double from, double to)
{
    return !(from > double(a->end) || double(a->start) > to);
}
} // namespace

zemQuadTree::zemQuadTree(double start, double end) : m_start(start), m_end(end) {}

zemQuadTree::~zemQuadTree() = default;

void zemQuadTree::Split()
{
    if (m_split)
    {
        for (auto& child : m_children)
            child->Split();
        return;
    }
    m_split = true;
    const double q = (m_end - m_start) * 0.25;
    double from = m_start;
    for (int i = 0; i < 4; ++i)
    {
        // Each child starts where the previous ends; the last ends exactly at ours.
        const double to = i == 3 ? m_end : m_start + q * (i + 1);
        m_children[i].reset(new zemQuadTree(from, to));
        from = to;
    }
}

void zemQuadTree::Insert(const zemProcessThreadActivity* activity)
{
    zemQuadTree* node = this;
    while (node->m_split)
    {
        for (int i = 0; i < 3; ++i)
        {
            zemQuadTree* child = node->m_children[i].get();
            if (ItemOverlaps(activity, child->m_start, child->m_end))
                child->Insert(activity);
        }
        node = node->m_children[3].get();
        if (!ItemOverlaps(activity, node->m_start, node->m_end))
            return;
    }
    node->m_items.push_back(activity);
}

namespace
{
void Visit(const zemQuadTree& node, double from, double to, std::unordered_set<const zemProcessThreadActivity*>& seen,
           std::vector<const zemProcessThreadActivity*>& result)
{
    if (node.IsSplit())
    {
        for (int i = 0; i < 4; ++i)
        {
            const zemQuadTree* child = node.GetChild(i);
            if (!(from > child->GetEnd() || child->GetStart() > to))
                Visit(*child, from, to, seen, result);
        }
        return;
    }
    for (const zemProcessThreadActivity* item : node.GetItems())
        if (ItemOverlaps(item, from, to) && seen.insert(item).second)
            result.push_back(item);
}
} // namespace

void zemQuadTree::Query(double from, double to, std::vector<const zemProcessThreadActivity*>& result) const
{
    // Long activities sit in many leaves; the set hands each out once.
    std::unordered_set<const zemProcessThreadActivity*> seen(101);
    Visit(*this, from, to, seen, result);
}

size_t zemQuadTree::GetMemoryUse() const
{
    size_t bytes = sizeof(*this) + m_items.capacity() * sizeof(m_items[0]);
    if (m_split)
        for (const auto& child : m_children)
            bytes += child->GetMemoryUse();
    return bytes;
}
