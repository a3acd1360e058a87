#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "ui/page/zemGenericPage.h"

// The keyboard's walk through a page: where the focus should rest, in
// reading order, worked out from what the screen shows (not from the order
// the windows were made in), and where the real Tab and Shift+Tab keys take
// it.
namespace zemSetupSweep
{
// A window that holds others and is read as one piece: a notebook shows its
// selected page below its tabs, the other windows their content.
inline bool IsCompositeControl(wxWindow* window)
{
    return dynamic_cast<wxComboCtrl*>(window) || dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxChoice*>(window) ||
           dynamic_cast<wxSpinCtrl*>(window) || dynamic_cast<wxSpinCtrlDouble*>(window) ||
           dynamic_cast<wxGrid*>(window) || dynamic_cast<wxListCtrl*>(window) || window->GetName() == "treelistctrl";
}

// A control the user works with the keyboard, shown, enabled and taking the
// focus from the keyboard. Windows that are no control (pictures, panels)
// are none, whatever they accept.
inline bool IsFocusStop(wxWindow* window)
{
    if (!window->IsShownOnScreen() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard())
        return false;
    if (IsCompositeControl(window) || dynamic_cast<wxNotebook*>(window))
        return true;
    if (dynamic_cast<wxTextCtrl*>(window) || dynamic_cast<wxCheckBox*>(window) ||
        dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxAnyButton*>(window))
        return true;
    // Controls of the program's own (an HTML check box) hold no windows.
    return dynamic_cast<wxControl*>(window) && window->GetChildren().empty();
}

// The windows a user reading the page meets, in order: lines from top to
// bottom, each from left to right. A window joins a line while its top lies
// above the middle of the line's first window; a window holding others is
// placed where it stands (a group where its frame stands) and read through
// before the next.
inline void AppendReadingOrder(wxWindow* window, std::vector<wxWindow*>& stops)
{
    std::vector<wxWindow*> shown;
    std::vector<wxRect> frames;
    for (wxWindow* child : window->GetChildren())
        if (child->IsShownOnScreen() && !child->IsTopLevel())
        {
            shown.push_back(child);
            if (dynamic_cast<wxStaticBox*>(child))
                frames.push_back(child->GetScreenRect());
        }
    auto place = [&](wxWindow* w) {
        const wxRect own = w->GetScreenRect();
        for (const wxRect& frame : frames)
            if (frame != own && frame.Contains(own))
                return frame;
        return own;
    };
    std::stable_sort(shown.begin(), shown.end(),
                     [&](wxWindow* a, wxWindow* b) { return place(a).GetTop() < place(b).GetTop(); });
    std::vector<std::vector<wxWindow*>> lines;
    int lineEnd = 0;
    for (wxWindow* child : shown)
    {
        const wxRect at = place(child);
        if (lines.empty() || at.GetTop() >= lineEnd)
        {
            lines.emplace_back();
            lineEnd = at.GetTop() + std::max(1, at.GetHeight() / 2);
        }
        lines.back().push_back(child);
    }
    for (std::vector<wxWindow*>& line : lines)
    {
        std::stable_sort(line.begin(), line.end(), [&](wxWindow* a, wxWindow* b) {
            const wxRect ra = place(a), rb = place(b);
            return ra.GetLeft() != rb.GetLeft() ? ra.GetLeft() < rb.GetLeft() : ra.GetTop() < rb.GetTop();
        });
        for (wxWindow* child : line)
        {
            if (IsFocusStop(child))
            {
                stops.push_back(child);
                if (auto* book = dynamic_cast<wxNotebook*>(child))
                    if (wxWindow* page = book->GetCurrentPage())
                        AppendReadingOrder(page, stops);
            }
            else if (child->IsEnabled() && !IsCompositeControl(child))
                AppendReadingOrder(child, stops);
        }
    }
}

inline std::vector<wxWindow*> ReadingOrder(wxWindow* root)
{
    std::vector<wxWindow*> stops;
    AppendReadingOrder(root, stops);
    return stops;
}

// The toolkit's own word on where the focus is, for a part of a native
// control no window of the program stands for (a list's button): the
// widgets are looked up by name in the toolkit the program runs on.
class zemToolkitFocus
{
public:
    static zemToolkitFocus& Get()
    {
        static zemToolkitFocus toolkit;
        return toolkit;
    }
    // The toolkit's widget with the focus in the window the program shows
    // in front: what a key changes.
    void* Widget()
    {
        if (wxWindow* focused = wxWindow::FindFocus())
            m_top = wxGetTopLevelParent(focused);
        wxWindow* top = m_top ? m_top.get() : nullptr;
        return m_focus && top && top->GetHandle() ? m_focus(top->GetHandle()) : wxWindow::FindFocus();
    }
    // Whether the toolkit's focus lies in `window` (in one of its parts).
    bool IsIn(wxWindow* window)
    {
        wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
        if (!m_focus || !m_ancestor || !top || !top->GetHandle() || !window->GetHandle())
            return false;
        void* focus = m_focus(top->GetHandle());
        return focus && (focus == window->GetHandle() || m_ancestor(focus, window->GetHandle()));
    }

private:
    zemToolkitFocus()
    {
        if (void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD))
        {
            m_focus = reinterpret_cast<void* (*)(void*)>(dlsym(gtk, "gtk_window_get_focus"));
            m_ancestor = reinterpret_cast<int (*)(void*, void*)>(dlsym(gtk, "gtk_widget_is_ancestor"));
        }
    }
    void* (*m_focus)(void*) = nullptr;
    int (*m_ancestor)(void*, void*) = nullptr;
    // The window the focus was last seen in.
    wxWeakRef<wxWindow> m_top;
};

