#include "ui/page/zemPageFocus.h"

#include <algorithm>
#include <unordered_set>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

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
    if (!window->IsShown() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard() ||
        dynamic_cast<wxScrollBar*>(window))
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

// The children of `window` in the order its layout reads them: those its
// sizer lays out, where the sizer puts them, then the others in the order
// they were made. A sizer may lay out windows of another parent (a static
// box's content); they are read where it puts them.
std::vector<wxWindow*> ReadingOrder(wxWindow* window)
{
    std::vector<wxWindow*> order;
    if (wxSizer* sizer = window->GetSizer())
        AppendSizerWindows(sizer, order);
    for (wxWindow* child : window->GetChildren())
        order.push_back(child);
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

// Puts the children of every window under `window` into the toolkit's
// focus chain in reading order, so that Tab from outside the page enters it
// at its first control (Shift+Tab at its last) and leaves it after its last.
// A window holding controls takes no focus itself: the toolkit would give it
// the focus in place of its controls and keep it there. True when `window`
// holds a control that takes the focus.
bool OrderFocusChain(wxWindow* window)
{
    std::vector<wxWindow*> order;
    std::unordered_set<wxWindow*> seen;
    for (wxWindow* child : ReadingOrder(window))
        if (child->GetParent() == window && !child->IsTopLevel() && seen.insert(child).second)
            order.push_back(child);
    std::vector<wxWindow*> now;
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            now.push_back(child);
    if (order != now)
        for (size_t i = 1; i < order.size(); ++i)
            order[i]->MoveAfterInTabOrder(order[i - 1]);
    bool holds = false;
    for (wxWindow* child : order)
    {
        if (auto* book = dynamic_cast<wxNotebook*>(child))
            for (size_t p = 0; p < book->GetPageCount(); ++p)
                if (OrderFocusChain(book->GetPage(p)))
                    book->GetPage(p)->SetCanFocus(false);
        // A combo control without a text of its own (an id chooser) is left
        // unable to take the toolkit's focus, though it takes the user's
        // keys: it is given it.
        if (auto* combo = dynamic_cast<wxComboCtrl*>(child); combo && !combo->GetTextCtrl())
            combo->SetCanFocus(true);
        if (IsStop(child))
            holds = true;
        else if (!IsComposite(child) && !child->GetChildren().empty() && OrderFocusChain(child))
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
    if (page && OrderFocusChain(page))
        page->SetCanFocus(false);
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
