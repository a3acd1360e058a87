#pragma once

#include <wx/textctrl.h>

// A single-line text field whose length limit holds for typing only. A text
// the program sets is shown whole, however long: the user may shorten it but
// not lengthen it. A stored value is shown with ShowStored, and until the
// text changes the field gives back exactly that value, so that opening and
// leaving a page stores what was stored. Every page that limits a text
// field fills and reads it through this class.
class zemLimitedTextCtrl : public wxTextCtrl
{
public:
    zemLimitedTextCtrl(wxWindow* parent, wxWindowID id, unsigned long limit, const wxString& value = wxString(),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    // The typing limit in characters; 0 for none.
    void SetMaxLength(unsigned long limit) override;
    // Shows a stored value, without a text event.
    void ShowStored(const wxString& value);
    // Whether the text differs from what ShowStored (or the constructor) showed.
    bool IsEdited() const;
    // The stored value while the text is as it was shown, else the text.
    wxString GetValueToStore() const;

protected:
    void DoSetValue(const wxString& value, int flags) override;

private:
    void OnText(wxCommandEvent& event);
    // The native limit: the typing limit, or the length of the text shown
    // when longer.
    void FitNativeLimit(size_t shownLength);

    unsigned long m_limit = 0;
    // The limit the native field holds now (0: none).
    unsigned long m_native = 0;
    wxString m_stored; // the value last shown by ShowStored
    wxString m_shown;  // what the field showed right after
};
