#pragma once

#include "host/zemUnitWindows.h"

// The host's unit windows as the main window reaches them: the window of a
// connected unit, the frame of an offline setup window and the tab window of
// SD-card views. Each window holds the unit it was given.
class zemUnitWindowSet : public zemUnitWindowProvider
{
public:
    void OpenConnected(zemUnit* unit, wxWindow* parent, const wxString& title, const wxRect& workArea) override;
    void OpenOffline(zemUnit* unit, wxWindow* parent, const wxString& title, const wxSize& size, bool centred) override;
    void OpenViews(zemUnit* unit, wxWindow* parent, const std::vector<zemTabPageWnd*>& views) override;
    // The SD-card options dialog, centred on the display under the mouse.
    bool AskSDCardOptions(wxWindow* parent, zemSDCardOptions& options, const AcceptSDCardOptions& accept) override;
    bool ConfirmDiscardAll() override;
    void CloseAll() override;
};

// The program's one set, for zemSetUnitWindowProvider.
zemUnitWindowSet* zemGetUnitWindowSet();
