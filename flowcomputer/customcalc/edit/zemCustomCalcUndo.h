#pragma once

#include <cstdint>
#include <vector>

#include "customcalc/edit/zemCustomCalcEdits.h"

struct zemCustomCalcUndoEntry;

// The anchors and deleted marks of a sheet's blocks at one moment. A command
// that revives, re-anchors, creates or deletes blocks as a side effect takes
// them before it changes anything and adds what differs afterwards to its
// entry; a block it appended counts as deleted before.
class zemCustomCalcBlockStates
{
public:
    explicit zemCustomCalcBlockStates(zemCustomCalcSheet& sheet);
    void AddChanges(zemCustomCalcSheet& sheet, zemCustomCalcUndoEntry& entry) const;

    struct State
    {
        uint16_t row = 0;
        uint16_t column = 0;
        uint8_t deleted = 0;
    };

private:
    std::vector<State> m_log;
    std::vector<State> m_rwBuf;
};

// Undo puts back the cells an entry recorded before its command and the
// blocks' old anchors and deleted marks; redo writes the cells after and the
// new block states again. Entries joined by the chained flag go as one step,
// and in emulation mode the sheet is checked again afterwards. Both do
// nothing (and give false) at their end of the history.
bool Undo(const zemCustomCalcEditTarget& target);
bool Redo(const zemCustomCalcEditTarget& target);
