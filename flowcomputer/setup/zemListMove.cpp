/*
 * Records how the entries of a list moved when it was stored, and lets the setup's blocks adjust
 * the positions they hold. A move is a pair of tables, old to new and new to old, both filled by
 * FromOrigins so that they stay mirror images. The follow functions offer each change that moves
 * something to every block in slot order. One gathers the blocks that refuse, and the other turns
 * refusals into a single warning.
 */
#include "setup/zemListMove.h"

#include <algorithm>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"

zemListMove::zemListMove(size_t n) : m_to(n), m_from(n)
{
    for (size_t i = 0; i < n; ++i)
        m_to[i] = m_from[i] = int(i);
}

zemListMove zemListMove::FromOrigins(const std::vector<int>& origin, size_t oldSize)
{
    // Both tables start at -1, so an entry nobody claims reads as gone or new. With origin {2, 0,
    // -1} and an old size of 3, m_to becomes {1, -1, 0} and m_from {2, 0, -1}.
    zemListMove move;
    move.m_to.assign(oldSize, -1);
    move.m_from.assign(origin.size(), -1);
    for (size_t j = 0; j < origin.size(); ++j)
    {
        const int i = origin[j];
        // An old entry stands in one place only; a second claim is a new entry.
        if (i >= 0 && size_t(i) < oldSize && move.m_to[size_t(i)] < 0)
        {
            move.m_to[size_t(i)] = int(j);
            move.m_from[j] = i;
        }
    }
    return move;
}

zemListMove zemListMove::FromTargets(const std::vector<int>& to, size_t newSize)
{
    // The targets are turned into origins first, so both factories share one set of rules. When
    // two old entries aim at the same place the first keeps it, and a target outside the new list
    // counts as gone.
    std::vector<int> origin(newSize, -1);
    for (size_t i = 0; i < to.size(); ++i)
        if (to[i] >= 0 && size_t(to[i]) < newSize && origin[size_t(to[i])] < 0)
            origin[size_t(to[i])] = int(i);
    return FromOrigins(origin, to.size());
}

bool zemListMove::ChangesPlaces() const
{
    // An entry dropped from the end also counts as a change, since its -1 differs from its index.
    // Entries added at the end do not, because only old positions are looked at.
    for (size_t i = 0; i < m_to.size(); ++i)
        if (m_to[i] != int(i))
            return true;
    return false;
}

int zemListMove::To(size_t oldPosition) const
{
    return oldPosition < m_to.size() ? m_to[oldPosition] : -1;
}

int zemListMove::From(size_t newPosition) const
{
    return newPosition < m_from.size() ? m_from[newPosition] : -1;
}

bool zemListChange::Names(const wxString& holderName, uint16_t holderNumber) const
{
    if (holderName != name)
        return false;
    // Only buffers are told apart by number. If this is the first buffer "A" with number 1 and
    // another "A" has number 2, a holder of number 5 means this one and a holder of number 2 does
    // not.
    if (list != List::BufferColumns || holderNumber == number)
        return true;
    // As the sheet finds its buffer: the one of its name and number, else the first of its name.
    return firstOfName &&
           std::find(otherNumbersOfName.begin(), otherNumbersOfName.end(), holderNumber) == otherNumbersOfName.end();
}

wxString zemListChange::Describe() const
{
    switch (list)
    {
    case List::LogIds:
        return wxString::Format(zemTranslate("the ids of the data log \"%s\""), name);
    case List::BufferColumns:
        return wxString::Format(zemTranslate("the columns of the R/W buffer \"%s\""), name);
    case List::DataLogs:
        break;
    }
    return zemTranslate("the data logs' numbers");
}

std::vector<zemSetupBlock*> zemFollowListChangesQuietly(zemSetupData& setup, const std::vector<zemListChange>& changes)
{
    std::vector<zemSetupBlock*> refused;
    for (const zemListChange& change : changes)
    {
        if (!change.move.ChangesPlaces())
            continue;
        for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
        {
            // Slots may be empty. A block that refuses several changes is still listed once.
            zemSetupBlock* block = setup.GetBlock(slot);
            if (block && !block->FollowListChange(change) &&
                std::find(refused.begin(), refused.end(), block) == refused.end())
                refused.push_back(block);
        }
    }
    return refused;
}

void zemFollowListChanges(zemSetupData& setup, const std::vector<zemListChange>& changes)
{
    // Named are the lists some block could not follow.
    wxString lists;
    // The changes go through one at a time because the quiet function returns blocks, not the
    // change each of them refused.
    for (const zemListChange& change : changes)
        if (!zemFollowListChangesQuietly(setup, {change}).empty())
            lists += (lists.empty() ? wxString() : wxString(", ")) + change.Describe();
    if (lists.empty())
        return;
    zemMessageBox(wxString::Format(zemTranslate("These changed places: %s. A calculation sheet this program cannot "
                                                "read is kept as the unit sent it and could not follow them: its "
                                                "blocks may now read other values."),
                                   lists),
                  wxMessageBoxCaptionStr, wxOK | wxICON_WARNING);
}
