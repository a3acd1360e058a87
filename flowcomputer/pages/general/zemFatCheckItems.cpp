/*
 * Carries FAT items between a setup and free-standing lists, and converts their moments to and
 * from the stored bytes. In the setup they live in the additional-data block whose data type is
 * FAT; that block is created when there are items to keep and removed when there are none. Items
 * cross in either direction as deep copies, so a list can be edited without touching the setup.
 * Storing and importing both end by having the calculation script rebuilt.
 */
#include "pages/general/zemFatCheckItems.h"

#include "common/zemCommon.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kAdditional = zemMakeTag("ADDD");
constexpr uint32_t kCalc = zemMakeTag("CALC");

// Packs four bytes with the lowest first: 30, 15, 8, 5 give 0x05080F1E. Each byte is widened
// before the shift, since one of 128 or more shifted by 24 would overflow a signed int.
uint32_t Word(const zemFatCheckItem& item, size_t first)
{
    return uint32_t(item.timeDate[first]) | uint32_t(item.timeDate[first + 1]) << 8 |
           uint32_t(item.timeDate[first + 2]) << 16 | uint32_t(item.timeDate[first + 3]) << 24;
}

// The block is emptied before the copying starts, so `items` must not be the block's own list.
void Fill(zemAdditionalDataBlock& block, const zemFatItemList& items)
{
    block.GetFatItems().clear();
    for (const auto& item : items)
        block.GetFatItems().push_back(zemCloneFatItem(*item));
}

void RemoveFatBlock(zemSetupData& setup)
{
    if (zemAdditionalDataBlock* block = zemFindFatBlock(setup))
    {
        setup.RemoveBlock(block);
        delete block;
    }
}

zemAdditionalDataBlock* FindOrAddFatBlock(zemSetupData& setup)
{
    if (zemAdditionalDataBlock* block = zemFindFatBlock(setup))
        return block;
    auto* block = dynamic_cast<zemAdditionalDataBlock*>(setup.CreateBlock(kAdditional));
    if (!block)
        return nullptr;
    // A setup may hold other blocks with the same tag; without this type zemFindFatBlock would
    // pass over the new one.
    block->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
    // A block the setup does not take still belongs to this function and has to be deleted here.
    if (!setup.AddBlock(block))
    {
        delete block;
        return nullptr;
    }
    return block;
}

// Does nothing when the setup has no CALC block or when that block does not own a FAT script.
void RebuildScript(zemSetupData& setup)
{
    if (auto* script = dynamic_cast<zemFatCheckScriptOwner*>(setup.FindBlock(kCalc)))
        script->RebuildScript();
}
} // namespace

// The pairs are duplicated one by one, so neither item sees later changes to the other's values.
std::unique_ptr<zemFatCheckItem> zemCloneFatItem(const zemFatCheckItem& item)
{
    auto copy = std::make_unique<zemFatCheckItem>();
    copy->timeDate = item.timeDate;
    copy->SetFlagByte(item.GetFlagByte());
    for (const auto& pair : item.values)
        copy->values.push_back(std::make_unique<zemIdValuePair>(*pair));
    return copy;
}

zemAdditionalDataBlock* zemFindFatBlock(zemSetupData& setup)
{
    for (zemSetupBlock* block : setup.FindBlocks({kAdditional}))
        if (auto* additional = dynamic_cast<zemAdditionalDataBlock*>(block))
            if (additional->GetDataType() == zemAdditionalDataBlock::TYPE_FAT)
                return additional;
    return nullptr;
}

zemFatItemList zemLoadFatItems(zemSetupData& setup)
{
    zemFatItemList items;
    if (zemAdditionalDataBlock* block = zemFindFatBlock(setup))
        for (const auto& item : block->GetFatItems())
            items.push_back(zemCloneFatItem(*item));
    return items;
}

