#pragma once

#include <wx/panel.h>

// A panel that lays out its children on every size event and keeps
// keyboard focus among them (wxPanel carries the control container).
class zemAutoLayoutWnd : public wxPanel
{
public:
    zemAutoLayoutWnd(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

    virtual void OnChildFocus(wxChildFocusEvent& event);

private:
    void OnSize(wxSizeEvent& event);
};
