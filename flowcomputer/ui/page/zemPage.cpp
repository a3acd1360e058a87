#include "ui/page/zemPage.h"

#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/zemCommon.h"
#include "report/zemTabPageWnd.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "ui/page/zemPageFocus.h"
#include "unit/zemFlowComputer.h"

const char* const zemBasePage::READ_ONLY_TEXT = "This page is readonly, any changes made will be ignored!";

zemSetupWindowCallback* zemGetSetupWindowCallback(zemUnit* unit)
{
    zemTabPageWnd* window = unit ? unit->GetSetupWindow() : nullptr;
    return dynamic_cast<zemSetupWindowCallback*>(window);
}

namespace
{
// Locks the text fields at and below the window that take typing now, and
// notes them. A choice keeps its own text: it is chosen, not typed. An editor
// of its own (a code page's) has its own read-only state: a locked one would
// not even load.
void LockTypingFields(wxWindow* window, std::vector<wxWeakRef<wxWindow>>& locked)
{
    if (dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxComboCtrl*>(window))
        return;
    if (auto* text = dynamic_cast<wxTextCtrl*>(window); text && text->IsEditable())
    {
        text->SetEditable(false);
        locked.emplace_back(window);
    }
    for (wxWindow* child : window->GetChildren())
        LockTypingFields(child, locked);
}
} // namespace

zemBasePage::zemBasePage()
{
    Bind(wxEVT_SIZE, &zemBasePage::OnSize, this);
    Bind(wxEVT_CHILD_FOCUS, &zemBasePage::SetLastFocus, this);
    Bind(wxEVT_CREATE, &zemBasePage::OnWindowCreated, this);
    Bind(wxEVT_CHAR_HOOK, &zemBasePage::OnCharHook, this);
}

void zemBasePage::OnCharHook(wxKeyEvent& event)
{
    // The page's own walk (zemPageFocus.h); a page inside a page walks first.
    if (!zemMoveFocus(this, event))
        event.Skip();
}

void zemBasePage::LockTyping(wxWindow* from, bool locked)
{
    if (!locked)
    {
        for (const wxWeakRef<wxWindow>& field : m_lockedFields)
            if (auto* text = field ? dynamic_cast<wxTextCtrl*>(field.get()) : nullptr)
                text->SetEditable(true);
        m_lockedFields.clear();
        return;
    }
    LockTypingFields(from, m_lockedFields);
}

void zemBasePage::OnWindowCreated(wxWindowCreateEvent& event)
{
    if (m_readOnly && event.GetWindow() && event.GetWindow() != this)
        LockTyping(event.GetWindow(), true);
    event.Skip();
}

zemBasePage::~zemBasePage() = default;

bool zemBasePage::CreatePageWindow(wxWindow* parent)
{
    return Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxPanelNameStr);
}

void zemBasePage::DestroyPage()
{
    // A page whose window exists goes with the window tree's rules.
    if (GetHandle() || GetParent())
        Destroy();
    else
        delete this;
}

void zemBasePage::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (!GetHandle())
        return;
    LockTyping(this, readOnly);
    if (!readOnly || m_banner)
        return;
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_banner = new wxStaticText(this, wxID_ANY, zemTranslate(READ_ONLY_TEXT), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL);
    m_banner->SetBackgroundColour(wxColour(255, 0, 0));
    m_banner->SetForegroundColour(wxColour(255, 255, 255));
    m_banner->SetFont(bold);
    wxFlexGridSizer* outer = new wxFlexGridSizer(1, 2, 0);
    outer->AddGrowableCol(0, 1);
    outer->Add(m_banner, 1, wxEXPAND, 0);
    // The page's own layout lives on inside the new sizer; a page without
    // one has the banner alone.
    if (wxSizer* content = GetSizer())
    {
        SetSizer(nullptr, false);
        outer->Add(content, 1, wxEXPAND, 0);
        outer->AddGrowableRow(1, 1);
    }
    SetSizer(outer, false);
    Layout();
}

zemSetupBlock* zemBasePage::PageBlock(uint32_t tag)
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return nullptr;
    if (zemSetupBlock* block = setup->FindBlock(tag))
        return block;
    if (!IsReadOnly())
    {
        zemSetupBlock* block = setup->CreateBlock(tag);
        if (block && !setup->AddBlock(block))
        {
            delete block;
            return nullptr;
        }
        return block;
    }
    for (const std::unique_ptr<zemSetupBlock>& block : m_defaultBlocks)
        if (block->GetType() == tag)
            return block.get();
    zemSetupBlock* block = setup->CreateBlock(tag);
    if (block)
        m_defaultBlocks.emplace_back(block);
    return block;
}

void zemBasePage::ShowHelp()
{
    zemMainCallback* host = zemGetMainCallback();
    if (host && m_classInfo)
        host->HelpDisplay(m_classInfo->GetClassName() + ".htm");
}

void zemBasePage::DoLayout()
{
    Layout();
}

void zemBasePage::SetLastFocus(wxChildFocusEvent& event)
{
    m_lastFocus = event.GetWindow();
    event.Skip();
    // The toolkit may still give the focus to a window that only holds
    // controls (the page, a panel of it) when it comes from outside: it goes
    // on to the first of them, or the last when Shift+Tab brought it.
    wxWindow* focused = wxWindow::FindFocus();
    if (!focused || (focused != this && !IsDescendant(focused)) || !zemHoldsFocusStops(focused))
        return;
    const bool backward = wxGetKeyState(WXK_SHIFT);
    wxWeakRef<wxWindow> holder(focused);
    CallAfter([holder, backward]() {
        if (!holder || wxWindow::FindFocus() != holder.get())
            return;
        const std::vector<wxWindow*> stops = zemPageFocusOrder(holder.get());
        if (!stops.empty())
            (backward ? stops.back() : stops.front())->SetFocusFromKbd();
    });
}

bool zemBasePage::Layout()
{
    if (m_printing)
        return false;
    const bool laid = wxPanel::Layout();
    zemPageFocusChain(this);
    return laid;
}

void zemBasePage::OnSize(wxSizeEvent& event)
{
    DoLayout();
    // A page laying itself out in its own way gets the focus chain too.
    zemPageFocusChain(this);
    event.Skip(false);
}

zemBasePage* zemCreatePageFor(zemPageClassInfo* info, zemFlowComputer* unit, wxWindow* parent)
{
    zemPageFactory factory = info ? info->GetFactory() : nullptr;
    zemBasePage* page = factory ? factory() : nullptr;
    if (!page)
        return nullptr;
    page->SetUnit(unit);
    page->SetClassInfo(info);
    page->CreatePageWindow(parent);
    return page;
}
