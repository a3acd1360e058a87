#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ui/idwidgets/zemGridListWndw.h"

class zemFlowComputer;
class zemIdType;

// One column of an id list: which property of an id it shows, whether it
// is shown (in the grid and in exported lists), its title and its width in
// pixels. A list's order is the order of its columns.
struct zemIDListColumn
{
    int kind = 0;
    bool shown = true;
    wxString title;
    float width = 0;
};

// Kinds of id list columns.
enum : int
{
    zemIDCOL_NUMBER = 0,
    zemIDCOL_DISPLAY_NAME = 1,
    zemIDCOL_ORIGINAL_NAME = 2,
    zemIDCOL_UNIQUE_NAME = 3,
    zemIDCOL_UNITS = 4,
    zemIDCOL_TYPE = 5,
    zemIDCOL_SIZE = 6,
    zemIDCOL_DESCRIPTION = 7,
    zemIDCOL_LOCATION = 8,
};

// The nine columns every new id search window starts with.
std::vector<zemIDListColumn> zemDefaultIdListColumns();

// The text of an id for a column kind. The grid's form puts "<sub>" before
// the description and the location; exported lists have the plain text.
// Kind 2 takes the built-in text from the unit (from the id's dictionary
// without one).
wxString zemIdColumnText(zemIdType& id, int kind, zemFlowComputer* unit, bool gridForm);

// The tab-separated text of an id list: the titles of the shown columns,
// CR LF, then one line per row (only the selected rows when `selected` is
// given), CR LF between lines and none after the last.
wxString zemIdListText(const std::vector<zemIDListColumn>& columns, size_t rowCount,
                       const std::function<zemIdType*(size_t row)>& idOfRow, const zemGridSelection* selected,
                       zemFlowComputer* unit);

// The bytes of a text in the current locale's 8-bit character set, each
// character converted as the C library converts it; '?' for one it cannot hold.
std::string zemToLocale8Bit(const wxString& text);

// The id search window's grid model: every id of the dictionary's pool, or
// the ids of a search result, in the columns of the window's column list.
class zemIDLookupGridInfo : public zemGridInfo
{
public:
    // All-ids mode.
    zemIDLookupGridInfo(zemFlowComputer* unit, zemIdType* pool, int rowCount,
                        const std::vector<zemIDListColumn>* columns);
    // Search mode; the result list belongs to the search index.
    void SetSearchResult(const std::vector<zemIdType*>* result, int rowCount,
                         const std::vector<zemIDListColumn>* columns);
    // Grid columns and the column map from the shown entries of the list.
    void RebuildColumns();

    wxString GetCellText(int column, int row) override;
    int GetRowCount() override { return m_rowCount; }
    void SetCellText(const wxString&, int, int) override {}
    void GetEditText(wxString&, int, int) override {}
    void OnCellSelected(int, int) override {}
    void ReservedHook() override {}

    // The plain text of an id for a kind, appended to `text`.
    void AppendCellText(zemIdType& id, int kind, wxString& text);
    zemIdType* GetRowId(int row) const;
    bool IsSearchMode() const { return m_searchMode; }
    const std::vector<int>& GetColumnMap() const { return m_columnMap; }

private:
    zemFlowComputer* m_unit;
    zemIdType* m_pool;
    const std::vector<zemIdType*>* m_result = nullptr;
    int m_rowCount;
    bool m_searchMode = false;
    const std::vector<zemIDListColumn>* m_columns;
    std::vector<int> m_columnMap;
};
