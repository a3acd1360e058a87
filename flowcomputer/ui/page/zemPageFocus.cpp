#include "ui/page/zemPageFocus.h"

#include <algorithm>
#include <unordered_set>

#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/generic/calctrlg.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace
{
bool IsCodeEditor(const wxWindow* window)
{
    static const wxClassInfo* editor = wxClassInfo::FindClass("wxStyledTextCtrl");
    return editor && window->GetClassInfo()->IsKindOf(editor);
}

// A control made of windows of its own, which takes the focus as one.
bool IsComposite(wxWindow* window)
{
    return dynamic_cast<wxComboCtrl*>(window) || dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxChoice*>(window) ||
           dynamic_cast<wxSpinCtrl*>(window) || dynamic_cast<wxSpinCtrlDouble*>(window) ||
           dynamic_cast<wxGrid*>(window) || dynamic_cast<wxListCtrl*>(window) || IsCodeEditor(window) ||
           window->GetName() == "treelistctrl";
}

bool HoldsControl(const wxWindow* window)
{
    for (const wxWindow* child : window->GetChildren())
        if (dynamic_cast<const wxControl*>(child) && !dynamic_cast<const wxScrollBar*>(child))
            return true;
    return false;
}

// A control the user works with the keyboard, shown, enabled and taking
// the focus from it. A window that is no control (a picture, a panel, a
// page of text) is none, whatever the toolkit lets it take.
bool IsStop(wxWindow* window)
{
    // A group's frame holds its controls (with a panel between) and is none.
    if (!window->IsShown() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard() ||
        dynamic_cast<wxScrollBar*>(window) || dynamic_cast<wxStaticBox*>(window))
        return false;
    if (IsComposite(window) || dynamic_cast<wxNotebook*>(window) || dynamic_cast<wxTextCtrl*>(window))
        return true;
    return dynamic_cast<wxControl*>(window) && !HoldsControl(window);
}

// The windows of a sizer, in the order it lays them out.
void AppendSizerWindows(wxSizer* sizer, std::vector<wxWindow*>& windows)
{
    std::vector<wxSizerItem*> items(sizer->GetChildren().begin(), sizer->GetChildren().end());
    if (dynamic_cast<wxGridBagSizer*>(sizer))
        std::stable_sort(items.begin(), items.end(), [](wxSizerItem* a, wxSizerItem* b) {
            const wxGBPosition pa = static_cast<wxGBSizerItem*>(a)->GetPos();
            const wxGBPosition pb = static_cast<wxGBSizerItem*>(b)->GetPos();
            return pa.GetRow() != pb.GetRow() ? pa.GetRow() < pb.GetRow() : pa.GetCol() < pb.GetCol();
        });
    for (wxSizerItem* item : items)
        if (item->IsWindow())
            windows.push_back(item->GetWindow());
        else if (item->IsSizer())
            AppendSizerWindows(item->GetSizer(), windows);
}

// Whether `a` stands before `b` as a reader meets them: beside it on its
// left (the middle of one lies within the other's height), or above it.
bool StandsBefore(wxWindow* a, wxWindow* b)
{
    const wxRect ra = a->GetScreenRect(), rb = b->GetScreenRect();
    const int middleA = ra.GetTop() + ra.GetHeight() / 2, middleB = rb.GetTop() + rb.GetHeight() / 2;
    const bool beside =
        (middleA >= rb.GetTop() && middleA <= rb.GetBottom()) || (middleB >= ra.GetTop() && middleB <= ra.GetBottom());
    return beside ? ra.GetLeft() < rb.GetLeft() : middleA < middleB;
}

// The children of `window` in the order its layout reads them: those its
// sizer lays out, where the sizer puts them, and the others (placed by
// hand, as a calendar places its month and year) before the first of those
// they stand before. A sizer may lay out windows of another parent (a
// static box's content); they are read where it puts them.
std::vector<wxWindow*> ReadingOrder(wxWindow* window)
{
    std::vector<wxWindow*> order;
    if (wxSizer* sizer = window->GetSizer())
        AppendSizerWindows(sizer, order);
    const std::unordered_set<wxWindow*> placed(order.begin(), order.end());
    std::vector<wxWindow*> holders;
    for (wxWindow* child : window->GetChildren())
    {
        if (placed.count(child))
            continue;
        // A window whose content the sizer lays out (a static box) is read
        // through where its content stands: it comes last.
        bool laidOut = false;
        for (wxWindow* inner : child->GetChildren())
            laidOut = laidOut || placed.count(inner);
        if (laidOut)
        {
            holders.push_back(child);
            continue;
        }
        auto at = order.begin();
        while (at != order.end() && !StandsBefore(child, *at))
            ++at;
        order.insert(at, child);
    }
    order.insert(order.end(), holders.begin(), holders.end());
    return order;
}

class FocusWalk
{
public:
    explicit FocusWalk(std::vector<wxWindow*>& stops) : m_stops(stops) {}

    void Collect(wxWindow* window)
    {
        for (wxWindow* child : ReadingOrder(window))
        {
            if (child->IsTopLevel() || !child->IsShown() || !m_seen.insert(child).second)
                continue;
            if (IsStop(child))
            {
                // A calendar's month and year stand above its days, beside
                // it: they are read first.
                if (auto* calendar = dynamic_cast<wxGenericCalendarCtrl*>(child))
                    for (wxWindow* part : {static_cast<wxWindow*>(calendar->GetMonthControl()),
                                           static_cast<wxWindow*>(calendar->GetYearControl())})
                        if (part && part->IsShown() && IsStop(part) && m_seen.insert(part).second)
                            m_stops.push_back(part);
                m_stops.push_back(child);
                if (auto* book = dynamic_cast<wxNotebook*>(child))
                    if (wxWindow* shown = book->GetCurrentPage())
                        Collect(shown);
            }
            else if (child->IsEnabled() && !IsComposite(child))
                Collect(child);
        }
    }

private:
    std::vector<wxWindow*>& m_stops;
    std::unordered_set<wxWindow*> m_seen;
};

// Lets no window under `window` that holds controls take the focus itself
// (the toolkit would give it the focus in place of its controls and keep it
// there), and lets a combo control without a text of its own (an id
// chooser) take it. The windows keep the order they were made in: some
// destroy windows beside them made after them (a calendar its month and
// year). True when `window` holds a control that takes the focus.
bool SettleFocusTakers(wxWindow* window)
{
    bool holds = false;
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (auto* book = dynamic_cast<wxNotebook*>(child))
            for (size_t p = 0; p < book->GetPageCount(); ++p)
                if (SettleFocusTakers(book->GetPage(p)))
                    book->GetPage(p)->SetCanFocus(false);
        if (auto* combo = dynamic_cast<wxComboCtrl*>(child); combo && !combo->GetTextCtrl())
            combo->SetCanFocus(true);
        if (IsStop(child))
            holds = true;
        else if (!IsComposite(child) && !dynamic_cast<wxNotebook*>(child) && !child->GetChildren().empty() &&
                 SettleFocusTakers(child))
        {
            child->SetCanFocus(false);
            holds = true;
        }
    }
    return holds;
}
} // namespace