// An empty list removes the block instead of leaving an empty one. The script is rebuilt in either
// case, because it has to follow deletions too.
void zemStoreFatItems(zemSetupData& setup, const zemFatItemList& items)
{
    if (items.empty())
        RemoveFatBlock(setup);
    else if (zemAdditionalDataBlock* block = FindOrAddFatBlock(setup))
        Fill(*block, items);
    RebuildScript(setup);
}

// The target ends up with the source's items in place of its own, not added to them; a source
// without a FAT block therefore removes the target's.
void zemImportFatItems(zemSetupData& source, zemSetupData& target)
{
    if (zemAdditionalDataBlock* from = zemFindFatBlock(source))
    {
        // When source and target are the same setup, Fill would clear the very list it is about to
        // copy.
        if (from != zemFindFatBlock(target))
            if (zemAdditionalDataBlock* block = FindOrAddFatBlock(target))
                Fill(*block, from->GetFatItems());
    }
    else
        RemoveFatBlock(target);
    RebuildScript(target);
}

// An invalid moment leaves the item's bytes as they were.
void zemSetFatItemMoment(zemFatCheckItem& item, const wxDateTime& moment)
{
    if (!moment.IsValid())
        return;
    item.timeDate[0] = uint8_t(moment.GetSecond());
    item.timeDate[1] = uint8_t(moment.GetMinute());
    item.timeDate[2] = uint8_t(moment.GetHour());
    item.timeDate[3] = uint8_t(moment.GetWeekDay());
    item.timeDate[4] = uint8_t(moment.GetDay());
    item.timeDate[5] = uint8_t(moment.GetMonth() + 1);
    item.timeDate[6] = uint8_t(moment.GetYear() % 100);
    // Hundredths fit in one byte where milliseconds would not: 750 is stored as 75, and 759 as 75
    // too.
    item.timeDate[7] = uint8_t(moment.GetMillisecond() / 10);
}

// The first word holds second, minute, hour and weekday, the second day, month, year and
// hundredths. The result can be invalid, so callers check it before doing arithmetic.
wxDateTime zemFatItemMoment(zemFlowComputer& unit, const zemFatCheckItem& item)
{
    return unit.DecodeDateTime(Word(item, 0), Word(item, 4));
}

// Continues the spacing of the last two items: after 06:00 and 08:00 comes 10:00. A single item at
// 08:00 is followed by 09:00, and an empty list starts at the current whole second.
wxDateTime zemNextFatMoment(zemFlowComputer& unit, const zemFatItemList& items, const wxDateTime& now)
{
    wxDateTime moment = now;
    moment.SetMillisecond(0);
    if (items.empty())
        return moment;
    const wxDateTime last = zemFatItemMoment(unit, *items.back());
    // Adding to a moment no calendar holds would assert; start again from now.
    if (!last.IsValid())
        return moment;
    wxTimeSpan step = wxTimeSpan::Hour();
    if (items.size() >= 2)
    {
        const wxDateTime before = zemFatItemMoment(unit, *items[items.size() - 2]);
        // Equal or descending moments would give a step of zero or less, so they fall back to one
        // hour.
        if (before.IsValid() && last.IsLaterThan(before))
            step = last - before;
    }
    return last + step;
}

// Names only what departs from a full check. With millisecond and year unchecked and resume set,
// it reads "Ignore Millisecond, Ignore Year, Resume Normal Operation" before translation; with all
// checks on and no resume it is empty.
wxString zemFatItemSummary(const zemFatCheckItem& item)
{
    const std::pair<bool, const char*> parts[] = {
        {!item.checkHour, "Ignore Hour"},     {!item.checkMinute, "Ignore Minute"},
        {!item.checkSecond, "Ignore Second"}, {!item.checkMillisecond, "Ignore Millisecond"},
        {!item.checkDay, "Ignore Day"},       {!item.checkMonth, "Ignore Month"},
        {!item.checkYear, "Ignore Year"},     {item.resume, "Resume Normal Operation"}};
    wxString summary;
    for (const auto& part : parts)
        if (part.first)
            summary += (summary.empty() ? "" : ", ") + zemTranslate(part.second);
    return summary;
}
