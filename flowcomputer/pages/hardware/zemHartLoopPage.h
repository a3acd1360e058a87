#pragma once

#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"

class wxComboBox;
class wxCommandEvent;
class wxTextCtrl;
class zemHartLoop;
class zemHartTransmitter;
class zemIDComboBox;

// "Hart Loops" of the Hardware folder: the unit's role on the loop, the loop
// retries and burst time-out, and per transmitter its short address and the
// four ids that take its values. One transmitter is shown at a time.
class zemHartLoopPage : public zemPrintedPage
{
public:
    static constexpr int ID_TRANSMITTER = 6000;
    static constexpr int ID_OPTIONS = 6001;
    static constexpr int VALUE_COUNT = 4;

    static zemBasePage* Create() { return new zemHartLoopPage(); }
    zemHartLoopPage();

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // Writes the transmitter being left (unless read-only) and loads the chosen one.
    void OnTransmitterSelected(wxCommandEvent& event);
    // Writes the burst-mode byte at once (unless read-only).
    void OnOptionSelected(wxCommandEvent& event);

    zemCodedChoice* GetOptionsChoice() const { return m_options; }
    wxComboBox* GetTransmitterChoice() const { return m_transmitter; }
    wxTextCtrl* GetAddressText() const { return m_address; }
    zemIDComboBox* GetValueChooser(int n) const { return m_values[n]; }
    wxTextCtrl* GetRetriesText() const { return m_retries; }
    wxTextCtrl* GetBurstTimeoutText() const { return m_burstTimeout; }
    // The transmitter on display, in the setup's HARD block as it is now.
    zemHartTransmitter* GetShownTransmitter();

private:
    // The loop of the setup's HARD block, looked up at every use.
    zemHartLoop* Loop();
    void FillTransmitterList();
    void UpdateTransmitterEnabling();
    uint8_t SelectedOption() const;
    bool IsFirstShown() const;

    zemCodedChoice* m_options = nullptr;
    wxComboBox* m_transmitter = nullptr;
    wxTextCtrl* m_address = nullptr;
    zemIDComboBox* m_values[VALUE_COUNT] = {};
    wxTextCtrl* m_retries = nullptr;
    wxTextCtrl* m_burstTimeout = nullptr;
    int m_shown = -1; // the index of the transmitter on display
};
