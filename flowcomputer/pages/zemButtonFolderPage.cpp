/*
 * Keeps at most one live child page under a row of toggle buttons. A click or an outside request
 * goes first through StoreAndDestroy, which may refuse, and then through SelectChild, which sets
 * the buttons and has ShowChild build the new child. m_childInfo holds the chosen record and
 * m_child the live window; the record outlasts the window. CreateControls has to run before
 * Extract, because Extract chooses among the buttons made there.
 */
#include "pages/zemButtonFolderPage.h"

#include <algorithm>

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/wrapsizer.h>
#include <wx/wupdlock.h>

#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemPageContainer.h"
#include "unit/zemFlowComputer.h"

zemButtonFolderPage::zemButtonFolderPage(const char* name) : m_name(name)
{
    Bind(wxEVT_TOGGLEBUTTON, &zemButtonFolderPage::OnToggleButton, this, ID_FIRST_BUTTON, ID_LAST_BUTTON);
}

zemButtonFolderPage::~zemButtonFolderPage()
{
    // KeepChildView still reads the record behind m_childInfo, so the child must end before the
    // records are released.
    StoreAndDestroy(false);
    ReleaseChildren();
}

void zemButtonFolderPage::ReleaseChildren()
{
    for (zemPageClassInfo* info : m_children)
        info->Release();
    m_children.clear();
    m_buttonOf.clear();
}

void zemButtonFolderPage::CreateControls()
{
    m_child = nullptr;
    m_childInfo = nullptr;
    ReleaseChildren();
    m_children = BuildPageList();
    m_buttons.clear();

    // Wraps onto more lines where the window is too narrow for one.
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    zemFlowComputer* unit = GetUnit();
    for (size_t i = 0; i < m_children.size(); ++i)
    {
        zemPageClassInfo* info = m_children[i];
        // Without a unit no child counts as hidden. A hidden child is unchecked and applied as
        // well, which is why the skip comes after Apply.
        const bool hidden = unit && unit->IsItemHidden(uint32_t(info->GetPageNumber()));
        info->SetChecked(!hidden, false);
        info->Apply();
        if (hidden)
            continue;
        // Ids follow the position in the whole list: a hidden child leaves a gap.
        auto* button = new wxToggleButton(this, ID_FIRST_BUTTON + int(i), info->GetTitle());
        m_buttons.push_back(button);
        buttons->Add(button, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 5);
        m_buttonOf[info] = button;
    }

    m_container = new zemPageContainer(this, true, true);
    // One column: row 0 keeps the buttons at their own height, and row 1, the container, takes all
    // spare height.
    auto* grid = new wxFlexGridSizer(1, 0, 0);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableRow(1, 1);
    grid->Add(buttons, 1, wxEXPAND | wxALL, 5);
    grid->Add(m_container, 1, wxEXPAND);
    SetSizer(grid);
    Layout();
}

void zemButtonFolderPage::ShowChild()
{
    // A live child blocks the making of another, so StoreAndDestroy must have cleared m_child
    // first.
    if (!m_childInfo || !m_container || m_child)
        return;
    wxWindowUpdateLocker frozen(this);
    m_child = zemShowChildPage(m_childInfo, GetUnit(), m_container, this);
    const auto kept = m_childViews.find(zemPageViewKey(*m_childInfo));
    if (auto* keeper = dynamic_cast<zemPageViewKeeper*>(m_child); keeper && kept != m_childViews.end())
        keeper->RestoreView(kept->second);
}

void zemButtonFolderPage::KeepChildView()
{
    // Only a child that implements zemPageViewKeeper has a view to keep; a newer view replaces the
    // one under the same key.
    if (auto* keeper = dynamic_cast<zemPageViewKeeper*>(m_child); keeper && m_childInfo)
        m_childViews[zemPageViewKey(*m_childInfo)] = keeper->SaveView();
}

wxString zemButtonFolderPage::SaveView()
{
    // The map holds the views of children already left, so the live child's current view is added
    // first. Two views give five fields: "2", key, view, key, view.
    KeepChildView();
    std::vector<wxString> fields{wxString::Format("%zu", m_childViews.size())};
    for (const auto& [key, view] : m_childViews)
    {
        fields.push_back(key);
        fields.push_back(view);
    }
    return zemJoinViewFields(fields);
}

