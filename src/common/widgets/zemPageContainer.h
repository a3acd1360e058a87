#pragma once

#include <wx/scrolwin.h>
#include <wx/weakref.h>

class wxBoxSizer;

// A scrolled panel holding one page window stretched to its width. Tab and
// Shift+Tab move among the page's controls; the last focused one is
// remembered (the panel's control container does both).
class zemPageContainer : public wxScrolledWindow
{
public:
    // border: sunken frame and a 10-pixel margin around the page.
    // scrolling: scroll rate 10 and a virtual size that follows the page;
    // otherwise the page is squeezed to the visible size.
    zemPageContainer(wxWindow* parent, bool border, bool scrolling);

    // The page becomes a child of the sizer; it stays a child window of the
    // container and is destroyed with it.
    void SetPage(wxWindow* page);
    wxWindow* GetPage() const { return m_page; }

    // The container itself takes the focus only when nothing inside it can.
    bool AcceptsFocus() const override;
    bool AcceptsFocusRecursively() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    void SetFocus() override;
    void RemoveChild(wxWindowBase* child) override;

private:
    void OnSize(wxSizeEvent& event);
    void LayoutPage();
    void OnChildFocus(wxChildFocusEvent& event);

    wxWindow* m_page = nullptr;
    bool m_border;
    bool m_scrolling;
    // The control inside the page that had the focus last (weak: pages
    // destroy their controls as they like).
    wxWeakRef<wxWindow> m_lastFocused;
};
