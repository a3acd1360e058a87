/*
 * Edits an on/off flag and a timeout kept in a setup block. Extract and Store move the two values
 * between controls and block. Import works between blocks instead: AttachSource first remembers
 * the setup behind the dragged page, and Import then copies from it into this page's target.
 */
#include "pages/general/zemWatchDogPage.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/zemCommon.h"
#include "pages/zemPageSupport.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("WDOG");
} // namespace

zemWatchDogPage::zemWatchDogPage()
{
    // The order and number of these texts must match the seconds array in CreateControls, which is
    // read with the same index.
    for (const char* seconds : {"5", "10", "15", "20", "30", "60"})
        m_timeouts.Add(zemTranslate(seconds));
}

void zemWatchDogPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    m_enabled = new zemKeptCheckBox(this, wxID_ANY, "Watchdog Enabled:", wxCHK_2STATE | wxALIGN_RIGHT);
    grid->Add(m_enabled);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, "Watchdog Timeout:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_timeout = new zemCodedChoice(this, wxID_ANY);
    const int seconds[] = {5, 10, 15, 20, 30, 60};
    // Each text is paired with its value in seconds, so the code is independent of translation:
    // index 3 shows the text for "20" and carries 20.
    for (size_t i = 0; i < m_timeouts.size(); ++i)
        m_timeout->AppendCode(m_timeouts[i], seconds[i]);
    m_timeout->SetSelection(0);
    line->Add(m_timeout, 0, wxRIGHT, 5);
    line->Add(new wxStaticText(this, wxID_ANY, "seconds"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(line);
    SetSizer(grid);
    DoLayout();
}

void zemWatchDogPage::Extract()
{
    auto* block = dynamic_cast<zemWatchDogBlock*>(PageBlock(kTag));
    // Testing m_enabled also covers m_timeout, as CreateControls makes both.
    if (!block || !m_enabled)
        return;
    m_enabled->ShowStored(block->GetEnabled());
    m_timeout->ShowCode(block->GetTimeout());
}

void zemWatchDogPage::Store()
{
    auto* block = dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(GetUnit(), kTag));
    if (!block || !m_enabled)
        return;
    block->SetEnabled(uint8_t(m_enabled->GetStored()));
    // The listed codes run from 5 to 60 and so fit the block's 8-bit value.
    block->SetTimeout(uint8_t(m_timeout->GetCode(block->GetTimeout())));
}

void zemWatchDogPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report || !m_enabled)
        return;
    zemPrintTextTable(report,
                      {{zemTranslate("Watchdog status:"), zemTranslate(m_enabled->GetValue() ? "Enabled" : "Disabled")},
                       {zemTranslate("Watchdog Timeout:"), m_timeout->GetStringSelection()}});
}

bool zemWatchDogPage::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    // A dragged block of another kind is refused, and any source attached earlier stays in place.
    auto* source = dynamic_cast<zemWatchDogPage*>(dragged);
    if (!source)
        return false;
    // This takes the dragged page's target, which may be null; Import then returns false.
    m_source = source->m_target;
    m_attached = true;
    return true;
}

bool zemWatchDogPage::Import()
{
    // Checked before the target is touched, so a source without this block adds nothing to the
    // target setup.
    auto* source = m_source ? dynamic_cast<zemWatchDogBlock*>(m_source->FindBlock(kTag)) : nullptr;
    if (!source)
        return false;
    // An explicitly set target takes precedence over the setup of the page's unit.
    zemSetupData* target = m_target ? m_target : (GetUnit() ? GetUnit()->GetSetupData() : nullptr);
    auto* block = dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(target, kTag));
    if (!block)
        return false;
    // The controls are not updated here; they show the imported values once Extract runs.
    block->SetEnabled(source->GetEnabled());
    block->SetTimeout(source->GetTimeout());
    return true;
}
