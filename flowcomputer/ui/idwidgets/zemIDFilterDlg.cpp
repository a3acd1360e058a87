/*
 * Shows a window that searches a dictionary of ids and lists the hits in a grid, beside a tree of
 * all ids. A search fills m_result and m_statistics; the grid model and the statistics strip hold
 * pointers to these members, so each change is followed by a rebuild or repaint. An empty filter
 * lists the dictionary's whole id pool instead. When the ids are replaced, the list is emptied
 * first and the search or full list is run again afterwards. The shown, complete or selected rows
 * can be written to a file or the clipboard.
 */
#include "ui/idwidgets/zemIDFilterDlg.h"

#include <algorithm>
#include <cstdio>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/files/zemSaveFile.h"
#include "common/html/zemHtmlHelper.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/controls/zemResourceBitmap.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdColumnDialog.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The search reports through the window's thin progress bar.
class BarProgress : public zemSearchProgress
{
public:
    explicit BarProgress(zemProgressBar* bar) : m_bar(bar) {}
    void Start(double total) override { m_bar->Start(total); }
    void Step(double amount) override { m_bar->Step(amount); }

private:
    // Not owned: the bar is a child of the window and must outlive the search.
    zemProgressBar* m_bar;
};

// Freezes a window except its progress bar, which keeps painting.
class FreezeAllBut
{
public:
    FreezeAllBut(wxWindow* window, wxWindow* live)
    {
        // Only direct children are frozen. Those already frozen are left out, so the destructor
        // thaws exactly what was frozen here.
        for (wxWindow* child : window->GetChildren())
            if (child != live && !child->IsFrozen())
            {
                child->Freeze();
                m_frozen.push_back(child);
            }
    }
    ~FreezeAllBut()
    {
        for (wxWindow* child : m_frozen)
            child->Thaw();
    }

private:
    std::vector<wxWindow*> m_frozen;
};

} // namespace

wxColour zemFilterWordColour(const wxColour& background, int hits, int largest)
{
    if (hits <= 0)
        return wxColour(180, 0, 0);
    // The added 0.2 keeps rare words visible: 30 hits of a largest 100 give 0.5, and from 80 hits
    // on the cap of 1.0 holds. A largest of 0 also ends at 1.0.
    const double t = std::min(1.0, (largest > 0 ? double(hits) / largest : 1.0) + 0.2);
    return zemGridBlend(background, wxColour(40, 250, 40), t);
}

// ---- statistics strip

zemFilterStats::zemFilterStats(wxWindow* parent, wxWindowID id, const wxSize& size,
                               const zemFilterStatistics* statistics)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_NONE), m_statistics(statistics), m_html(new zemHtmlHelper)
{
    m_html->SetWrap(false);
    m_html->SetAlignment(0x100);
    Bind(wxEVT_PAINT, &zemFilterStats::OnPaint, this);
    Bind(wxEVT_SIZE, &zemFilterStats::OnSize, this);
}

zemFilterStats::~zemFilterStats() = default;

void zemFilterStats::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    if (size.x > 0 && size.y > 0)
    {
        // The strip is drawn into a bitmap of its own size, which OnPaint only copies. An empty
        // client area is skipped, as no bitmap can be made for it.
        m_bitmap = wxBitmap(size);
        Paint();
    }
    event.Skip();
}

void zemFilterStats::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0);
}

void zemFilterStats::Paint()
{
    // Draws into the bitmap only; after a search or reset the caller also calls Refresh to bring
    // it to the screen.
    if (!m_bitmap.IsOk())
        return;
    wxMemoryDC dc(m_bitmap);
    const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The background is already cleared here, so without words the strip turns blank.
    if (!m_statistics || m_statistics->words.empty())
        return;
    const int height = m_bitmap.GetHeight();
    // Measures the text, draws a box five pixels wider than it, and returns the rectangle so that
    // the next box can be placed to its right.
    auto box = [&](const wxString& html, int x, const wxColour& fill, const wxColour& text) {
        m_html->SetText(html);
        m_html->SetColour(text);
        const wxSize best = m_html->GetBestSize();
        m_html->Layout(best.x);
        const wxRect rect(x, 1, best.x + 5, height - 4);
        dc.SetPen(wxPen(fill));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(rect);
        m_html->Draw(dc, rect.x + (rect.width - best.x) / 2, (height - 2 - best.y) / 2, best.x);
        return rect;
    };
    wxRect last =
        box(wxString::Format(zemTranslate("<b>%s %d</b>"), zemTranslate("Total matches:"), m_statistics->total), 10,
            wxColour(60, 60, 60), wxColour(210, 210, 210));
    // A single word can have more hits than the whole result. With a total of 40 and a word of 100
    // hits, colours are scaled to 100, and a word of 40 hits gets 0.6.
    int largest = m_statistics->total;
    for (const auto& word : m_statistics->words)
        largest = std::max(largest, int(word.hits));
    // Sets the total apart from the words; between words the gap is 6. GetRight is the last pixel
    // inside the box, hence the extra 1: a box from 10 with width 100 ends at 109, and the next
    // starts at 126.
    int gap = 16;
    for (const auto& word : m_statistics->words)
    {
        const bool found = word.hits > 0;
        last = box(wxString::Format(zemTranslate("%s <sub>%d</sub>"), word.word, int(word.hits)),
                   last.GetRight() + 1 + gap, zemFilterWordColour(background, word.hits, largest),
                   found ? wxColour(30, 30, 30) : wxColour(210, 210, 210));
        gap = 6;
    }
}

