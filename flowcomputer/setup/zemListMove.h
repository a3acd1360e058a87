#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"
#include "setup/zemBuffersBlock.h"

class zemSetupBlock;
class zemSetupData;

// Where the entries of one list went when a page stored it: old entry i is
// new entry To(i), or gone. Blocks that hold positions in the list follow
// it (zemSetupBlock::FollowListChange), so a position names the entry it
// named before.
class zemListMove
{
public:
    // Nothing moves in a list of n entries.
    explicit zemListMove(size_t n = 0);
    // `origin[j]` is the old position of new entry j, -1 for an entry new to
    // the list; an old entry no new one comes from is gone.
    static zemListMove FromOrigins(const std::vector<int>& origin, size_t oldSize);
    // `to[i]` is the new position of old entry i, -1 for one that went.
    static zemListMove FromTargets(const std::vector<int>& to, size_t newSize);
    // The old entries found in the new list by value; of equal entries the
    // k-th goes to the k-th.
    template <class T> static zemListMove ByValue(const std::vector<T>& before, const std::vector<T>& after)
    {
        std::vector<int> origin(after.size(), -1);
        std::vector<bool> taken(before.size(), false);
        for (size_t j = 0; j < after.size(); ++j)
            for (size_t i = 0; i < before.size(); ++i)
                if (!taken[i] && before[i] == after[j])
                {
                    taken[i] = true;
                    origin[j] = int(i);
                    break;
                }
        return FromOrigins(origin, before.size());
    }

    size_t GetOldSize() const { return m_to.size(); }
    size_t GetNewSize() const { return m_from.size(); }
    // False when every old entry is where it was (entries may have come at the end).
    bool ChangesPlaces() const;
    // -1 for an entry that went.
    int To(size_t oldPosition) const;
    // -1 for an entry new to the list.
    int From(size_t newPosition) const;

    // A position held into the list: a gone entry's goes to `pastEnd`, past
    // any end the list reaches; one past the old list's end named nothing
    // there and stays as it is.
    template <class P> P Follow(P held, P pastEnd) const
    {
        if (size_t(held) >= m_to.size())
            return held;
        const int to = m_to[size_t(held)];
        return to < 0 ? pastEnd : P(to);
    }
    // A list kept entry by entry beside this one (settings or values per
    // column): reordered the same way, `fill(j)` for a new entry j. False,
    // and left as it is, when it is not as long as the old list.
    template <class T, class Fill> bool Reorder(std::vector<T>& beside, Fill fill) const
    {
        if (beside.size() != m_to.size())
            return false;
        std::vector<T> moved;
        moved.reserve(m_from.size());
        for (size_t j = 0; j < m_from.size(); ++j)
            moved.push_back(m_from[j] < 0 ? fill(j) : std::move(beside[size_t(m_from[j])]));
        beside = std::move(moved);
        return true;
    }

private:
    std::vector<int> m_to;
    std::vector<int> m_from;
};

// A list whose entries other blocks hold by position, and how one store
// moved them.
struct zemListChange
{
    enum class List
    {
        DataLogs,      // the 60 log slots: a log row's LOG_REF
        LogIds,        // one log's ids: a sheet's Log Data block
        BufferColumns, // one R/W buffer's columns: a sheet's RW-buffer block
    };

    List list = List::DataLogs;
    zemListMove move;
    // The log or buffer as its holders name it, before the store: its setup
    // name and, for a buffer, its number.
    wxString name;
    uint16_t number = 0;
    // A buffer's holder of another number finds this one by name when no
    // other buffer of the name has that number and this is the first.
    bool firstOfName = true;
    std::vector<uint16_t> otherNumbersOfName;
    // The entries now, for holders that keep something per entry.
    std::vector<zemIdReference> ids;
    std::vector<zemBufferColumn> columns;

    // Whether a holder naming a log or buffer so names this list.
    bool Names(const wxString& holderName, uint16_t holderNumber) const;
    // "the ids of the data log "Hourly"" and its kin, for the user.
    wxString Describe() const;
};

// Every block of the setup follows the changes; blocks that hold positions
// they cannot rewrite (kept as the unit sent them) are told to the user
// once. Changes that move nothing are passed over.
void zemFollowListChanges(zemSetupData& setup, const std::vector<zemListChange>& changes);
// The blocks that could not follow, without telling anyone.
std::vector<zemSetupBlock*> zemFollowListChangesQuietly(zemSetupData& setup, const std::vector<zemListChange>& changes);
