/*
 * Moves the user part of a Lua script between a styled text editor and the setup block that
 * carries it, the block being picked by the tag from BlockTypeRequired. Extract loads the text,
 * Validate compiles the full script in a scratch block, and Store writes the text back. The
 * calculation page supplies its own tag and adds import, where a source setup is set first and
 * Import then copies its user code to the target. CreateControls must come first, since loading,
 * storing and checking all give up without an editor.
 */
#include "pages/zemCodePage.h"

#include <memory>

#include <wx/busyinfo.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdType.h"
#include "modbus/zemLuaCodeTools.h"
#include "report/zemReport.h"
#include "setup/zemLuaBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Look of one lexer style; the colour is a name that NamedColour turns into a wxColour.
struct StyleRow
{
    int style;
    const char* colour;
    bool bold;
};

// "DARK BLUE" is not in the toolkit's colour database.
wxColour NamedColour(const char* name)
{
    if (wxString(name) == "DARK BLUE")
        return wxColour(0, 0, 139);
    return wxColour(name);
}

// Rows are applied by their style number, not their position, so their order is free. Each number
// from 0 to 19 occurs once; a repeated one would let the later row win.
const StyleRow kLuaStyleTable[] = {
    {0, "BLACK", false},
    {1, "FOREST GREEN", false},
    {2, "FOREST GREEN", false},
    {3, "FOREST GREEN", false},
    {4, "SIENNA", false},
    {6, "BROWN", false},
    {7, "BROWN", false},
    {8, "BROWN", false},
    {12, "BROWN", false},
    {10, "BLACK", true},
    {5, "BLUE", true},
    {13, "DARK BLUE", false},
    {14, "CORNFLOWER BLUE", false},
    {15, "CYAN", false},
    {9, "BLACK", false},
    {11, "BLACK", false},
    {16, "BLACK", false},
    {17, "BLACK", false},
    {18, "BLACK", false},
    {19, "BLACK", false},
};

// The position of an entry is the keyword set it fills. Words are parted by blanks, and adjoining
// literals are joined as they stand, so the blank before a closing quote matters: without it
// "true" and "until" would become "trueuntil".
const char* const kKeywords[] = {
    "and break do else elseif end false for function global if in local nil not or repeat return then true "
    "until while",
    "ALERT _ERRORMESSAGE _INPUT _PROMPT _OUTPUT _STDERR _STDIN _STDOUT _VERSION assert call collectgarbage dofile "
    "dostring error foreach foreachi gcinfo getn globals loadfile loadstring newtype print rawget rawset require "
    "sort tonumber tostring tinsert tremove type unpack",
    "abs acos asin atan atan2 ceil cos deg exp floor format frexp gsub ldexp log log10 max min mod rad random "
    "randomseed sin sqrt byte char upper lower find gsub tan math string table debug",
    "openfile closefile readfrom writeto appendto remove rename flush seek tmpfile tmpname read write clock date "
    "difftime execute exit getenv setlocale time",
};
} // namespace

void zemCodePage::CreateControls()
{
    m_editor = new wxStyledTextCtrl(this, ID_EDITOR, wxDefaultPosition, wxSize(200, 200));
    // Courier New where the system has it; the monospace family otherwise.
    const wxFont font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New");
    m_editor->SetLayoutCache(wxSTC_CACHE_PAGE);
    m_editor->SetBufferedDraw(true);
    m_editor->SetLexer(wxSTC_LEX_LUA);
    // The bound has to match the number of entries in kKeywords.
    for (int i = 0; i < 4; ++i)
        m_editor->SetKeyWords(i, kKeywords[i]);
    for (const StyleRow& row : kLuaStyleTable)
    {
        // StyleSetFont also sets weight and slant from the font, so the bold and italic calls must
        // follow it; the other way round the bold rows would come out plain.
        m_editor->StyleSetFont(row.style, font);
        m_editor->StyleSetForeground(row.style, NamedColour(row.colour));
        m_editor->StyleSetBackground(row.style, *wxWHITE);
        m_editor->StyleSetBold(row.style, row.bold);
        m_editor->StyleSetItalic(row.style, false);
    }
    m_editor->StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    m_editor->StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_editor->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    // Measured in the line number style itself, with room for four digits and one more character.
    m_editor->SetMarginWidth(0, m_editor->TextWidth(wxSTC_STYLE_LINENUMBER, "_9999"));
    // The event comes once the character is in the text, so AutoComplete finds the dot before the
    // caret.
    m_editor->Bind(wxEVT_STC_CHARADDED, &zemCodePage::AutoComplete, this, ID_EDITOR);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_editor, 1, wxEXPAND);
    SetSizer(sizer);
    DoLayout();
}

