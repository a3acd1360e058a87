#pragma once

#include <cstdint>

#include "pages/zemPrintedPage.h"
#include "ui/import/zemImportSetupPage.h"

class wxStyledTextCtrl;
class wxStyledTextEvent;
class zemLuaBase;
class zemSetupData;

// A setup page with a Lua editor for the user part of a script-carrying
// block: syntax colouring, line numbers, completion after a dot, a syntax
// check of the whole script the block would carry, and printing.
class zemCodePage : public zemPrintedPage
{
public:
    static constexpr int ID_EDITOR = 6000;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    // Compiles prefix, markers, the editor's text and suffix; on an error
    // shows the compiler's message and answers false.
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // The tag of the block whose script the page edits.
    virtual uint32_t BlockTypeRequired();
    // That block in the unit's setup, added with its defaults when the setup
    // has none; null when the tag has no block class.
    virtual zemLuaBase* GetLuaBase();
    // A new block of the tag outside the setup; the caller deletes it.
    virtual zemLuaBase* CreateTempLuaBase();

    void AutoComplete(wxStyledTextEvent& event);
    wxStyledTextCtrl* GetEditor() const { return m_editor; }
    // Also a custom master's Store when the page is read-only: nothing.
    void StoreText();

private:
    wxStyledTextCtrl* m_editor = nullptr;
};

// "Calculation Code": the unit's main calculation script ('CALC'), which
// the import copies from another setup.
class zemCalcEditPage : public zemCodePage, public zemImportSetupPage
{
public:
    static zemBasePage* Create() { return new zemCalcEditPage(); }
    uint32_t BlockTypeRequired() override;

    int GetPriority() override { return 100; }
    // Copies the source's user code; false when the source has no script.
    bool Import() override;
    bool IsSameAs(zemImportBlock* other) override;
    wxString GetClassName() override;
    bool HasSource() override { return m_sourceActive; }
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    void SetTargetSetup(zemSetupData* setup) override { m_targetSetup = setup; }
    void SetSourceSetup(zemSetupData* setup) override { m_sourceSetup = setup; }

private:
    zemSetupData* TargetSetup();

    zemSetupData* m_targetSetup = nullptr; // not owned
    zemSetupData* m_sourceSetup = nullptr; // not owned
    bool m_sourceActive = false;
};