// The stop the focus is in (a combo's own text field is the combo); the
// focused window itself when it is no stop of the list; null outside
// `root`.
inline wxWindow* StopOf(wxWindow* focused, wxWindow* root, const std::set<wxWindow*>& stops)
{
    if (!focused)
    {
        // A part of a native control: the stop holding it, as the toolkit says.
        for (wxWindow* stop : stops)
            if (zemToolkitFocus::Get().IsIn(stop))
                return stop;
        return zemToolkitFocus::Get().IsIn(root) ? root : nullptr;
    }
    for (wxWindow* w = focused; w; w = w->GetParent())
    {
        if (stops.count(w))
            return w;
        if (w == root)
            return focused;
    }
    return nullptr;
}

// The Tab key pressed and let go on the display, with Shift held for
// `backward`, as the display server's test extension types it. The
// toolkit's own simulator waits about twenty milliseconds after each key;
// a walk through every page presses thousands, and waits instead for the
// focus to move.
class zemTabKey
{
public:
    static zemTabKey& Get()
    {
        static zemTabKey key;
        return key;
    }
    void Press(bool backward, bool control = false)
    {
        if (!m_fake)
        {
            wxUIActionSimulator().Char(WXK_TAB, (backward ? wxMOD_SHIFT : 0) | (control ? wxMOD_CONTROL : 0));
            return;
        }
        const std::vector<unsigned int> held = control && backward ? std::vector<unsigned int>{m_control, m_shift}
                                               : control           ? std::vector<unsigned int>{m_control}
                                               : backward          ? std::vector<unsigned int>{m_shift}
                                                                   : std::vector<unsigned int>{};
        for (unsigned int key : held)
            m_fake(m_display, key, 1, 0);
        m_fake(m_display, m_tab, 1, 0);
        m_fake(m_display, m_tab, 0, 0);
        for (auto key = held.rbegin(); key != held.rend(); ++key)
            m_fake(m_display, *key, 0, 0);
        m_flush(m_display);
    }

private:
    // The display's own types stay opaque: its headers' macros (None, Bool)
    // would reach the test files compiled after this one.
    using Display = void;
    using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    static constexpr unsigned long kTab = 0xFF09, kShift = 0xFFE1, kControl = 0xFFE3; // the keys' symbols
    zemTabKey()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtest)
            return;
        auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        auto code = reinterpret_cast<unsigned char (*)(Display*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
        m_flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
        m_fake = reinterpret_cast<FakeKey>(dlsym(xtest, "XTestFakeKeyEvent"));
        m_display = open && code && m_flush && m_fake ? open(nullptr) : nullptr;
        if (!m_display)
        {
            m_fake = nullptr;
            return;
        }
        m_tab = code(m_display, kTab);
        m_shift = code(m_display, kShift);
        m_control = code(m_display, kControl);
    }
    Display* m_display = nullptr;
    FakeKey m_fake = nullptr;
    int (*m_flush)(Display*) = nullptr;
    unsigned int m_tab = 0;
    unsigned int m_shift = 0;
    unsigned int m_control = 0;
};

// Waits until the key moved the focus (the display server hands it over a
// moment later), and for what the move set off.
inline void SettleFocus(void* before)
{
    for (int i = 0; i < 60; ++i)
    {
        wxYield();
        void* now = zemToolkitFocus::Get().Widget();
        if (now && now != before)
            break;
        if (i >= 3)
            wxMilliSleep(1);
    }
    wxYield();
    wxYield();
}

// A control that takes Tab as text (a code editor, a text that keeps
// tabs): the keyboard leaves it with Ctrl+Tab.
inline bool TakesTab(wxWindow* stop)
{
    if (!stop)
        return false;
    if (stop->GetClassInfo()->IsKindOf(wxClassInfo::FindClass("wxStyledTextCtrl")))
        return true;
    auto* text = dynamic_cast<wxTextCtrl*>(stop);
    return text && text->IsMultiLine() && text->HasFlag(wxTE_PROCESS_TAB);
}

