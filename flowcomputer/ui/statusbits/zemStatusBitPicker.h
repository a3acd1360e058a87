#pragma once

#include "ui/statusbits/zemAlarmBitPicker.h"
#include "ui/statusbits/zemStatusBitTree.h"

// The digital output's alarm bits chosen in a tick tree of the unit's
// status bits: the output's alarm entries go in and come out as
// {status id reference, mask}, the bits of one id and stream merged.
class zemStatusBitPicker : public zemCheckStatusBitTree, public zemAlarmBitPicker
{
public:
    // Builds the standard groups of the unit at once.
    zemStatusBitPicker(wxWindow* parent, zemFlowComputer* unit);
    static zemAlarmBitPicker* Make(wxWindow* parent, zemFlowComputer* unit);

    wxWindow* GetPickerWindow() override { return this; }
    void SetStatusIds(const std::vector<zemDigitalOutputAlarm*>& alarms) override;
    std::vector<zemDigitalOutputAlarm*> GetTickedBits() override;
};
