#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"

class wxCommandEvent;
class wxWindow;

// One line of the security list: a heading (page id 0) or a page with its level.
struct zemSecurityListEntry
{
    uint32_t pageId;
    wxString title; // translated; stream rows carry " (stream n)"
    wxString icon;  // empty: no icon
};
// The list for a user with these rights on a unit in this state, headings included.
std::vector<zemSecurityListEntry> zemSecurityListEntries(unsigned int rights, bool offline, uint8_t switches,
                                                         int streams);

// The access level of every configurable page, kept in the SECU block.
class zemWindowsSecurityPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    static zemBasePage* Create() { return new zemWindowsSecurityPage(); }
    static const wxColour READ_ONLY_COLOUR;
    static const wxColour HIDDEN_COLOUR;

    struct Row
    {
        uint32_t pageId;
        wxString label; // the title with its colon
        zemCodedChoice* choice;
        wxWindow* panel;
    };

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    bool Import() override;

    const std::vector<Row>& GetRows() const { return m_rows; }
    // Selects a level in a row as the user does, with the same effects.
    void SelectLevel(size_t row, int level);

private:
    // Whether the levels may change now; the user is told why not.
    bool MayChangeLevels();
    void OnStateSelected(wxCommandEvent& event);
    // Rows that share a page id share one level: they show the same choice.
    void SetLevel(uint32_t pageId, int level);
    void SetRowColour(const Row& row);
    std::vector<zemSecurityListEntry> Entries();

    std::vector<Row> m_rows;
    std::map<uint32_t, size_t> m_byId;
};
