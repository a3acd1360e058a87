#pragma once

#include <cstdint>
#include <vector>

// Typed item pools: items come from fixed-size blocks made in one go and are
// all released when the pool goes. T ends with two int32 fields,
// `poolBlock` and `poolSlot`, which the pool writes when it hands an item out.
template <class T> class zemMemoryBlock
{
public:
    zemMemoryBlock(int32_t blockNumber, int32_t capacity)
        : m_blockNumber(blockNumber), m_capacity(capacity), m_items(new T[capacity > 0 ? capacity : 0])
    {
    }
    virtual ~zemMemoryBlock() { delete[] m_items; }
    zemMemoryBlock(const zemMemoryBlock&) = delete;
    zemMemoryBlock& operator=(const zemMemoryBlock&) = delete;

    // The next free item, or null (and the block marked full) when none is left.
    T* Allocate()
    {
        int32_t slot;
        if (!m_released.empty())
        {
            slot = m_released.back();
            m_released.pop_back();
        }
        else if (m_used < m_capacity)
            slot = m_used++;
        else
        {
            m_full = true;
            return nullptr;
        }
        T* item = &m_items[slot];
        item->poolBlock = m_blockNumber;
        item->poolSlot = slot;
        ++m_live;
        return item;
    }

    bool IsFull() const { return m_full; }
    int32_t GetBlockNumber() const { return m_blockNumber; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetLive() const { return m_live; }

private:
    int32_t m_blockNumber;
    std::vector<int32_t> m_released;
    bool m_full = false;
    int32_t m_used = 0;
    int32_t m_capacity;
    T* m_items;
    int32_t m_live = 0;
};

template <class T> class zemMemMngr
{
public:
    explicit zemMemMngr(int32_t itemsPerBlock) : m_itemsPerBlock(itemsPerBlock)
    {
        m_blocks.push_back(new zemMemoryBlock<T>(0, itemsPerBlock));
    }
    virtual ~zemMemMngr()
    {
        for (zemMemoryBlock<T>* block : m_blocks)
            delete block;
    }
    zemMemMngr(const zemMemMngr&) = delete;
    zemMemMngr& operator=(const zemMemMngr&) = delete;

    // Never null; a failed block allocation throws std::bad_alloc.
    T* Allocate()
    {
        for (zemMemoryBlock<T>* block : m_blocks)
        {
            if (block->IsFull())
                continue;
            if (T* item = block->Allocate())
                return item;
            break;
        }
        zemMemoryBlock<T>* block = new zemMemoryBlock<T>(int32_t(m_blocks.size()), m_itemsPerBlock);
        m_blocks.push_back(block);
        return block->Allocate();
    }

    size_t GetBlockCount() const { return m_blocks.size(); }
    int32_t GetItemsPerBlock() const { return m_itemsPerBlock; }

private:
    int32_t m_itemsPerBlock;
    std::vector<zemMemoryBlock<T>*> m_blocks;
};
