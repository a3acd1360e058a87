#include "ui/controls/zemSerialSettings.h"

#include <initializer_list>

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/zemCommon.h"

std::vector<zemSerialSettings::Entry> zemSerialSettings::BaudRateEntries()
{
    std::vector<Entry> entries;
    for (uint32_t rate : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u})
        entries.push_back({GetBaudRateName(rate), rate});
    return entries;
}

std::vector<zemSerialSettings::Entry> zemSerialSettings::ParityEntries()
{
    std::vector<Entry> entries;
    for (uint8_t code : {0, 2, 1, 4, 3})
        entries.push_back({GetParityName(code), code});
    return entries;
}

std::vector<zemSerialSettings::Entry> zemSerialSettings::StopBitsEntries()
{
    return {{GetStopBitsName(0), 0}, {GetStopBitsName(1), 1}};
}

std::vector<zemSerialSettings::Entry> zemSerialSettings::WordSizeEntries()
{
    return {{GetWordSizeName(0), 0}, {GetWordSizeName(1), 1}};
}

wxStaticText* zemSerialSettings::AddLabel(const wxString& text, wxStaticText*& kept)
{
    kept = new wxStaticText(m_parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    return kept;
}

wxStaticText* zemSerialSettings::AddBaudRateLabel()
{
    return AddLabel(zemTranslate("Baud Rate:"), m_baudRateLabel);
}

wxStaticText* zemSerialSettings::AddParityLabel()
{
    return AddLabel(zemTranslate("Parity:"), m_parityLabel);
}

wxStaticText* zemSerialSettings::AddStopBitsLabel()
{
    return AddLabel(zemTranslate("Stop Bits:"), m_stopBitsLabel);
}

wxStaticText* zemSerialSettings::AddWordSizeLabel()
{
    return AddLabel(zemTranslate("Word Size:"), m_wordSizeLabel);
}

wxComboBox* zemSerialSettings::AddCombo(const std::vector<Entry>& entries, wxComboBox*& kept)
{
    kept = new wxComboBox(m_parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    {
        wxWindowUpdateLocker frozen(kept);
        for (const Entry& entry : entries)
            kept->Append(entry.text, reinterpret_cast<void*>(uintptr_t(entry.code)));
    }
    return kept;
}

wxComboBox* zemSerialSettings::AddBaudRateCombo()
{
    return AddCombo(BaudRateEntries(), m_baudRateCombo);
}

wxComboBox* zemSerialSettings::AddParityCombo()
{
    return AddCombo(ParityEntries(), m_parityCombo);
}

wxComboBox* zemSerialSettings::AddStopBitsCombo()
{
    return AddCombo(StopBitsEntries(), m_stopBitsCombo);
}

wxComboBox* zemSerialSettings::AddWordSizeCombo()
{
    return AddCombo(WordSizeEntries(), m_wordSizeCombo);
}

void zemSerialSettings::SelectComboValue(wxComboBox* choice, uint32_t code)
{
    if (!choice)
        return;
    if (choice->GetCount())
        choice->SetSelection(0);
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (uint32_t(uintptr_t(choice->GetClientData(i))) == code)
        {
            choice->SetSelection(int(i));
            return;
        }
}

uint32_t zemSerialSettings::GetComboValue(wxComboBox* choice)
{
    if (!choice || choice->GetSelection() < 0)
        return 0;
    return uint32_t(uintptr_t(choice->GetClientData(unsigned(choice->GetSelection()))));
}