// The stop the focus rests on after one press of Tab or Shift+Tab (with
// Ctrl where the focus is on a control that takes Tab).
inline wxWindow* PressTab(wxWindow* root, const std::set<wxWindow*>& stops, bool backward)
{
    void* before = zemToolkitFocus::Get().Widget();
    zemTabKey::Get().Press(backward, TakesTab(StopOf(wxWindow::FindFocus(), root, stops)));
    SettleFocus(before);
    return StopOf(wxWindow::FindFocus(), root, stops);
}

// Walks the page with Tab (or Shift+Tab) from the stop that has the focus
// until the focus leaves `root`: the stops reached, in order. A press that
// keeps the focus in its stop (a grid moving to its next cell) is pressed
// again, up to `withinStop` times; a walk longer than the stops and two is
// trapped and ends.
inline std::vector<wxWindow*> WalkStops(wxWindow* root, const std::vector<wxWindow*>& stops, bool backward,
                                        int withinStop = 2)
{
    const std::set<wxWindow*> known(stops.begin(), stops.end());
    std::vector<wxWindow*> reached;
    wxWindow* at = StopOf(wxWindow::FindFocus(), root, known);
    int same = 0;
    while (reached.size() < stops.size() + 2)
    {
        wxWindow* next = PressTab(root, known, backward);
        if (!next)
            break;
        // A grid takes Tab from cell to cell along its row.
        const int within = dynamic_cast<wxGrid*>(next) ? static_cast<wxGrid*>(next)->GetNumberCols() + 1 : withinStop;
        if (next == at && ++same <= within)
            continue;
        same = 0;
        reached.push_back(next);
        at = next;
    }
    return reached;
}
// Every state a page shows its controls in: each tab of its own notebooks
// selected in turn (a notebook inside a tab too), with every closed
// roll-down panel opened; `visit` is called once in each. Tabs are selected
// as a click does; panels are opened without the click that would store
// them, and closed again afterwards. The page is put back as it was shown.
inline void ForEachShownState(wxWindow* page, const std::function<void()>& visit)
{
    // The panels a state shows closed, opened for it (the plug-in's panel
    // is reached by its name and known class).
    auto openPanels = [&](std::vector<wxWindow*>& opened) {
        std::function<void(wxWindow*)> open = [&](wxWindow* window) {
            if (!window->IsShown())
                return;
            if (window->GetName() == zemGenericPage::ROLLDOWN_NAME)
            {
                auto* panel = static_cast<zemGenericPage::zemGenericRolldownPanel*>(static_cast<wxPanel*>(window));
                if (!panel->IsExpanded())
                {
                    panel->Expand();
                    opened.push_back(window);
                }
            }
            for (wxWindow* child : window->GetChildren())
                if (!child->IsTopLevel())
                    open(child);
        };
        open(page);
        for (int i = 0; i < 3; ++i)
            wxYield();
    };
    auto closePanels = [](std::vector<wxWindow*>& opened) {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            static_cast<zemGenericPage::zemGenericRolldownPanel*>(static_cast<wxPanel*>(*it))->Collapse();
        opened.clear();
    };
    // The notebooks shown now that hold pages, outermost first, but for
    // those whose tabs are being gone through.
    std::function<void(wxWindow*, const std::set<wxNotebook*>&, std::vector<wxNotebook*>&)> books =
        [&](wxWindow* window, const std::set<wxNotebook*>& handled, std::vector<wxNotebook*>& found) {
            for (wxWindow* child : window->GetChildren())
            {
                if (child->IsTopLevel() || !child->IsShownOnScreen())
                    continue;
                auto* book = dynamic_cast<wxNotebook*>(child);
                if (book && book->GetPageCount() > 1 && !handled.count(book))
                    found.push_back(book);
                else
                    books(child, handled, found);
            }
        };
    std::function<void(std::set<wxNotebook*>)> walkStates = [&](std::set<wxNotebook*> handled) {
        std::vector<wxNotebook*> found;
        books(page, handled, found);
        if (found.empty())
        {
            std::vector<wxWindow*> opened;
            openPanels(opened);
            visit();
            closePanels(opened);
            return;
        }
        wxNotebook* book = found.front();
        handled.insert(book);
        const int shown = book->GetSelection();
        for (size_t p = 0; p < book->GetPageCount(); ++p)
        {
            if (int(p) != book->GetSelection())
            {
                wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), int(p), book->GetSelection());
                changing.SetEventObject(book);
                book->GetEventHandler()->ProcessEvent(changing);
                if (!changing.IsAllowed())
                    continue;
                const int from = book->GetSelection();
                book->ChangeSelection(p);
                wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), int(p), from);
                changed.SetEventObject(book);
                book->GetEventHandler()->ProcessEvent(changed);
                for (int i = 0; i < 3; ++i)
                    wxYield();
            }
            walkStates(handled);
        }
        if (shown >= 0 && shown != book->GetSelection())
            book->ChangeSelection(size_t(shown));
    };
    walkStates({});
}
} // namespace zemSetupSweep