uint32_t zemCodePage::BlockTypeRequired()
{
    return 0;
}

zemLuaBase* zemCodePage::GetLuaBase()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    if (!setup)
        return nullptr;
    // An existing block that is no zemLuaBase gives null; it is not replaced.
    if (zemSetupBlock* block = setup->FindBlock(BlockTypeRequired()))
        return dynamic_cast<zemLuaBase*>(block);
    // Asking for the block can therefore change the setup. Until AddBlock accepts it the block
    // belongs to this function, which deletes it when the cast or the adding fails.
    std::unique_ptr<zemSetupBlock> block(setup->CreateBlock(BlockTypeRequired()));
    auto* lua = dynamic_cast<zemLuaBase*>(block.get());
    if (!lua || !setup->AddBlock(block.get()))
        return nullptr;
    block.release(); // the setup's now
    return lua;
}

zemLuaBase* zemCodePage::CreateTempLuaBase()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    std::unique_ptr<zemSetupBlock> block(setup ? setup->CreateBlock(BlockTypeRequired()) : nullptr);
    auto* lua = dynamic_cast<zemLuaBase*>(block.get());
    // Ownership leaves only with a successful cast; a block of another class is deleted here.
    // Callers hold the result in a unique_ptr.
    if (lua)
        block.release();
    return lua;
}

void zemCodePage::Extract()
{
    if (!m_editor)
        return;
    // A read-only page shows a new block's code rather than add the block.
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    std::unique_ptr<zemLuaBase> scratch;
    zemLuaBase* lua = nullptr;
    if (IsReadOnly() && BlockTypeRequired() && setup && !setup->FindBlock(BlockTypeRequired()))
    {
        scratch.reset(CreateTempLuaBase());
        lua = scratch.get();
    }
    else
        lua = GetLuaBase();
    // A read-only editor takes no typing, and no new text either: it is
    // opened for the load.
    bool readOnly = IsReadOnly();
    // An enclosing page that is read-only locks the editor too, so the walk goes up through the
    // parent windows until it meets one.
    for (wxWindow* at = GetParent(); at && !readOnly; at = at->GetParent())
        if (auto* page = dynamic_cast<zemPage*>(at))
            readOnly = page->IsReadOnly();
    m_editor->SetReadOnly(false);
    // Without a block the editor keeps the text it had.
    if (lua)
        m_editor->SetText(lua->GetUserCode());
    m_editor->SetReadOnly(readOnly);
}

void zemCodePage::Store()
{
    if (!IsReadOnly())
        StoreText();
}

void zemCodePage::StoreText()
{
    zemLuaBase* lua = GetLuaBase();
    if (!lua || !m_editor)
        return;
    // The comparison comes first, so unchanged code never leads to a check of the user's rights.
    wxString code = m_editor->GetText();
    // The page was offered by the rights of its making; a script changes only
    // while the user may still edit scripts, else the code stays as it was.
    if (code != lua->GetUserCode() && !zemCheckUserMay(zemUnitAction::EditScripts))
        code = lua->GetUserCode();
    lua->SetUserCode(code);
}

