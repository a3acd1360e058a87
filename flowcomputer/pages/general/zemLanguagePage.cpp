/*
 * Keeps a working copy of each language of the setup that is not hidden and lets the user edit one
 * at a time. Extract fills m_copies, the combo box carries a pointer to each copy not yet deleted,
 * and the list holds the texts of m_current. Edits in the list reach that copy only when
 * SelectLanguage writes them back, on a change of language or at the start of Store. Store then
 * creates, updates or removes blocks, while Import works on the setup itself. CreateControls has
 * to run before Extract, which does nothing without the combo box.
 */
#include "pages/general/zemLanguagePage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "ids/zemTextTable.h"
#include "pages/general/zemLanguagePageList.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "setup/zemTranslationCsv.h"
#include "ui/import/zemImportDialog.h"
#include "ui/import/zemImportParts.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("LANG");
constexpr const char* kFiles = "CSV File (*.csv)|*.csv|All Files (*.*)|*.*";

// The order is that of zemImportLanguages. A position in this vector is what
// zemLanguageCopy::stored holds, so Extract and Store must both count with this function.
std::vector<zemTextBlock*> Languages(zemSetupData& setup)
{
    std::vector<zemTextBlock*> languages = zemImportLanguages(&setup);
    languages.erase(std::remove_if(languages.begin(), languages.end(),
                                   [](const zemTextBlock* language) { return language->m_hidden != 0; }),
                    languages.end());
    return languages;
}
} // namespace

zemLanguagePage::zemLanguagePage()
{
    Bind(wxEVT_COMBOBOX, &zemLanguagePage::OnLanguageSelected, this, ID_LANGUAGES);
    Bind(wxEVT_BUTTON, &zemLanguagePage::OnNew, this, ID_NEW);
    Bind(wxEVT_BUTTON, &zemLanguagePage::OnDelete, this, ID_DELETE);
    Bind(wxEVT_TEXT, &zemLanguagePage::OnNameChanged, this, ID_NAME);
    Bind(wxEVT_BUTTON, &zemLanguagePage::OnImport, this, ID_IMPORT);
    Bind(wxEVT_BUTTON, &zemLanguagePage::OnExport, this, ID_EXPORT);
    Bind(wxEVT_TEXT, &zemLanguagePage::OnFilterChanged, this, ID_FILTER);
    Bind(wxEVT_CHECKBOX, &zemLanguagePage::OnUsedClicked, this, ID_USED);
}

zemLanguagePage::~zemLanguagePage() = default;

// An id whose text is empty gets no entry, so a copy made from a block starts with translated
// texts only.
std::map<uint32_t, wxString> zemLanguagePage::TranslationsOf(const zemTextBlock& block)
{
    std::map<uint32_t, wxString> translations;
    for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
    {
        const wxString text = block.GetText(id);
        if (!text.empty())
            translations[id] = text;
    }
    return translations;
}