std::vector<wxWindow*> zemPageFocusOrder(wxWindow* page)
{
    std::vector<wxWindow*> stops;
    if (page)
        FocusWalk(stops).Collect(page);
    return stops;
}

wxWindow* zemPageFocusNext(wxWindow* page, wxWindow* from, bool backward, bool wrap)
{
    const std::vector<wxWindow*> stops = zemPageFocusOrder(page);
    // The stop holding `from`: itself, or the control it is a part of.
    auto at = stops.end();
    for (wxWindow* w = from; w && w != page && at == stops.end(); w = w->GetParent())
        at = std::find(stops.begin(), stops.end(), w);
    if (at == stops.end())
        return nullptr;
    if (backward)
        return at != stops.begin() ? *(at - 1) : wrap ? stops.back() : nullptr;
    return at + 1 != stops.end() ? *(at + 1) : wrap ? stops.front() : nullptr;
}

void zemPageFocusChain(wxWindow* page)
{
    if (page && SettleFocusTakers(page))
        page->SetCanFocus(false);
}

bool zemMoveFocus(wxWindow* within, wxKeyEvent& event)
{
    wxWindow* from = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!from || !within->IsDescendant(from))
        from = wxWindow::FindFocus();
    if (event.GetKeyCode() != WXK_TAB || event.AltDown() || !from || !within->IsDescendant(from) ||
        (!event.ControlDown() && zemTakesTab(from)))
        return false;
    wxWindow* next = zemPageFocusNext(within, from, event.ShiftDown());
    // Past the ends the walk goes on in the window around, in the same
    // order: the toolkit would lead back in.
    if (!next)
        next = zemPageFocusNext(wxGetTopLevelParent(within), from, event.ShiftDown(), true);
    if (!next)
        return false;
    next->SetFocusFromKbd();
    return true;
}

bool zemTakesTab(wxWindow* window)
{
    for (wxWindow* w = window; w && !w->IsTopLevel(); w = w->GetParent())
    {
        if (IsCodeEditor(w))
            return true;
        if (auto* text = dynamic_cast<wxTextCtrl*>(w); text && text->IsMultiLine() && text->HasFlag(wxTE_PROCESS_TAB))
            return true;
        // A grid's own windows take Tab no more; its cell editor moves on
        // to the next cell.
        if (auto* grid = dynamic_cast<wxGrid*>(w))
            return grid->IsCellEditControlShown() && window != grid && window != grid->GetGridWindow();
    }
    return false;
}

bool zemHoldsFocusStops(wxWindow* window)
{
    return window && !IsStop(window) && !IsComposite(window) && !zemPageFocusOrder(window).empty();
}
