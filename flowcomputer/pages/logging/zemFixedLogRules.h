#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"
#include "setup/zemAlarmLogBlocks.h"

class zemFCIdManager;
struct zemStatusBitSelection;

// Rules of the fixed-log pages (alarm details, alarm list, audit and power
// log) without a window.

// The alarm entries after a store: one per ticked status id with the OR of
// its ticked bits, in the tree's order, then the old entries of status ids
// the tree does not show, unchanged.
std::vector<zemAlarmTrigger> zemMergeTriggers(const std::vector<zemStatusBitSelection*>& ticked,
                                              const std::vector<zemAlarmTrigger*>& old,
                                              const std::function<bool(const zemIdReference&)>& shown);

// The printed rows of one alarm entry: {status id cell, bit text}. The
// status id's full name on the first row, " " on later ones; a row per
// described bit the mask covers, then one "Unknown: 0x%08X" row for bits
// no described bit covers.
std::vector<std::pair<wxString, wxString>> zemAlarmEntryRows(const zemAlarmTrigger& entry, zemFCIdManager& dictionary,
                                                             const std::function<wxString(uint32_t)>& textOf);
