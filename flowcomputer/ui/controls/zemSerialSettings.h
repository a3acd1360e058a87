#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemSerialSettingNames.h"

class zemCodedChoice;
class wxStaticText;
class wxWindow;

// The labels and choices of a serial port's baud rate, parity, stop bits and
// word size, made as children of the page that embeds this object, and the
// texts of the codes that the serial Modbus blocks store.
class zemSerialSettings
{
public:
    // One entry of a choice: its text and the stored code it stands for.
    struct Entry
    {
        wxString text;
        uint32_t code;
    };

    explicit zemSerialSettings(wxWindow* parent) : m_parent(parent) {}

    wxStaticText* AddBaudRateLabel();
    wxStaticText* AddParityLabel();
    wxStaticText* AddStopBitsLabel();
    wxStaticText* AddWordSizeLabel();
    // Read-only choices, filled and with nothing selected.
    zemCodedChoice* AddBaudRateCombo();
    zemCodedChoice* AddParityCombo();
    zemCodedChoice* AddStopBitsCombo();
    zemCodedChoice* AddWordSizeCombo();

    // The first entry whose code is `code`, or the code itself as an entry
    // of its own (a rate or code the list lacks); null: nothing.
    static void SelectComboValue(zemCodedChoice* choice, uint32_t code);
    // The code of the selected entry; 0 without a selection.
    static uint32_t GetComboValue(zemCodedChoice* choice);

    // The texts the Modbus blocks print too.
    static wxString GetParityName(uint8_t code) { return zemSerialSettingNames::GetParityName(code); }
    static wxString GetStopBitsName(uint8_t code) { return zemSerialSettingNames::GetStopBitsName(code); }
    static wxString GetWordSizeName(uint8_t code) { return zemSerialSettingNames::GetWordSizeName(code); }
    static wxString GetBaudRateName(uint32_t rate) { return zemSerialSettingNames::GetBaudRateName(rate); }

    // The entries of each choice in list order.
    static std::vector<Entry> BaudRateEntries();
    static std::vector<Entry> ParityEntries();
    static std::vector<Entry> StopBitsEntries();
    static std::vector<Entry> WordSizeEntries();

private:
    wxStaticText* AddLabel(const wxString& text, wxStaticText*& kept);
    zemCodedChoice* AddCombo(const std::vector<Entry>& entries, zemCodedChoice*& kept);

    wxWindow* m_parent;
    wxStaticText* m_baudRateLabel = nullptr;
    wxStaticText* m_parityLabel = nullptr;
    wxStaticText* m_stopBitsLabel = nullptr;
    wxStaticText* m_wordSizeLabel = nullptr;
    zemCodedChoice* m_baudRateCombo = nullptr;
    zemCodedChoice* m_parityCombo = nullptr;
    zemCodedChoice* m_stopBitsCombo = nullptr;
    zemCodedChoice* m_wordSizeCombo = nullptr;
};
