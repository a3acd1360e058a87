/*
 * Decides which alarm triggers remain after a store and how one of them is printed, without
 * needing a window. Both functions treat a mask as a set of bits: merging ORs together the bits of
 * equal ids, and printing clears each bit it has described, so that whatever is left can be shown
 * as unknown.
 */
#include "pages/logging/zemFixedLogRules.h"

#include <memory>

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "ui/statusbits/zemStatusBitModel.h"

std::vector<zemAlarmTrigger> zemMergeTriggers(const std::vector<zemStatusBitSelection*>& ticked,
                                              const std::vector<zemAlarmTrigger*>& old,
                                              const std::function<bool(const zemIdReference&)>& shown)
{
    std::vector<zemAlarmTrigger> out;
    for (const zemStatusBitSelection* selection : ticked)
    {
        // A selection with no ticked bit makes no entry, so an id whose bits were all cleared
        // disappears from the result.
        if (!selection || selection->mask == 0)
            continue;
        bool merged = false;
        for (zemAlarmTrigger& entry : out)
            if (entry.reference == selection->id)
            {
                // Two selections of one id with masks 0x1 and 0x4 end as a single entry with 0x5.
                entry.mask |= selection->mask;
                merged = true;
            }
        if (!merged)
            out.push_back(zemAlarmTrigger{selection->id, selection->mask});
    }
    // An old entry whose id is shown is not copied, because the ticks above already speak for it
    // and copying would bring back bits that were unticked.
    for (const zemAlarmTrigger* entry : old)
        if (entry && !shown(entry->reference))
            out.push_back(*entry);
    return out;
}

std::vector<std::pair<wxString, wxString>> zemAlarmEntryRows(const zemAlarmTrigger& entry, zemFCIdManager& dictionary,
                                                             const std::function<wxString(uint32_t)>& textOf)
{
    std::vector<std::pair<wxString, wxString>> rows;
    zemIdType* id = entry.reference.GetId(dictionary);
    const wxString name = id ? id->GetFullName() : wxString();
    auto first = [&] { return rows.empty() ? name : wxString(" "); };
    uint32_t remaining = entry.mask;
    // Without a usable id there are no descriptions to look up, so the whole mask falls through to
    // the unknown row.
    if (!zemIdType::IsEmptyId(id))
    {
        std::vector<std::unique_ptr<zemStatusMask>> bits;
        for (zemStatusMask* bit : zemStatusMask::GetStatusMasks(id, entry.reference.GetElementIndex()))
            bits.emplace_back(bit);
        for (const auto& bit : bits)
        {
            if (!(bit->GetMask() & remaining))
                continue;
            // With mask 0x7 and described bits 0x1 and 0x2, two text rows are added and 0x4
            // remains for "Unknown: 0x00000004".
            remaining &= ~bit->GetMask();
            const wxString cell = first();
            rows.emplace_back(cell, textOf(bit->GetTextId()));
        }
    }
    if (remaining)
    {
        const wxString cell = first();
        rows.emplace_back(cell, wxString::Format(zemTranslate("Unknown: 0x%08X"), remaining));
    }
    return rows;
}
