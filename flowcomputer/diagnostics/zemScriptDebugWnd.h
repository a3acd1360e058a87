#pragma once

#include "report/zemTabPageWnd.h"

class wxTextCtrl;
class zemFlowComputer;

// The unit's script debug text in a read-only, unwrapped view. Reload reads
// it again, Clear empties the unit's buffer (no question asked); every
// device access opens its own channel and runs under the progress window.
class zemScriptDebugWnd : public zemTabPageWnd
{
public:
    static constexpr int ID_TOOL_CLEAR = 5034;

    zemScriptDebugWnd(zemFlowComputer* unit, wxWindow* parent);

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    // False (no tab) when the unit could not be reached; a failed read
    // keeps the window and its text.
    bool Reload() override;
    void OnClear(wxCommandEvent& event);

    wxTextCtrl* GetView() const { return m_view; }

private:
    void OnSize(wxSizeEvent& event);

    wxTextCtrl* m_view = nullptr;
};
