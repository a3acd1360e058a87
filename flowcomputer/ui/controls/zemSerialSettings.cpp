/*
 * Makes the labels and choices for four serial settings as children of one page. Each public Add
 * method hands its text or entry list to AddLabel or AddCombo, which creates the control and
 * stores it in the member passed by reference. The entry lists tie texts to stored codes, and
 * SelectComboValue and GetComboValue work in those codes, not in list positions.
 */
#include "ui/controls/zemSerialSettings.h"

#include <initializer_list>

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/zemCommon.h"
#include "ui/controls/zemCodedChoice.h"

std::vector<zemSerialSettings::Entry> zemSerialSettings::BaudRateEntries()
{
    std::vector<Entry> entries;
    // A rate is its own code: 9600 is stored as 9600, not as list position 5.
    for (uint32_t rate : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u})
        entries.push_back({GetBaudRateName(rate), rate});
    return entries;
}

std::vector<zemSerialSettings::Entry> zemSerialSettings::ParityEntries()
{
    std::vector<Entry> entries;
    // List order differs from code order: the second entry carries code 2 and the third code 1, so
    // a list position must not be used as a parity code.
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

zemCodedChoice* zemSerialSettings::AddCombo(const std::vector<Entry>& entries, zemCodedChoice*& kept)
{
    kept = new zemCodedChoice(m_parent, wxID_ANY);
    {
        // The lock ends with this block, so the choice can repaint before it is returned.
        wxWindowUpdateLocker frozen(kept);
        for (const Entry& entry : entries)
            kept->AppendCode(entry.text, entry.code);
    }
    return kept;
}

zemCodedChoice* zemSerialSettings::AddBaudRateCombo()
{
    return AddCombo(BaudRateEntries(), m_baudRateCombo);
}

zemCodedChoice* zemSerialSettings::AddParityCombo()
{
    return AddCombo(ParityEntries(), m_parityCombo);
}

zemCodedChoice* zemSerialSettings::AddStopBitsCombo()
{
    return AddCombo(StopBitsEntries(), m_stopBitsCombo);
}

zemCodedChoice* zemSerialSettings::AddWordSizeCombo()
{
    return AddCombo(WordSizeEntries(), m_wordSizeCombo);
}

void zemSerialSettings::SelectComboValue(zemCodedChoice* choice, uint32_t code)
{
    if (choice)
        choice->ShowCode(code);
}

uint32_t zemSerialSettings::GetComboValue(zemCodedChoice* choice)
{
    // A result of 0 is ambiguous for parity, stop bits and word size, where 0 is also the code of
    // a real entry.
    return choice ? uint32_t(choice->GetCode(0)) : 0;
}