void zemLanguagePage::CreateControls()
{
    m_current = nullptr;
    auto* top = new wxFlexGridSizer(6, 5, 5);
    top->AddGrowableCol(1);
    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select Language:")), 0, wxALIGN_CENTER_VERTICAL);
    m_languages =
        new wxComboBox(this, ID_LANGUAGES, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    top->Add(m_languages, 1, wxEXPAND);
    top->Add(new wxButton(this, ID_NEW, zemTranslate("New")));
    m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
    top->Add(m_delete);
    top->Add(new wxButton(this, ID_IMPORT, zemTranslate("Import")));
    top->Add(new wxButton(this, ID_EXPORT, zemTranslate("Export")));

    auto* second = new wxFlexGridSizer(5, 0, 5);
    second->AddGrowableCol(1);
    m_nameLabel = new wxStaticText(this, wxID_ANY, zemTranslate("Language Name:"));
    second->Add(m_nameLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, ID_NAME);
    second->Add(m_name, 1, wxEXPAND);
    second->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Filter List:")), 0, wxALIGN_CENTER_VERTICAL);
    m_filter = new wxTextCtrl(this, ID_FILTER);
    second->Add(m_filter);
    m_used = new wxCheckBox(this, ID_USED, zemTranslate("Used"));
    m_used->SetToolTip(zemTranslate("Select to use this language in the configuration software."));
    second->Add(m_used, 0, wxALIGN_CENTER_VERTICAL);

    m_list = new zemLanguagePageList(this, ID_LIST);
    auto* grid = new wxFlexGridSizer(1, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(2);
    grid->Add(top, 1, wxEXPAND | wxBOTTOM, 10);
    grid->Add(second, 1, wxEXPAND | wxBOTTOM, 10);
    grid->Add(m_list, 1, wxEXPAND);
    SetSizer(grid);

    // The list gets its rows here; choosing a language later changes only their translated side.
    // An id without a text gets no row.
    if (zemFlowComputer* unit = GetUnit())
        for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
        {
            const wxString text = unit->GetTranslatedText(id, true);
            if (!text.empty())
                m_list->AddText(id, text);
        }
    // AddText only stores the rows; setting the empty filter is what makes them all visible.
    m_list->SetFilter(wxString());
    UpdateControlStates();
    DoLayout();
}

// m_copies owns the copy, and the combo box carries a bare pointer to it as client data. That
// pointer stays valid while the vector grows, because the unique_ptr moves and not the copy.
void zemLanguagePage::Add(std::unique_ptr<zemLanguageCopy> copy)
{
    m_copies.push_back(std::move(copy));
    m_languages->Append(m_copies.back()->name, m_copies.back().get());
}

void zemLanguagePage::Extract()
{
    if (!m_languages)
        return;
    // The combo's pointers and m_current go before the copies they point to. A null m_current also
    // keeps LanguageSelected below from writing the list's old texts into a copy.
    m_languages->Clear();
    m_current = nullptr;
    m_copies.clear();
    if (zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr)
        for (zemTextBlock* block : Languages(*setup))
        {
            auto copy = std::make_unique<zemLanguageCopy>();
            // One copy is added per block, so the count so far is the block's position: the third
            // block gets 2.
            copy->stored = int(m_copies.size());
            copy->name = block->GetLanguageName();
            copy->used = block->m_used != 0;
            copy->translations = TranslationsOf(*block);
            Add(std::move(copy));
        }
    if (m_languages->GetCount() > 0)
    {
        m_languages->SetSelection(0);
        LanguageSelected();
    }
    UpdateControlStates();
}

// Saves the list's texts into the copy shown so far, then loads the given one; null leaves the
// list without translations. Passing m_current again, as Store does, saves and reloads the same
// language.
void zemLanguagePage::SelectLanguage(zemLanguageCopy* copy)
{
    // Text in an open editor is not in the rows yet, and the loop below would miss it.
    m_list->CommitEdit();
    if (m_current)
    {
        // Unlike TranslationsOf, this makes an entry for every id, empty ones included. Store
        // passes those to SetText as well, so a translation removed in the list is also written to
        // the block.
        m_current->translations.clear();
        for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
            m_current->translations[id] = m_list->GetTranslation(id);
    }
    m_current = copy;
    m_list->ClearTranslations();
    if (copy)
    {
        m_used->SetValue(copy->used);
        // ChangeValue sends no text event, so loading a name does not run OnNameChanged.
        m_name->ChangeValue(copy->name);
        for (const auto& translation : copy->translations)
            m_list->SetTranslation(translation.first, translation.second);
    }
    else
        m_name->ChangeValue(wxString());
    m_list->Refresh();
}

// Without a selection (-1) the first entry is taken. An empty combo passes null on, which clears
// the list.
void zemLanguagePage::LanguageSelected()
{
    zemLanguageCopy* copy = nullptr;
    if (m_languages->GetCount() > 0)
    {
        const int selection = std::max(0, m_languages->GetSelection());
        copy = static_cast<zemLanguageCopy*>(m_languages->GetClientData(unsigned(selection)));
    }
    SelectLanguage(copy);
    UpdateControlStates();
}

void zemLanguagePage::OnLanguageSelected(wxCommandEvent&)
{
    LanguageSelected();
}

// New, Import, Export and the filter are left out and stay usable without a language: the first
// two add one, and Export can still write the built-in texts.
void zemLanguagePage::UpdateControlStates()
{
    const bool any = m_languages->GetCount() > 0;
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_languages, m_delete, m_nameLabel, m_name, m_list, m_used})
        control->Enable(any);
}

void zemLanguagePage::OnNew(wxCommandEvent&)
{
    // The copy's stored stays -1, which makes Store create a block for it.
    auto copy = std::make_unique<zemLanguageCopy>();
    copy->name = zemTranslate("New Language");
    Add(std::move(copy));
    m_languages->SetSelection(int(m_languages->GetCount()) - 1);
    LanguageSelected();
}

void zemLanguagePage::OnDelete(wxCommandEvent&)
{
    const int selection = m_languages->GetSelection();
    if (selection < 0)
        return;
    auto* copy = static_cast<zemLanguageCopy*>(m_languages->GetClientData(unsigned(selection)));
    // The copy is only marked and stays in m_copies: Store needs its position to remove the block,
    // and m_current still points to it when LanguageSelected saves the list.
    copy->deleted = true;
    copy->used = false;
    m_languages->Delete(unsigned(selection));
    // Selects the entry before the deleted one: after deleting entry 2 that is 1, after deleting
    // entry 0 it is the new entry 0.
    if (m_languages->GetCount() > 0)
        m_languages->SetSelection(std::max(0, selection - 1));
    LanguageSelected();
}

