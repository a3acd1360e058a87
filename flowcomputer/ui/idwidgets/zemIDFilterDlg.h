#pragma once

#include <memory>
#include <vector>

#include <wx/frame.h>

#include "ids/zemIdChangeListener.h"
#include "ids/zemIdSearch.h"
#include "ui/idwidgets/zemIDListColumns.h"

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxTextCtrl;
class zemFCIdManager;
class zemFlowComputer;
class zemHtmlHelper;
class zemIDTree;
class zemProgressBar;

// What the statistics strip shows: one entry per query word with the
// number of ids that hold it, and the number of ids in the result.
struct zemFilterStatistics
{
    std::vector<zemIdSearchIndex::QueryWord> words;
    int total = 0;
};

// The fill of a word's box: the strip's background moved towards green by
// min(1, hits / largest + 0.2); a word no id holds is dark red.
wxColour zemFilterWordColour(const wxColour& background, int hits, int largest);

// The strip above the result grid: the total of matches and a coloured
// box per search word.
class zemFilterStats : public wxWindow
{
public:
    zemFilterStats(wxWindow* parent, wxWindowID id, const wxSize& size, const zemFilterStatistics* statistics);
    ~zemFilterStats() override;
    void Paint();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    const zemFilterStatistics* m_statistics;
    wxBitmap m_bitmap;
    std::unique_ptr<zemHtmlHelper> m_html;
};

// The "ID Information" window: looks ids up by words in the dictionary's
// search index, shows them in a grid with chosen columns and in the id
// tree, and saves or copies lists of them as tab-separated text. When the
// dictionary's ids change the grid lets go of its rows and the search runs
// again (or every id is listed again).
class zemIDFilterDlg : public wxFrame, protected zemIdChangeListener
{
public:
    enum
    {
        ID_FILTER = 6000,
        ID_SEARCH = 6001,
        ID_RESET = 6002,
        ID_MODE = 6003,
        ID_OPTIONS = 6005,
        ID_CONFIGURE_COLUMNS = 6006,
        ID_SAVE_CURRENT = 6007,
        ID_SAVE_COMPLETE = 6008,
        ID_SAVE_SELECTED = 6009,
        ID_COPY_CURRENT = 6010,
        ID_COPY_COMPLETE = 6011,
        ID_COPY_SELECTED = 6012,
    };

    // `openFlag` is the opener's: cleared when the window goes.
    zemIDFilterDlg(wxWindow* parent, wxWindowID id, const wxString& title, zemFlowComputer* unit, bool* openFlag);
    // Over a dictionary of its own, without a unit (built-in texts then come
    // from the dictionary).
    zemIDFilterDlg(wxWindow* parent, wxWindowID id, const wxString& title, zemFCIdManager& ids, bool* openFlag);
    ~zemIDFilterDlg() override;

    void OnFilterTextChanged(wxCommandEvent& event);
    void OnSearch(wxCommandEvent& event);
    void ShowAllIds(wxCommandEvent& event);
    void OnModeChanged(wxCommandEvent& event);
    void ShowListMenu(wxCommandEvent& event);
    void OnConfigureColumns(wxCommandEvent& event);
    void OnListCommand(wxCommandEvent& event);
    void OnGridRowClicked(wxGridEvent& event);
    void SaveList(const std::vector<zemIDListColumn>& columns, bool complete, bool toClipboard, bool selectedOnly);

    zemGridListWndw* GetGridWindow() const { return m_grid; }
    zemIDLookupGridInfo* GetModel() const { return m_model.get(); }
    zemIDTree* GetTree() const { return m_tree; }
    wxTextCtrl* GetFilter() const { return m_filter; }
    wxButton* GetSearchButton() const { return m_search; }
    wxChoice* GetMode() const { return m_mode; }
    zemFilterStats* GetStatisticsStrip() const { return m_stats; }
    const zemFilterStatistics& GetStatistics() const { return m_statistics; }
    const std::vector<zemIDListColumn>& GetColumns() const { return m_columns; }

protected:
    // The file the list goes to; empty on Cancel. Tests answer it.
    virtual wxString ChooseListFile();
    void IdsReplacing() override;
    void IdsReplaced() override;

private:
    void Build(zemFCIdManager* ids);
    void CollapseTree();
    // The columns for a saved or copied list; false on Cancel.
    bool ChooseFileColumns(std::vector<zemIDListColumn>& columns);

    zemFlowComputer* m_unit;
    zemGridListWndw* m_grid = nullptr;
    zemIDTree* m_tree = nullptr;
    std::unique_ptr<zemIDLookupGridInfo> m_model;
    zemIdType* m_pool = nullptr;
    std::vector<zemIDListColumn> m_columns;
    bool* m_openFlag;
    wxTextCtrl* m_filter = nullptr;
    zemFilterStats* m_stats = nullptr;
    wxChoice* m_mode = nullptr;
    zemProgressBar* m_progress = nullptr;
    wxButton* m_reset = nullptr;
    wxButton* m_search = nullptr;
    zemFCIdManager* m_ids = nullptr;
    // The last search's ids, in their order.
    std::vector<zemIdType*> m_result;
    zemFilterStatistics m_statistics;
};

// The setup window's "ID Info" maker: a new ID window over the unit's
// dictionary (whose search index the caller has rebuilt); it clears
// `*openFlag` when it is destroyed.
wxWindow* zemMakeIdInfoWindow(wxWindow* parent, const wxString& title, zemFlowComputer* unit, bool* openFlag);