void zemButtonFolderPage::RestoreView(const wxString& view)
{
    const std::vector<wxString> fields = zemSplitViewFields(view);
    unsigned long count = 0;
    // The count must agree with the number of fields: "2" needs 1 + 2 * 2 = 5. Any other text
    // leaves the kept views as they are.
    if (fields.empty() || !fields[0].ToULong(&count) || fields.size() != 1 + 2 * size_t(count))
        return;
    for (size_t i = 1; i + 1 < fields.size(); i += 2)
        m_childViews[fields[i]] = fields[i + 1];
    // A child made before this text arrived gets its view now; later ones get theirs in ShowChild.
    const auto kept = m_childInfo ? m_childViews.find(zemPageViewKey(*m_childInfo)) : m_childViews.end();
    if (auto* keeper = dynamic_cast<zemPageViewKeeper*>(m_child); keeper && kept != m_childViews.end())
        keeper->RestoreView(kept->second);
}

bool zemButtonFolderPage::StoreAndDestroy(bool store)
{
    if (!m_child)
        return true;
    wxLogDebug("%s::StoreAndDestroy", m_name);
    // A refusal can only come from here: with `store` false, or a read-only child, the child
    // always goes.
    if (store && !m_child->IsReadOnly())
    {
        // Whatever changes the child (a button, a page chosen elsewhere), an
        // edit still in a cell editor goes into it before it is checked.
        zemCommitOpenEditors(m_child);
        if (!ValidateChild())
            return false;
        m_child->Store();
    }
    // The view has to be read while the child still exists.
    KeepChildView();
    zemPage* child = m_child;
    // Cleared before the child is torn down, so a call that comes back to this page meanwhile
    // finds no child to end twice.
    m_child = nullptr;
    child->BeforeDestroy();
    child->DestroyPage();
    return true;
}

void zemButtonFolderPage::SelectChild(zemPageClassInfo* info)
{
    // SetValue sends no toggle event, so resetting the buttons does not lead back into
    // OnToggleButton.
    for (wxToggleButton* button : m_buttons)
        button->SetValue(false);
    if (!info)
    {
        // The count test keeps operator[] from inserting a null button for a record that has none.
        if (m_childInfo && m_buttonOf.count(m_childInfo))
            m_buttonOf[m_childInfo]->SetValue(true);
        return;
    }
    auto found = m_buttonOf.find(info);
    if (found != m_buttonOf.end())
        found->second->SetValue(true);
    m_childInfo = info;
    ShowChild();
}

void zemButtonFolderPage::SelectPage(zemPageClassInfo* info)
{
    // Tested before StoreAndDestroy, so asking for a hidden page leaves the shown child untouched.
    if (info && GetUnit() && GetUnit()->IsItemHidden(uint32_t(info->GetPageNumber())))
        return;
    // A null record and a refusal both pass null on: the child stays and its button is pressed
    // again.
    SelectChild(info && StoreAndDestroy(true) ? info : nullptr);
}

void zemButtonFolderPage::OnToggleButton(wxCommandEvent& event)
{
    // A child page's own toggle buttons may use the same ids.
    if (std::find(m_buttons.begin(), m_buttons.end(), event.GetEventObject()) == m_buttons.end())
    {
        event.Skip();
        return;
    }
    zemPageClassInfo* chosen = nullptr;
    // Clicking the shown child's own button also ends that child and builds it anew.
    if (StoreAndDestroy(true))
    {
        // Id 6003 gives index 3 of m_children, even when a child before it is hidden and has no
        // button.
        const int index = event.GetId() - ID_FIRST_BUTTON;
        if (index >= 0 && index < int(m_children.size()))
            chosen = m_children[size_t(index)];
    }
    SelectChild(chosen);
}

void zemButtonFolderPage::Extract()
{
    wxLogDebug("%s::Extract", m_name);
    // Edits in the live child are dropped here. The first child with a button is then shown,
    // whichever was shown before; with none, m_childInfo stays null.
    StoreAndDestroy(false);
    m_childInfo = nullptr;
    for (zemPageClassInfo* info : m_children)
        if (m_buttonOf.count(info))
        {
            SelectChild(info);
            return;
        }
}

void zemButtonFolderPage::Store()
{
    if (m_child && !m_child->IsReadOnly())
        m_child->Store();
}

bool zemButtonFolderPage::HandleCommand(int command)
{
    return m_child && !m_child->IsReadOnly() && m_child->HandleCommand(command);
}

int zemButtonFolderPage::GetEditCommandState()
{
    if (!m_child)
        return 0;
    return m_child->IsReadOnly() ? m_child->GetCommandState() : m_child->GetEditCommandState();
}

void zemButtonFolderPage::DoCommand(int command)
{
    if (m_child && !m_child->IsReadOnly())
        m_child->DoCommand(command);
}

zemPageClassInfo* zemButtonFolderPage::FindPageInfo(uint32_t pageNumber)
{
    // Hidden children are found too, though SelectPage then declines to show them.
    for (zemPageClassInfo* info : m_children)
        if (uint32_t(info->GetPageNumber()) == pageNumber)
            return info;
    return nullptr;
}