bool zemCodePage::Validate()
{
    if (!m_editor)
        return true;
    // The check works on a scratch block, so a script that fails leaves the setup's block as it
    // was. Where no such block can be made there is nothing to compile, and the page counts as
    // valid.
    std::unique_ptr<zemLuaBase> scratch(CreateTempLuaBase());
    if (!scratch)
        return true;
    const wxString code = m_editor->GetText();
    scratch->SetUserCode(code);
    const wxString script = scratch->GetScript();
    scratch.reset();
    // The inner scope takes the busy notice down before a message box opens.
    wxString message;
    {
        wxBusyInfo busy(zemTranslate("Syntax-checking code..."), this);
        message = zemCheckLuaSyntax(script);
    }
    if (message.empty())
        return true;
    // The compiler counts the whole script; the user sees the editor's lines.
    const size_t begin = script.find(zemLuaBase::BEGIN_MARKER);
    // Zero means no line to jump to. It stays zero when the marker is not found, and the
    // compiler's message is then shown unchanged.
    int line = 0;
    if (begin != wxString::npos)
    {
        const int codeStart = int(script.Left(begin + zemLuaBase::BEGIN_MARKER.length()).Freq('\n'));
        message = zemUserCodeMessage(message, codeStart, int(code.Freq('\n')) + 1, &line);
    }
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK, this);
    if (line > 0 && line <= m_editor->GetLineCount())
    {
        m_editor->GotoLine(line - 1);
        m_editor->SetSelection(m_editor->PositionFromLine(line - 1), m_editor->GetLineEndPosition(line - 1));
        m_editor->SetFocus();
    }
    return false;
}

void zemCodePage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report || !m_editor)
        return;
    // Prints what the editor holds now, including edits not yet stored.
    zemPrintCodeTable(*report, m_editor->GetText());
}

void zemCodePage::AutoComplete(wxStyledTextEvent& event)
{
    if (event.GetKey() != '.' || !m_editor)
        return;
    // Positions of the editor count bytes; the rules count characters.
    const wxString before = m_editor->GetTextRange(0, m_editor->GetCurrentPos());
    zemFlowComputer* unit = GetUnit();
    // The ids are walked only when zemCompleteAfterDot calls this function; without a unit or an
    // id manager it gives no names.
    const zemCompletion completion = zemCompleteAfterDot(before, long(before.length()), [unit]() {
        std::vector<wxString> names;
        zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
        if (!ids)
            return names;
        zemIdFilter all;
        all.includeLow = all.includeHigh = 0xFFFFFFFF;
        for (zemIdType* id : ids->GetIdLists().CollectIds(all, wxString()))
            names.push_back(id->GetUniqueName());
        return names;
    });
    // `entered` tells the control how much of the word is already typed; an empty result opens no
    // list.
    if (completion.count)
        m_editor->AutoCompShow(completion.entered, completion.list);
}

uint32_t zemCalcEditPage::BlockTypeRequired()
{
    return zemMakeTag("CALC");
}

zemSetupData* zemCalcEditPage::TargetSetup()
{
    // A target set from outside goes before the setup of the page's own unit.
    if (m_targetSetup)
        return m_targetSetup;
    zemFlowComputer* unit = GetUnit();
    return unit ? unit->GetSetupData() : nullptr;
}

bool zemCalcEditPage::Import()
{
    const uint32_t tag = BlockTypeRequired();
    auto* source = m_sourceSetup ? dynamic_cast<zemLuaBase*>(m_sourceSetup->FindBlock(tag)) : nullptr;
    zemSetupData* target = TargetSetup();
    // Both ends are checked before the target is touched, so an import without a source adds no
    // block.
    if (!source || !target)
        return false;
    auto* own = dynamic_cast<zemLuaBase*>(target->FindBlock(tag));
    if (!own)
    {
        std::unique_ptr<zemSetupBlock> block(target->CreateBlock(tag));
        own = dynamic_cast<zemLuaBase*>(block.get());
        if (!own || !target->AddBlock(block.get()))
            return false;
        block.release(); // the setup's now
    }
    // Only the user code is taken over; the rest of the target's block stays its own.
    own->SetUserCode(source->GetUserCode());
    return true;
}

bool zemCalcEditPage::IsSameAs(zemImportBlock* other)
{
    return other && other->GetClassName() == GetClassName();
}

wxString zemCalcEditPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemCalcEditPage");
}

bool zemCalcEditPage::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    auto* source = dynamic_cast<zemCalcEditPage*>(dragged);
    if (!source)
        return false;
    // The setup the dragged page itself works on becomes the source here. Should it be null,
    // HasSource still answers true and Import then returns false. SetSourceSetup alone does not
    // change what HasSource answers.
    m_sourceSetup = source->TargetSetup();
    m_sourceActive = true;
    return true;
}
