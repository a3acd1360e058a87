#pragma once

#include <cstdint>

#include <vector>

#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ui/import/zemImportSetupPage.h"

class wxComboBox;
class zemCodedChoice;
class wxControl;
class wxTextCtrl;
class wxWindow;
class zemBasePage;
class zemReport;
class zemSetupBlock;
class zemSetupData;
class zemFlowComputer;

// A new report holding the page printed on its own: the page title as the
// heading, then what the page prints into a setup report. The caller owns it.
zemReport* zemPrintPageAlone(zemBasePage* page);

// A borderless white table of text cells, then a blank and a line break: the
// body every block page prints. An empty row is one empty cell across two columns.
void zemPrintTextTable(zemReport* report, const std::vector<std::vector<wxString>>& rows);

// Read-only choices whose entries carry a code as client data; pages select
// entries by their code, never by position, and a code no entry carries is
// shown and kept as an entry of its own (zemCodedChoice).
zemCodedChoice* zemNewCodedChoice(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);
void zemAppendCoded(zemCodedChoice* choice, const wxString& text, int code);
// Entries "%02d" (or another format of the number) for 0 to `last`, each carrying its number.
void zemAppendNumbers(zemCodedChoice* choice, int last, const char* format);
// The code of the selected entry, -1 when none is selected.
int zemSelectedCode(zemCodedChoice* choice);
// Widens a choice list so that its widest item shows whole beside the
// toolkit's own border and button; never narrows it.
void zemFitChoiceToItems(wxComboBox* choice);
// Widens a control (never narrows it) so that a text of that width shows whole.
void zemWidenForText(wxControl* control, int textWidth);
// Shows `code`: the entry carrying it (true), or the code itself (false).
bool zemSelectCode(zemCodedChoice* choice, int code);

// Read-only hour, minute and second choices ("%02d", each carrying its number).
const wxSize zemTIME_CHOICE_SIZE(60, 25);
void zemMakeTimeChoices(wxWindow* parent, zemCodedChoice*& hour, zemCodedChoice*& minute, zemCodedChoice*& second);

// A stored number that a page shows in a text field in a form that may round
// it ("%g"): reading the field back gives the stored number exactly while its
// text is as shown, so opening and leaving a page changes nothing.
class zemShownNumber
{
public:
    void Show(wxTextCtrl* field, double stored, const wxString& text);
    // The stored number while the field shows its text, else `typed`.
    double Read(const wxTextCtrl* field, double typed) const;

private:
    wxString m_text;
    double m_value = 0;
    bool m_shown = false;
};

// The block with that tag, created with its defaults and added when the
// setup has none. Null only without a setup or when the setup is full.
zemSetupBlock* zemFindOrAddBlock(zemSetupData* setup, uint32_t tag);
// The same for the setup of the page's unit.
zemSetupBlock* zemFindOrAddBlock(zemFlowComputer* unit, uint32_t tag);

// The import part of a page that copies whole blocks: the current setup is
// the target, the source is the target of the part of the same class that
// was dragged onto it.
class zemBlockImportPart : public zemImportSetupPage
{
public:
    int GetPriority() override { return 100; }
    bool IsSameAs(zemImportBlock* other) override { return other && other->GetClassName() == GetClassName(); }
    bool AttachSource(zemImportBlock* dragged, wxWindow*) override
    {
        auto* source = dynamic_cast<zemBlockImportPart*>(dragged);
        if (!source || !IsSameAs(dragged))
            return false;
        m_source = source->m_target;
        m_attached = true;
        return true;
    }
    bool HasSource() override { return m_attached; }
    void SetTargetSetup(zemSetupData* setup) override { m_target = setup; }
    void SetSourceSetup(zemSetupData* setup) override { m_source = setup; }

protected:
    // The setup the import writes into: the one set, else the unit's.
    zemSetupData* Target(zemFlowComputer* unit) const;

    zemSetupData* m_target = nullptr;
    zemSetupData* m_source = nullptr;
    bool m_attached = false;
};
