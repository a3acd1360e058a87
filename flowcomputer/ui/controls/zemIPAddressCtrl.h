#pragma once

#include <cstdint>

#include "common/widgets/zemAutoLayoutWnd.h"

class wxTextCtrl;

// One field of an IPv4 address as the user typed it: a complete decimal
// number (leading blanks and a plus sign allowed) not above 255.
bool zemParseIpAddressField(const wxString& text, uint32_t* value);

// Four small fields separated by dots for one IPv4 address; the first field
// is the most significant byte. The value lives only in the fields' texts.
class zemIPAddressCtrl : public zemAutoLayoutWnd
{
public:
    zemIPAddressCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);
    ~zemIPAddressCtrl() override;

    // Checks the fields and tells nobody: the page shows its own message.
    bool Validate() override;
    // Meaningful only after Validate passed; the fields are not masked.
    uint32_t GetAddress() const;
    void SetAddress(uint32_t address);

    wxTextCtrl* GetField(int index) const { return m_fields[index]; }

private:
    wxTextCtrl* m_fields[4] = {};
};
