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
struct QueryState
{
    double from, to;
    std::vector<const zemProcessThreadActivity*>& result;
    // Leaves in time order tile the root, so an item already handed out sits
    // in the leaf visited just before; only a reversed root needs the set.
    const zemQuadTree* previous = nullptr;
    std::unordered_set<const zemProcessThreadActivity*>* seen = nullptr;
};

void Visit(const zemQuadTree& node, QueryState& q)
{
    if (node.IsSplit())
    {
        for (int i = 0; i < 4; ++i)
        {
            const zemQuadTree* child = node.GetChild(i);
            if (!(q.from > child->GetEnd() || child->GetStart() > q.to))
                Visit(*child, q);
        }
        return;
    }
    for (const zemProcessThreadActivity* item : node.GetItems())
    {
        if (!ItemOverlaps(item, q.from, q.to))
            continue;
        if (q.seen ? q.seen->insert(item).second
                   : !(q.previous && ItemOverlaps(item, q.previous->GetStart(), q.previous->GetEnd())))
            q.result.push_back(item);
    }
    q.previous = &node;
}
} // namespace

void zemQuadTree::Query(double from, double to, std::vector<const zemProcessThreadActivity*>& result) const
{
    // Long activities sit in many leaves; each is handed out once.
    QueryState q{from, to, result};
    std::unordered_set<const zemProcessThreadActivity*> seen;
    if (!(m_start <= m_end))
    {
        seen.rehash(101);
        q.seen = &seen;
    }
    Visit(*this, q);
}

size_t zemQuadTree::GetMemoryUse() const
{
    size_t bytes = sizeof(*this) + m_items.capacity() * sizeof(m_items[0]);
    if (m_split)
        for (const auto& child : m_children)
            bytes += child->GetMemoryUse();
    return bytes;
}
