#pragma once

#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "setup/zemAdditionalDataBlock.h"

class zemFlowComputer;
class zemSetupData;

// The FAT check schedule as the FAT page keeps it: deep copies of the items
// of the setup's first ADDD block of kind 2.
using zemFatItemList = std::vector<std::unique_ptr<zemFatCheckItem>>;

// A new item with the same moment, flags and pairs; the caller owns it.
std::unique_ptr<zemFatCheckItem> zemCloneFatItem(const zemFatCheckItem& item);

// The first ADDD block of kind 2 in slot order, or null.
zemAdditionalDataBlock* zemFindFatBlock(zemSetupData& setup);
zemFatItemList zemLoadFatItems(zemSetupData& setup);
// Copies of `items` into the FAT block, which is made when missing and removed
// when `items` is empty; then the calculation script follows them.
void zemStoreFatItems(zemSetupData& setup, const zemFatItemList& items);
// The source's items replace ours; a source without any removes ours.
void zemImportFatItems(zemSetupData& source, zemSetupData& target);

// The 8 date/time bytes of a moment (second .. hundredths).
void zemSetFatItemMoment(zemFatCheckItem& item, const wxDateTime& moment);
// The moment the bytes stand for; invalid for bytes no calendar holds.
wxDateTime zemFatItemMoment(zemFlowComputer& unit, const zemFatCheckItem& item);
// The moment of an item made by "New" after `items`: now (milliseconds 0) for
// an empty list or a last item whose moment is invalid; otherwise the last
// moment plus the interval of the last two when it is positive, else one hour.
wxDateTime zemNextFatMoment(zemFlowComputer& unit, const zemFatItemList& items, const wxDateTime& now);
// "Ignore Hour, ..., Resume Normal Operation": the checks that are off and the resume flag.
wxString zemFatItemSummary(const zemFatCheckItem& item);
