#pragma once

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/page/zemPage.h"

class wxCheckBox;
class wxTextCtrl;
class zemAnalogueOutput;
class zemIDComboBox;

// "Analogue" of the Hardware folder: the id driving the current output, its
// minimum and maximum, the absolute flag and the current range. It edits the
// HARD block's own output; nothing is written before Store.
class zemAnalogOutputPage : public zemPrintedPage
{
public:
    static zemBasePage* Create() { return new zemAnalogOutputPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    zemIDComboBox* GetIdChooser() const { return m_id; }
    wxTextCtrl* GetMinimumText() const { return m_min; }
    wxTextCtrl* GetMaximumText() const { return m_max; }
    wxCheckBox* GetAbsoluteBox() const { return m_absolute; }
    zemCodedChoice* GetRangeChoice() const { return m_range; }

private:
    // The output of the setup's HARD block, looked up at every use.
    zemAnalogueOutput* Output();

    zemIDComboBox* m_id = nullptr;
    wxTextCtrl* m_min = nullptr;
    wxTextCtrl* m_max = nullptr;
    wxCheckBox* m_absolute = nullptr;
    zemCodedChoice* m_range = nullptr;
    zemShownNumber m_shownMin;
    zemShownNumber m_shownMax;
};
