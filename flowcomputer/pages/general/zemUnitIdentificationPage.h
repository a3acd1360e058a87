#pragma once

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"

class wxTextCtrl;

// The unit's tag name, kept in the setup's NAME block.
class zemUnitIdentificationPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    static constexpr int MAX_NAME_LENGTH = 31;
    static zemBasePage* Create() { return new zemUnitIdentificationPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    // False, and nothing changed, when the source has no NAME block.
    bool Import() override;

    wxTextCtrl* GetNameField() const { return m_name; }

private:
    wxTextCtrl* m_name = nullptr;
};