void zemLanguagePage::OnNameChanged(wxCommandEvent&)
{
    if (!m_current)
        return;
    m_current->name = m_name->GetValue();
    const int selection = m_languages->GetSelection();
    if (selection >= 0)
    {
        // SetSelection sends no event, so the list is not reloaded while the user types a name.
        m_languages->SetString(unsigned(selection), m_current->name);
        m_languages->SetSelection(selection);
    }
}

void zemLanguagePage::OnUsedClicked(wxCommandEvent&)
{
    if (!m_current)
        return;
    m_current->used = m_used->GetValue();
    if (m_current->used)
        for (const auto& copy : m_copies)
            if (copy.get() != m_current)
                copy->used = false;
}

void zemLanguagePage::OnFilterChanged(wxCommandEvent&)
{
    m_list->SetFilter(m_filter->GetValue());
}

void zemLanguagePage::OnImport(wxCommandEvent&)
{
    wxFileDialog dialog(this, zemTranslate("Import translation..."), wxString(), wxString(), zemTranslate(kFiles),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        ImportFile(dialog.GetPath());
}

// The language becomes a new copy, as with New, and gets its own block on Store. The block read
// from the file only supplies the name and texts and is destroyed on return.
bool zemLanguagePage::ImportFile(const wxString& path)
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup)
        return false;
    std::unique_ptr<zemTextBlock> imported(ImportTranslationCsv(*setup, path));
    if (!imported)
    {
        zemMessageBox(zemTranslate("Unable to open file!"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    auto copy = std::make_unique<zemLanguageCopy>();
    copy->name = imported->GetLanguageName();
    copy->translations = TranslationsOf(*imported);
    Add(std::move(copy));
    m_languages->SetSelection(int(m_languages->GetCount()) - 1);
    LanguageSelected();
    return true;
}

// Yes means the built-in texts and No the current language. Without a current language no question
// is asked.
int zemLanguagePage::AskExportChoice()
{
    if (!m_current)
        return EXPORT_BUILT_IN;
    const int answer =
        zemMessageBox(zemTranslate("Export default text list?"), wxMessageBoxCaptionStr, wxYES_NO | wxCANCEL, this);
    if (answer == wxCANCEL)
        return EXPORT_CANCELLED;
    return answer == wxNO ? EXPORT_CURRENT : EXPORT_BUILT_IN;
}

void zemLanguagePage::OnExport(wxCommandEvent&)
{
    const int choice = AskExportChoice();
    if (choice == EXPORT_CANCELLED)
        return;
    const wxString path = zemAskSaveTarget(this, zemTranslate("Export translation..."), zemTranslate(kFiles));
    if (!path.empty())
        ExportFile(path, choice == EXPORT_CURRENT);
}

bool zemLanguagePage::ExportFile(const wxString& path, bool currentLanguage)
{
    zemFlowComputer* unit = GetUnit();
    if (!unit)
        return false;
    const bool current = currentLanguage && m_current;
    // Translations are read from the list, since those in m_current date from the last
    // SelectLanguage. An open edit has to be committed first to be part of the file.
    m_list->CommitEdit();
    auto textOf = [&](uint32_t id) {
        const wxString translation = current ? m_list->GetTranslation(id) : wxString();
        return translation.empty() ? unit->GetText(id) : translation;
    };
    if (zemWriteTranslationCsv(path, current ? m_current->name : wxString("English"), *unit->GetTextTable(), textOf))
        return true;
    zemMessageBox(zemTranslate("Unable to create file!"), wxMessageBoxCaptionStr, wxOK, this);
    return false;
}

// The positions in stored hold only for the languages as they were before the first change. Blocks
// are therefore looked up in a list taken at the start, and the positions are worked out again at
// the end.
void zemLanguagePage::Store()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup || !m_list)
        return;
    SelectLanguage(m_current);
    const std::vector<zemTextBlock*> languages = Languages(*setup);
    std::vector<std::pair<zemLanguageCopy*, zemTextBlock*>> written;
    for (const auto& copy : m_copies)
    {
        zemTextBlock* block =
            copy->stored >= 0 && size_t(copy->stored) < languages.size() ? languages[size_t(copy->stored)] : nullptr;
        // Reset so that a deleted copy, which stays in m_copies, or one that finds no room names
        // no block at the next Store.
        copy->stored = -1;
        if (copy->deleted)
        {
            if (block)
            {
                setup->RemoveBlock(block);
                delete block;
            }
            continue;
        }
        if (!block)
        {
            block = dynamic_cast<zemTextBlock*>(setup->CreateBlock(kTag));
            // A full setup takes no more blocks; the language stays on the page only.
            if (!block || !setup->AddBlock(block))
            {
                delete block;
                continue;
            }
        }
        block->m_used = copy->used ? 1 : 0;
        block->SetLanguageName(copy->name);
        for (const auto& translation : copy->translations)
            block->SetText(translation.first, translation.second);
        written.emplace_back(copy.get(), block);
    }
    // Removals shift the positions: with languages at 0, 1 and 2 and the first one deleted, the
    // others are now found at 0 and 1.
    const std::vector<zemTextBlock*> now = Languages(*setup);
    for (const auto& [copy, block] : written)
    {
        const auto at = std::find(now.begin(), now.end(), block);
        copy->stored = at == now.end() ? -1 : int(at - now.begin());
    }
}

