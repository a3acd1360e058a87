#pragma once

#include <array>
#include <memory>
#include <vector>

struct zemProcessThreadActivity;

// An index of a thread's activities by time: a node over a closed interval of
// ticks whose split nodes have four children, each over a quarter of it. The
// tree is split to its final depth before anything is inserted, then only
// queried. It reads the activities' start and end and never owns them.
class zemQuadTree
{
public:
    zemQuadTree(double start, double end);
    virtual ~zemQuadTree();
    zemQuadTree(const zemQuadTree&) = delete;
    zemQuadTree& operator=(const zemQuadTree&) = delete;

    // Splits every leaf below this node once; items already held stay put.
    void Split();
    // Enters the activity into every leaf it overlaps (touching ends count).
    void Insert(const zemProcessThreadActivity* activity);
    // Appends each activity overlapping [from, to] once, leaves in time order.
    void Query(double from, double to, std::vector<const zemProcessThreadActivity*>& result) const;

    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }
    bool IsSplit() const { return m_split; }
    const zemQuadTree* GetChild(int i) const { return m_children[i].get(); }
    const std::vector<const zemProcessThreadActivity*>& GetItems() const { return m_items; }
    // Bytes the nodes and their item lists hold, to set beside the
    // activities they index.
    size_t GetMemoryUse() const;

private:
    double m_start;
    double m_end;
    bool m_split = false;
    std::array<std::unique_ptr<zemQuadTree>, 4> m_children;
    std::vector<const zemProcessThreadActivity*> m_items;
};
