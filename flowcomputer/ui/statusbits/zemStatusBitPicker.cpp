/*
 * Translates between a digital output's alarm entries and the tick tree's records, in both
 * directions. The constructor sets the unit and then builds the tree, so ticks can be set as soon
 * as the object exists.
 */
#include "ui/statusbits/zemStatusBitPicker.h"

#include <memory>

#include "setup/zemGenericIO.h"

zemStatusBitPicker::zemStatusBitPicker(wxWindow* parent, zemFlowComputer* unit)
    : zemCheckStatusBitTree(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 250),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT)
{
    SetMinSize(wxSize(300, 250));
    SetUnit(unit);
    BuildGroups();
}

zemAlarmBitPicker* zemStatusBitPicker::Make(wxWindow* parent, zemFlowComputer* unit)
{
    return new zemStatusBitPicker(parent, unit);
}

void zemStatusBitPicker::SetStatusIds(const std::vector<zemDigitalOutputAlarm*>& alarms)
{
    std::vector<std::unique_ptr<zemStatusBitSelection>> owned;
    std::vector<zemStatusBitSelection*> records;
    for (const zemDigitalOutputAlarm* alarm : alarms)
    {
        if (!alarm)
            continue;
        // The records live only until this method returns: owned frees them, records merely points
        // at them.
        owned.emplace_back(new zemStatusBitSelection(alarm->GetId(), alarm->GetMask()));
        records.push_back(owned.back().get());
    }
    zemStatusBitTree::SetStatusIds(records);
}

std::vector<zemDigitalOutputAlarm*> zemStatusBitPicker::GetTickedBits()
{
    std::vector<zemDigitalOutputAlarm*> alarms;
    for (zemStatusBitSelection* record : GetCheckedBits())
    {
        // GetCheckedBits hands its records over, so each is freed once copied; the new alarms
        // belong to the caller.
        alarms.push_back(new zemDigitalOutputAlarm(record->id, record->mask));
        delete record;
    }
    return alarms;
}