void zemLanguagePage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    // A row with a single cell spans both columns.
    auto row = [report](const std::vector<wxString>& cells) {
        report->BeginRow(*wxWHITE);
        for (const wxString& text : cells)
        {
            report->BeginCell(*wxWHITE, cells.size() == 1 ? 2 : 1);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    };
    report->BeginTable(*wxWHITE, 0);
    bool any = false;
    for (const auto& copy : m_copies)
    {
        if (copy->deleted)
            continue;
        any = true;
        row({copy->name, " "});
        row({" "});
        row({zemTranslate("Translation:"), "Original:"});
        // SelectLanguage leaves empty entries for untranslated ids, which are skipped here.
        for (const auto& translation : copy->translations)
            if (!translation.second.empty())
                row({translation.second,
                     GetUnit() ? GetUnit()->GetTranslatedText(translation.first, true) : wxString()});
    }
    if (!any)
    {
        report->BeginRow(*wxWHITE);
        report->BeginCell(*wxWHITE);
        report->AddText(zemTranslate("No custom languages configured."));
        report->EndCell();
        report->EndRow();
    }
    report->EndTable();
}

wxString zemLanguagePage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemLanguagePage");
}

bool zemLanguagePage::Import()
{
    zemSetupData* target = Target(GetUnit());
    if (!m_source || !target)
        return false;
    // A setup imported into itself must stop here, as the loop below would delete the very
    // languages that are to be copied.
    if (m_source == target)
        return true;
    for (zemTextBlock* old : Languages(*target))
    {
        target->RemoveBlock(old);
        delete old;
    }
    // Made in our own setup rather than cloned, so each block belongs to the setup that holds it.
    for (zemTextBlock* source : Languages(*m_source))
    {
        auto* copy = dynamic_cast<zemTextBlock*>(target->CreateBlock(kTag));
        if (!copy)
            continue;
        copy->SetLanguageName(source->GetLanguageName());
        copy->m_used = source->m_used;
        for (const auto& translation : TranslationsOf(*source))
            copy->SetText(translation.first, translation.second);
        if (!target->AddBlock(copy))
            delete copy;
    }
    return true;
}

zemImportNamedPart* zemLanguagePage::MakePart(const zemImportNamedRef& ref) const
{
    return new zemImportLanguage(ref);
}

wxString zemLanguagePage::GetPartClassName() const
{
    return "zemImportLanguage";
}

// The indexes count in the full list of zemImportLanguages, hidden languages included, and so
// differ from zemLanguageCopy::stored. With three languages and the second hidden this gives 0 and
// 2, where stored would be 0 and 1.
std::vector<int> zemLanguagePage::GetPartIndexes(zemSetupData* setup) const
{
    std::vector<int> indexes;
    const std::vector<zemTextBlock*> shown = zemImportLanguages(setup);
    for (size_t n = 0; n < shown.size(); ++n)
        if (!shown[n]->m_hidden)
            indexes.push_back(int(n));
    return indexes;
}

bool zemLanguagePage::AskCopy(const zemImportNamedRef& from, wxWindow* window, zemImportNamedRef& copy)
{
    const std::vector<zemTextBlock*> sources = zemImportLanguages(from.setup);
    const wxString current = from.index >= 0 && size_t(from.index) < sources.size()
                                 ? sources[size_t(from.index)]->GetLanguageName()
                                 : wxString();
    // wxGetTextFromUser returns an empty string on Cancel, so cancelling and entering no name both
    // refuse the copy.
    copy.name = wxGetTextFromUser(zemTranslate("New Language Name:"), zemTranslate("Input Text"), current, window);
    return !copy.name.empty();
}