// ---- the window

zemIDFilterDlg::zemIDFilterDlg(wxWindow* parent, wxWindowID id, const wxString& title, zemFlowComputer* unit,
                               bool* openFlag)
    : wxFrame(parent, id, title, wxDefaultPosition, wxSize(1024, 768),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_unit(unit), m_openFlag(openFlag)
{
    // A null unit still builds the window, with an empty list and an unfilled tree.
    Build(unit ? unit->GetIdManager() : nullptr);
}

zemIDFilterDlg::zemIDFilterDlg(wxWindow* parent, wxWindowID id, const wxString& title, zemFCIdManager& ids,
                               bool* openFlag)
    : wxFrame(parent, id, title, wxDefaultPosition, wxSize(1024, 768),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_unit(nullptr), m_openFlag(openFlag)
{
    Build(&ids);
}

// Shared by both constructors, which have set m_unit already. Null ids are allowed, so every use
// of the dictionary here is guarded.
void zemIDFilterDlg::Build(zemFCIdManager* ids)
{
    zemFlowComputer* unit = m_unit;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    if (zemMainCallback* host = zemGetMainCallback())
        SetIcon(host->GetAppIcon());
    m_ids = ids;
    m_pool = m_ids ? m_ids->GetIdPool() : nullptr;
    // Filled before the model is made, since the model gets the address of m_columns and not a
    // list of its own.
    m_columns = zemDefaultIdListColumns();

    auto* filterRow = new wxFlexGridSizer(1, 5, 5, 5);
    filterRow->AddGrowableCol(1);
    filterRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Filter:"), wxDefaultPosition, wxSize(-1, 18)), 0,
                   wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 5);
    m_filter = new wxTextCtrl(this, ID_FILTER, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    filterRow->Add(m_filter, 1, wxEXPAND);
    m_search = new wxButton(this, ID_SEARCH, zemTranslate("Search IDs"));
    m_search->SetDefault();
    // Stays disabled while the filter is empty; OnSearch relies on this state too.
    m_search->Disable();
    filterRow->Add(m_search);
    m_reset = new wxButton(this, ID_RESET, zemTranslate("Reset filter"));
    filterRow->Add(m_reset);
    wxArrayString modes;
    modes.Add(zemTranslate("Find IDs that contain all/most filters."));
    modes.Add(zemTranslate("Find IDs that contain any filters."));
    m_mode = new wxChoice(this, ID_MODE, wxDefaultPosition, wxDefaultSize, modes);
    // Entry 1 is the "any filters" mode; OnSearch treats every selection but 0 that way.
    m_mode->SetSelection(1);
    filterRow->Add(m_mode);

    m_model.reset(new zemIDLookupGridInfo(unit, m_pool, m_ids ? int(m_ids->GetIdPoolCount()) : 0, &m_columns));
    auto* gridRow = new wxFlexGridSizer(1, 2, 5, 5);
    gridRow->AddGrowableRow(0);
    gridRow->AddGrowableCol(0);
    m_grid = new zemGridListWndw(this, wxID_ANY, m_model.get(), true, true);
    gridRow->Add(m_grid, 1, wxEXPAND);
    m_tree = new zemIDTree(this, wxID_ANY, wxDefaultPosition, wxSize(300, -1), zemIDTree::PAGE_STYLE);
    m_tree->SetUnit(unit);
    gridRow->Add(m_tree, 0, wxEXPAND);

    m_progress = new zemProgressBar(this, wxID_ANY);
    m_progress->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // Button and strip share the larger height: a filter of 23 gives 28, which wins over a choice
    // of 25.
    const int barHeight = std::max(m_filter->GetBestSize().y + 5, m_mode->GetBestSize().y);
    auto* optionsRow = new wxFlexGridSizer(1, 2, 0, 0);
    optionsRow->AddGrowableCol(1);
    optionsRow->Add(new wxBitmapButton(this, ID_OPTIONS, zemResourceBitmap("options.gif", wxSize(16, 16)),
                                       wxDefaultPosition, wxSize(30, barHeight)));
    m_stats = new zemFilterStats(this, wxID_ANY, wxSize(-1, barHeight), &m_statistics);
    m_stats->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    optionsRow->Add(m_stats, 1, wxEXPAND);

    auto* main = new wxFlexGridSizer(4, 1, 1, 0);
    // Row 3 holds the grid and the tree, so they take all the extra height.
    main->AddGrowableRow(3);
    main->AddGrowableCol(0);
    main->Add(filterRow, 0, wxEXPAND);
    main->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    main->Add(optionsRow, 0, wxEXPAND);
    main->Add(gridRow, 1, wxEXPAND);
    SetSizer(main);

    if (m_ids)
    {
        // Every include bit is set and no exclude bit, so the masks leave no id out.
        m_tree->Fill(*m_ids, ~uint64_t(0), 0);
        ListenToIds(m_ids);
    }

    Bind(wxEVT_TEXT, &zemIDFilterDlg::OnFilterTextChanged, this, ID_FILTER);
    Bind(wxEVT_TEXT_ENTER, &zemIDFilterDlg::OnSearch, this, ID_FILTER);
    Bind(wxEVT_BUTTON, &zemIDFilterDlg::OnSearch, this, ID_SEARCH);
    Bind(wxEVT_BUTTON, &zemIDFilterDlg::ShowAllIds, this, ID_RESET);
    Bind(wxEVT_CHOICE, &zemIDFilterDlg::OnModeChanged, this, ID_MODE);
    Bind(wxEVT_BUTTON, &zemIDFilterDlg::ShowListMenu, this, ID_OPTIONS);
    Bind(wxEVT_MENU, &zemIDFilterDlg::OnConfigureColumns, this, ID_CONFIGURE_COLUMNS);
    // Covers the whole id range from the first save command to the last copy command, so all six
    // must lie between these two.
    Bind(wxEVT_MENU, &zemIDFilterDlg::OnListCommand, this, ID_SAVE_CURRENT, ID_COPY_SELECTED);
    // Runs before the grid window's own click handling, which it then lets run.
    m_grid->GetGrid()->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemIDFilterDlg::OnGridRowClicked, this,
                            zemGridListWndw::ID_GRID);
    Layout();
    m_grid->Rebuild();
}

zemIDFilterDlg::~zemIDFilterDlg()
{
    // The grid goes with the window; it must not draw the model meanwhile.
    m_grid->SetModel(nullptr);
    // The flag belongs to the caller and must live at least as long as the window. Null means
    // nobody wants to know.
    if (m_openFlag)
        *m_openFlag = false;
}

void zemIDFilterDlg::OnFilterTextChanged(wxCommandEvent&)
{
    m_search->Enable(!m_filter->GetValue().empty());
}

void zemIDFilterDlg::OnSearch(wxCommandEvent& event)
{
    // Enter in the filter and a change of mode also come here, and with an empty filter they do
    // nothing.
    if (!m_search->IsEnabled())
        return;
    wxBusyCursor busy;
    const wxString query = m_filter->GetValue().Lower();
    if (query.empty())
    {
        ShowAllIds(event);
        return;
    }
    // The dictionary drops its index whenever custom ids change (an import),
    // so it is asked for at every search and the result is kept here.
    zemIdSearchIndex* index = m_ids ? m_ids->GetSearchIndex() : nullptr;
    if (m_ids && !index)
    {
        m_ids->RebuildSearchIndex();
        index = m_ids->GetSearchIndex();
    }
    // Without a dictionary or index the list and the statistics stay as they were.
    if (!index)
        return;
    const bool anyWord = m_mode->GetSelection() != 0;
    {
        // The inner block thaws the children before the progress bar is finished.
        FreezeAllBut freeze(this, m_progress);
        BarProgress progress(m_progress);
        m_result = index->Search(query, &progress, anyWord);
        // Read right after Search, because the words and their hits belong to the query just run.
        m_statistics.words = index->GetQueryWords();
        m_statistics.total = int(m_result.size());
        // The model gets the address of m_result, so the vector has to stay in place as long as
        // this model shows it.
        m_model->SetSearchResult(&m_result, int(m_result.size()), &m_columns);
        m_grid->Rebuild();
        m_grid->Redraw(-1);
        m_stats->Paint();
        m_stats->Refresh();
        CollapseTree();
    }
    m_progress->Finish(true);
}

void zemIDFilterDlg::ShowAllIds(wxCommandEvent&)
{
    m_progress->Start(10);
    wxBusyCursor busy;
    {
        FreezeAllBut freeze(this, m_progress);
        // ChangeValue sends no text event, so OnFilterTextChanged does not run and the button is
        // disabled by hand below.
        m_filter->ChangeValue(wxString());
        m_search->Disable();
        m_statistics.words.clear();
        // No words are left, so the strip is blank; the total serves as the row count of the new
        // model.
        m_statistics.total = m_ids ? int(m_ids->GetIdPoolCount()) : 0;
        m_model.reset(new zemIDLookupGridInfo(m_unit, m_pool, m_statistics.total, &m_columns));
        // Must follow before the grid draws again, since the reset above has deleted the model it
        // was using.
        m_grid->SetModel(m_model.get());
        m_stats->Paint();
        m_stats->Refresh();
        CollapseTree();
    }
    m_progress->Finish(true);
}

void zemIDFilterDlg::IdsReplacing()
{
    // The results point at ids that are about to go. The filter text is left alone, because
    // IdsReplaced uses it to decide what to show again.
    m_result.clear();
    m_statistics.words.clear();
    m_statistics.total = 0;
    // A model of 0 rows gives the grid no id to ask for during the replacement.
    m_model.reset(new zemIDLookupGridInfo(m_unit, m_pool, 0, &m_columns));
    m_grid->SetModel(m_model.get());
}

void zemIDFilterDlg::IdsReplaced()
{
    // Only fills the parameter: ShowAllIds ignores it and OnSearch does no more than pass it on.
    wxCommandEvent again;
    if (m_filter->GetValue().empty())
        ShowAllIds(again);
    else
        OnSearch(again);
}

void zemIDFilterDlg::OnModeChanged(wxCommandEvent& event)
{
    OnSearch(event);
}

void zemIDFilterDlg::CollapseTree()
{
    // Walks the tree with a stack of its own instead of recursion. The root is only the starting
    // point and is not collapsed itself.
    std::vector<wxTreeItemId> stack{m_tree->GetRootItem()};
    while (!stack.empty())
    {
        const wxTreeItemId item = stack.back();
        stack.pop_back();
        if (!item.IsOk())
            continue;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            if (m_tree->HasChildren(child))
            {
                // Pushed even if the child is closed, since branches inside it can still be marked
                // as expanded and would show open the next time.
                stack.push_back(child);
                if (m_tree->IsExpanded(child))
                    m_tree->Collapse(child);
            }
    }
}

void zemIDFilterDlg::OnGridRowClicked(wxGridEvent& event)
{
    if (zemIdType* id = m_model->GetRowId(event.GetRow()))
    {
        // Collapsing comes first; done after the selection, it would close the branch that holds
        // the selected id.
        CollapseTree();
        m_tree->SelectId(id);
    }
    event.Skip();
}

void zemIDFilterDlg::ShowListMenu(wxCommandEvent&)
{
    wxMenu menu;
    menu.Append(ID_CONFIGURE_COLUMNS, zemTranslate("Configure ID List columns"));
    // The submenus are created with new because the menu takes them over and deletes them with
    // itself.
    auto* save = new wxMenu;
    save->Append(ID_SAVE_CURRENT, zemTranslate("Save current list"));
    save->Append(ID_SAVE_COMPLETE, zemTranslate("Save complete ID list"));
    save->Append(ID_SAVE_SELECTED, zemTranslate("Save selected ID's"));
    menu.AppendSubMenu(save, zemTranslate("Save ID List to file"));
    auto* copy = new wxMenu;
    copy->Append(ID_COPY_CURRENT, zemTranslate("Copy current list to clipboard"));
    copy->Append(ID_COPY_COMPLETE, zemTranslate("Copy complete ID list to clipboard"));
    copy->Append(ID_COPY_SELECTED, zemTranslate("Copy selected ID's to clipboard"));
    menu.AppendSubMenu(copy, zemTranslate("Copy ID List to clipboard"));
    PopupMenu(&menu);
}

void zemIDFilterDlg::OnConfigureColumns(wxCommandEvent&)
{
    id_list_col_config_dlg dialog(this, wxID_ANY, m_columns, zemTranslate("ID List Column Config"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    Freeze();
    m_columns = dialog.GetColumns();
    // The model works from m_columns by address, so it has to rebuild after the assignment and
    // before the grid reads it.
    m_model->RebuildColumns();
    m_grid->Rebuild();
    m_grid->Redraw(-1);
    CollapseTree();
    Thaw();
}

bool zemIDFilterDlg::ChooseFileColumns(std::vector<zemIDListColumn>& columns)
{
    // Starts from the shown columns but hands the choice to the caller only; m_columns and the
    // grid stay unchanged.
    id_list_col_config_dlg dialog(this, wxID_ANY, m_columns, zemTranslate("Select data/order for file"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    columns = dialog.GetColumns();
    return true;
}

void zemIDFilterDlg::OnListCommand(wxCommandEvent& event)
{
    const int command = event.GetId();
    std::vector<zemIDListColumn> columns;
    // Asked before any file is chosen, so cancelling here leaves nothing behind.
    if (!ChooseFileColumns(columns))
        return;
    const bool complete = command == ID_SAVE_COMPLETE || command == ID_COPY_COMPLETE;
    // Relies on the order of the command ids: the copy commands must come after all save commands.
    const bool clipboard = command >= ID_COPY_CURRENT;
    // With both complete and selected false, the current list is meant.
    const bool selected = command == ID_SAVE_SELECTED || command == ID_COPY_SELECTED;
    SaveList(columns, complete, clipboard, selected);
}

wxString zemIDFilterDlg::ChooseListFile()
{
    return zemAskSaveTarget(this, zemTranslate("Save ID list to file:"), "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*");
}

void zemIDFilterDlg::SaveList(const std::vector<zemIDListColumn>& columns, bool complete, bool toClipboard,
                              bool selectedOnly)
{
    // The file is written beside its place and renamed over it at the end.
    FILE* file = nullptr;
    wxString path, temporary;
    if (!toClipboard)
    {
        // An empty path means there is no target, and nothing has been opened yet.
        path = ChooseListFile();
        if (path.empty())
            return;
        file = zemOpenSaveFile(path, &temporary);
        if (!file)
        {
            zemMessageBox(zemTranslate("Error: Unable to create file."), wxMessageBoxCaptionStr, wxOK);
            return;
        }
    }
    wxBusyCursor busy;
    // Outside a search the current list is the whole pool, so both cases read the pool directly.
    const bool pool = complete || !m_model->IsSearchMode();
    zemIdType* poolIds = m_pool;
    zemIDLookupGridInfo* model = m_model.get();
    // Rows are counted from the same source that the function below reads, so a row number always
    // fits it.
    const size_t rows = pool ? (m_ids ? m_ids->GetIdPoolCount() : 0) : size_t(model->GetRowCount());
    const wxString text = zemIdListText(
        columns, rows, [pool, poolIds, model](size_t row) { return pool ? &poolIds[row] : model->GetRowId(int(row)); },
        selectedOnly ? &m_grid->GetSelection() : nullptr, m_unit);
    if (toClipboard)
    {
        // An empty text leaves the clipboard's old content in place.
        if (!text.empty() && wxTheClipboard->Open())
        {
            auto* data = new wxDataObjectComposite;
            data->Add(new wxTextDataObject(text), true);
            // The clipboard now owns the data object, and that one owns the text, so neither is
            // deleted here.
            wxTheClipboard->SetData(data);
            wxTheClipboard->Close();
        }
        return;
    }
    const std::string bytes = zemToLocale8Bit(text);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        // A short write gives up the temporary file, and the target keeps its old content. The
        // null then skips the commit below and leads to the same message as a failed one.
        zemAbandonSaveFile(file, temporary);
        file = nullptr;
    }
    if (!file || !zemCommitSaveFile(file, temporary, path))
        zemMessageBox(zemTranslate("Error: Unable to create file."), wxMessageBoxCaptionStr, wxOK);
}

wxWindow* zemMakeIdInfoWindow(wxWindow* parent, const wxString& title, zemFlowComputer* unit, bool* openFlag)
{
    // Gives null if there are no ids to search, so the caller has to check. Otherwise the window
    // is returned without being shown.
    if (!unit || !unit->GetIdManager())
        return nullptr;
    return new zemIDFilterDlg(parent, wxID_ANY, title, unit, openFlag);
}
