#pragma once

#include <vector>

#include <wx/dialog.h>

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"
#include "modbus/zemChromatForm.h"
#include "ui/controls/zemCodedChoice.h"

class wxCommandEvent;
class wxTextCtrl;
class zemFlowComputer;
class zemModbusMasterBase;

// The rows of a chromatograph master's window, thin over zemChromatForm:
// the model decides which rows exist. One choice row per unit stream.
class zemChromatWindow : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    static constexpr int ID_CONFIGURE_MASKS = 6000;

    zemChromatWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master, zemChromatForm::Model model);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    // The fields as the user left them.
    zemChromatForm ReadForm() const;
    wxTextCtrl* GetChromatIdField() const { return m_chromatId; }
    zemCodedChoice* GetStreamChoice(size_t n) const { return n < m_streams.size() ? m_streams[n] : nullptr; }
    size_t GetStreamRows() const { return m_streams.size(); }
    wxTextCtrl* GetSplitCodeField() const { return m_splitCode; }
    const zemChromatForm& GetHeld() const { return m_held; }

protected:
    void OnConfigureMasks(wxCommandEvent& event);

private:
    void ShowForm(const zemChromatForm& form);

    zemModbusMasterBase* m_master;
    zemFlowComputer* m_unit;
    zemChromatForm::Model m_model;
    // The masks between load and save; the dialog edits them.
    zemChromatForm m_held;
    wxTextCtrl* m_chromatId = nullptr;
    wxTextCtrl* m_delay = nullptr;
    wxTextCtrl* m_interpacketDelay = nullptr;
    wxTextCtrl* m_timeout = nullptr;
    wxTextCtrl* m_retries = nullptr;
    wxTextCtrl* m_noDataTimeout = nullptr;
    zemCodedChoice* m_config = nullptr;
    zemCodedChoice* m_readInterval = nullptr;
    std::vector<zemCodedChoice*> m_streams;
    zemCodedChoice* m_useGcStatus = nullptr;
    zemCodedChoice* m_useGcStream = nullptr;
    zemCodedChoice* m_useSoftware = nullptr;
    zemCodedChoice* m_useHardware = nullptr;
    zemCodedChoice* m_clearNewData = nullptr;
    wxTextCtrl* m_splitCode = nullptr;
    zemCodedChoice* m_splitType = nullptr;
    wxTextCtrl* m_components[zemChromatForm::COMPONENTS] = {};
};

// Daniel 2251, Daniel 2551 and ABB 8200.
class zemModbusMasterChromatGenericWindow : public zemChromatWindow
{
public:
    zemModbusMasterChromatGenericWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master)
        : zemChromatWindow(parent, unit, master, zemChromatForm::GENERIC)
    {
    }
};

// Daniel 2350: status masks in their dialog, no "Use GC Status".
class zemModbusMasterChromatDaniel2350Window : public zemChromatWindow
{
public:
    zemModbusMasterChromatDaniel2350Window(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master)
        : zemChromatWindow(parent, unit, master, zemChromatForm::DANIEL2350)
    {
    }
};

// Siemens Maxum II: the generic rows without the split code.
class zemModbusMasterChromatMaxum2Window : public zemChromatWindow
{
public:
    zemModbusMasterChromatMaxum2Window(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master)
        : zemChromatWindow(parent, unit, master, zemChromatForm::MAXUM2)
    {
    }
};

// "Edit Masks...": the two hardware and ten software status masks.
class zemEditMaskDialog : public wxDialog
{
public:
    zemEditMaskDialog(wxWindow* parent, const uint32_t software[zemChromatForm::SOFTWARE_MASKS],
                      const uint32_t hardware[zemChromatForm::HARDWARE_MASKS]);
    bool Validate() override;

    std::vector<wxTextCtrl*> hardwareFields;
    std::vector<wxTextCtrl*> softwareFields;
};

void zemInstallChromatWindows();
