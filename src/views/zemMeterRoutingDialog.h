#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class zemUnit;

enum : int
{
    zemID_ROUTING_ENABLE = 6000,
    zemID_ROUTING_DISABLE = 6001,
    zemID_ROUTING_DONE = 6002,
};

// Shows whether the unit routes its meter through serial port 2 and switches
// it. Every read and switch takes a channel of its own, closed right after.
class zemMeterRoutingDialog : public wxDialog
{
public:
    // Reads the state; a failure is shown and sets HasFailed, and the dialog
    // is then not to be shown (nor after the user aborted the read).
    zemMeterRoutingDialog(wxWindow* parent, zemUnit* unit);

    bool HasFailed() const { return m_failed; }
    uint8_t GetRoutingState() const { return m_state; }
    wxButton* GetEnableButton() const { return m_enable; }
    wxButton* GetDisableButton() const { return m_disable; }
    wxStaticText* GetStateLabel() const { return m_stateLabel; }

protected:
    void OnEnable(wxCommandEvent& event);
    void OnDisable(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

private:
    void Switch(uint8_t state);
    // Whether the user may switch the routing to `state` now.
    bool MaySwitchTo(uint8_t state) const;
    void ShowState();

    zemUnit* m_unit;
    uint8_t m_state = 0;
    bool m_failed = false;
    wxButton* m_enable = nullptr;
    wxButton* m_disable = nullptr;
    wxStaticText* m_stateLabel = nullptr;

    wxDECLARE_EVENT_TABLE();
};
