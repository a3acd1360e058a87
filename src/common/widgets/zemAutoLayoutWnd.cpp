/*
 * Lays out the panel's children again on each size event and passes child focus events on after
 * noting, where needed, which child had the focus.
 */
#include "common/widgets/zemAutoLayoutWnd.h"

zemAutoLayoutWnd::zemAutoLayoutWnd(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style | wxTAB_TRAVERSAL, wxPanelNameStr)
{
    Bind(wxEVT_SIZE, &zemAutoLayoutWnd::OnSize, this);
    Bind(wxEVT_CHILD_FOCUS, &zemAutoLayoutWnd::OnChildFocus, this);
}

void zemAutoLayoutWnd::OnSize(wxSizeEvent&)
{
    // The event is not skipped, so this call stands in for the base class's own size handling.
    Layout();
}

void zemAutoLayoutWnd::OnChildFocus(wxChildFocusEvent& event)
{
#ifndef wxHAS_NATIVE_TAB_TRAVERSAL
    m_container.SetLastFocus(event.GetWindow());
#endif
    // With native traversal (GTK) the toolkit remembers the focused child itself.
    event.Skip();
}
