/*
 * Hosts one page in a scrolled window, either scrolling it or forcing it into the visible area.
 * Setting a page and resizing both end in a layout, which without scrolling overrides the size the
 * sizer gave. Focus events from the children record the last focused control, SetFocus returns to
 * it, and RemoveChild drops pointers to windows that leave.
 */
#include "common/widgets/zemPageContainer.h"

#include <wx/sizer.h>

zemPageContainer::zemPageContainer(wxWindow* parent, bool border, bool scrolling)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxHSCROLL | (border ? wxSUNKEN_BORDER : 0), wxPanelNameStr),
      m_border(border), m_scrolling(scrolling)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
    FitInside();
    if (m_scrolling)
        SetScrollRate(10, 10);
    else
        SetAutoLayout(false); // otherwise the scrolled helper grows the virtual size to the page
    Bind(wxEVT_SIZE, &zemPageContainer::OnSize, this);
    Bind(wxEVT_CHILD_FOCUS, &zemPageContainer::OnChildFocus, this);
}

void zemPageContainer::SetPage(wxWindow* page)
{
    m_page = page;
    // Clears the virtual size left from before, so that the layout does not start from it.
    SetVirtualSize(wxDefaultSize);
    if (page)
        GetSizer()->Add(page, 1, wxEXPAND | (m_border ? wxALL : 0), m_border ? 10 : 0);
    Layout();
    FitInside();
    if (!m_scrolling)
    {
        SetVirtualSize(wxDefaultSize);
        LayoutPage();
    }
}

namespace
{
// A hidden, disabled or top-level child is passed over with all its children. A window with
// children is judged by them alone, not by its own AcceptsFocus.
bool HasFocusableDescendant(const wxWindow* window)
{
    for (const wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled())
            continue;
        if (child->GetChildren().empty() ? child->AcceptsFocus() : HasFocusableDescendant(child))
            return true;
    }
    return false;
}
} // namespace

bool zemPageContainer::AcceptsFocus() const
{
    return IsShown() && IsEnabled() && !HasFocusableDescendant(this);
}

void zemPageContainer::LayoutPage()
{
    Layout();
    if (m_scrolling || !m_page)
        return;
    // Nothing scrolls: the page gets the visible size even when it asks for more.
    wxRect area(GetClientSize());
    // Takes 10 pixels off each side, matching the sizer's border: a client area of 200 by 100
    // leaves the page 180 by 80.
    if (m_border)
        area.Deflate(10);
    m_page->SetSize(area);
}

void zemPageContainer::OnSize(wxSizeEvent& event)
{
    if (!m_scrolling)
        SetVirtualSize(wxDefaultSize);
    LayoutPage();
    event.Skip();
}

void zemPageContainer::OnChildFocus(wxChildFocusEvent& event)
{
    // The event names only the direct child; remember the control itself.
    wxWindow* focused = wxWindow::FindFocus();
    // The container's own focus is not recorded, as restoring it would lead SetFocus back to
    // itself.
    if (focused && focused != this && IsDescendant(focused))
        m_lastFocused = focused;
    event.Skip();
}

void zemPageContainer::SetFocus()
{
    wxWindow* last = m_lastFocused;
    // The control may have been hidden, disabled or moved elsewhere since it had the focus; then
    // the base class chooses.
    if (last && IsDescendant(last) && last->IsShownOnScreen() && last->IsEnabled() && last->AcceptsFocus())
    {
        last->SetFocus();
        return;
    }
    wxScrolledWindow::SetFocus();
}

// Also runs while a child is being destroyed, so m_page cannot outlive its window. The remembered
// control is forgotten too when it is the child or lies below it.
void zemPageContainer::RemoveChild(wxWindowBase* child)
{
    wxWindow* last = m_lastFocused;
    if (last && child && (last == child || child->IsDescendant(last)))
        m_lastFocused = nullptr;
    if (child == m_page)
        m_page = nullptr;
    wxScrolledWindow::RemoveChild(child);
}
