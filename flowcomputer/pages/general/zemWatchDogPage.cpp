#include "pages/general/zemWatchDogPage.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>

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
    for (const char* seconds : {"5", "10", "15", "20", "30", "60"})
        m_timeouts.Add(zemTranslate(seconds));
}

void zemWatchDogPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    m_enabled = new wxCheckBox(this, wxID_ANY, "Watchdog Enabled:", wxDefaultPosition, wxDefaultSize,
                               wxCHK_2STATE | wxALIGN_RIGHT);
    grid->Add(m_enabled);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, "Watchdog Timeout:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_timeout = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, m_timeouts);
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
    if (!block || !m_enabled)
        return;
    m_enabled->SetValue(block->GetEnabled() != 0);
    // A time-out the list does not offer keeps the selection: storing then writes that entry.
    const int found = m_timeout->FindString(wxString::Format(zemTranslate("%d"), int(block->GetTimeout())));
    if (found != wxNOT_FOUND)
        m_timeout->SetSelection(found);
}

void zemWatchDogPage::Store()
{
    auto* block = dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(GetUnit(), kTag));
    if (!block || !m_enabled)
        return;
    block->SetEnabled(m_enabled->GetValue() ? 1 : 0);
    long seconds = 0;
    if (m_timeout->GetStringSelection().ToLong(&seconds))
        block->SetTimeout(uint8_t(seconds));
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
    auto* source = dynamic_cast<zemWatchDogPage*>(dragged);
    if (!source)
        return false;
    m_source = source->m_target;
    m_attached = true;
    return true;
}

bool zemWatchDogPage::Import()
{
    auto* source = m_source ? dynamic_cast<zemWatchDogBlock*>(m_source->FindBlock(kTag)) : nullptr;
    if (!source)
        return false;
    zemSetupData* target = m_target ? m_target : (GetUnit() ? GetUnit()->GetSetupData() : nullptr);
    auto* block = dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(target, kTag));
    if (!block)
        return false;
    block->SetEnabled(source->GetEnabled());
    block->SetTimeout(source->GetTimeout());
    return true;
}
