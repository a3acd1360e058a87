#include "pages/logging/zemLoggingTab.h"

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/wupdlock.h>

#include "common/zemCommon.h"
#include "common/zemPageContainer.h"
#include "unit/zemFlowComputer.h"

namespace
{
struct Entry
{
    const char* title;
    const char* className;
    int pageNumber;
};
// Audit and power log share one security entry.
const Entry kPages[] = {
    {"Data Logs", "zemLoggingPage", 16},        {"Audit Log", "zemAuditLogPage", 7},
    {"Power Log", "zemPowerLogPage", 7},        {"R/W Buffers", "zemBuffersPage", 3},
    {"Alarm Details", "zemAlarmDetailsPage", 17}, {"Alarm List", "zemAlarmListPage", 18},
};
} // namespace

zemLoggingTab::zemLoggingTab()
{
    Bind(wxEVT_TOGGLEBUTTON, &zemLoggingTab::OnPageButton, this, ID_FIRST_BUTTON, ID_LAST_BUTTON);
}

zemLoggingTab::~zemLoggingTab()
{
    StoreAndDestroy(false);
    ReleaseRecords();
}

void zemLoggingTab::ReleaseRecords()
{
    for (zemPageClassInfo* info : m_pageList)
        info->Release();
    m_pageList.clear();
    m_buttonOf.clear();
    m_buttons.clear();
}

std::vector<zemPageClassInfo*> zemLoggingTab::BuildPageList()
{
    std::vector<zemPageClassInfo*> records;
    for (const Entry& entry : kPages)
        records.push_back(CPageClassInfo::Create(entry.pageNumber, zemFindPageFactory(entry.className),
                                                 entry.className, zemTranslate(entry.title), wxBitmap(), wxString(),
                                                 0, false));
    return records;
}

void zemLoggingTab::CreateControls()
{
    m_child = nullptr;
    m_current = nullptr;
    ReleaseRecords();
    m_pageList = BuildPageList();
    zemFlowComputer* unit = GetUnit();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (size_t i = 0; i < m_pageList.size(); ++i)
    {
        zemPageClassInfo* info = m_pageList[i];
        const bool hidden = unit && unit->IsItemHidden(uint32_t(info->GetPageNumber()));
        info->SetChecked(!hidden, false);
        info->Apply();
        if (hidden)
            continue;
        auto* button = new wxToggleButton(this, ID_FIRST_BUTTON + int(i), info->GetTitle());
        row->Add(button, 0, wxLEFT, 5);
        m_buttons.push_back(button);
        m_buttonOf[info] = button;
    }
    row->AddStretchSpacer(1);
    m_container = new zemPageContainer(this, true, true);

    auto* sizer = new wxFlexGridSizer(2, 1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(1);
    sizer->Add(row, 1, wxEXPAND | wxALL, 5);
    sizer->Add(m_container, 1, wxEXPAND);
    SetSizer(sizer);
    SetMinSize(wxSize(0, 0));
    Layout();
}

wxToggleButton* zemLoggingTab::GetButton(zemPageClassInfo* info) const
{
    auto found = m_buttonOf.find(info);
    return found == m_buttonOf.end() ? nullptr : found->second;
}

bool zemLoggingTab::ValidateChild()
{
    return !m_child || m_child->IsReadOnly() || m_child->Validate();
}

bool zemLoggingTab::Validate()
{
    return ValidateChild();
}

void zemLoggingTab::Store()
{
    if (m_child && !m_child->IsReadOnly())
        m_child->Store();
}

void zemLoggingTab::SetReadOnly(bool readOnly)
{
    // Each child gets its own state from the unit's security.
    SetReadOnlyFlag(readOnly);
}

bool zemLoggingTab::StoreAndDestroy(bool store)
{
    if (!m_child)
        return true;
    wxLogDebug("zemLoggingTab::StoreAndDestroy");
    if (store && !m_child->IsReadOnly())
    {
        if (!ValidateChild())
            return false;
        m_child->Store();
    }
    zemPage* child = m_child;
    m_child = nullptr;
    child->BeforeDestroy();
    child->DestroyPage();
    return true;
}

void zemLoggingTab::Extract()
{
    wxLogDebug("zemLoggingTab::Extract");
    StoreAndDestroy(false);
    m_current = nullptr;
    if (!m_pageList.empty())
        SelectRecord(m_pageList.front());
}

void zemLoggingTab::SelectPage(zemPageClassInfo* info)
{
    // From outside the folder: the shown page is left as a click leaves it,
    // so that no second child is made beside it. A page the unit's
    // security hides is not shown by any way in.
    if (info && GetUnit() && GetUnit()->IsItemHidden(uint32_t(info->GetPageNumber())))
        return;
    SelectRecord(info && StoreAndDestroy(true) ? info : nullptr);
}

void zemLoggingTab::SelectRecord(zemPageClassInfo* info)
{
    for (wxToggleButton* button : m_buttons)
        button->SetValue(false);
    if (info)
    {
        if (wxToggleButton* button = GetButton(info))
            button->SetValue(true);
        m_current = info;
        ShowChild();
    }
    else if (m_current)
    {
        if (wxToggleButton* button = GetButton(m_current))
            button->SetValue(true);
    }
}

void zemLoggingTab::ShowChild()
{
    if (!m_current || !m_container || m_child)
        return;
    wxWindowUpdateLocker frozen(this);
    m_child = zemShowChildPage(m_current, GetUnit(), m_container);
    if (!m_child)
        return;
    m_child->Layout();
    m_container->Layout();
    m_container->SetVirtualSize(m_child->GetMinSize());
    m_container->SetScrollRate(1, 1);
}

void zemLoggingTab::OnPageButton(wxCommandEvent& event)
{
    const size_t index = size_t(event.GetId() - ID_FIRST_BUTTON);
    if (index < m_pageList.size() && StoreAndDestroy(true))
        SelectRecord(m_pageList[index]);
    else
        SelectRecord(nullptr);
}

void zemLoggingTab::BeforeDestroy()
{
    StoreAndDestroy(false);
}

zemPageClassInfo* zemLoggingTab::FindPageInfo(uint32_t pageKey)
{
    for (zemPageClassInfo* info : m_pageList)
        if (uint32_t(info->GetPageNumber()) == pageKey)
            return info;
    return nullptr;
}

bool zemLoggingTab::HandleCommand(int command)
{
    return m_child && !m_child->IsReadOnly() && m_child->HandleCommand(command);
}

int zemLoggingTab::GetCommandState()
{
    return m_child ? m_child->GetCommandState() : 0;
}

int zemLoggingTab::GetEditCommandState()
{
    if (!m_child)
        return 0;
    return m_child->IsReadOnly() ? m_child->GetCommandState() : m_child->GetEditCommandState();
}

void zemLoggingTab::DoCommand(int command)
{
    if (m_child && !m_child->IsReadOnly())
        m_child->DoCommand(command);
}
