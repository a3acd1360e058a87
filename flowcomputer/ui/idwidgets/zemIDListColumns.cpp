/*
 * Turns ids into the text of a configurable column list, for a grid on screen and for
 * tab-separated export. One function maps an id and a column kind to text; the grid model and the
 * export both call it, so their cells differ only by the grid's "<sub>" prefix. The grid model
 * keeps a pointer to its owner's column list and a map from grid column to list entry. That map is
 * a snapshot: after the list changes, RebuildColumns has to run before cells are read again.
 */
#include "ui/idwidgets/zemIDListColumns.h"

#include <climits>
#include <cwchar>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "unit/zemFlowComputer.h"

std::vector<zemIDListColumn> zemDefaultIdListColumns()
{
    return {
        {zemIDCOL_NUMBER, true, "#", 65},
        {zemIDCOL_DISPLAY_NAME, true, "Display Name", 280},
        {zemIDCOL_ORIGINAL_NAME, false, "Original Name", 280},
        {zemIDCOL_UNIQUE_NAME, true, "Unique Name", 284},
        {zemIDCOL_UNITS, true, "Units", 110},
        {zemIDCOL_TYPE, false, "Type", 100},
        {zemIDCOL_SIZE, false, "Size", 40},
        {zemIDCOL_DESCRIPTION, true, "Description", 480},
        {zemIDCOL_LOCATION, false, "Location in Tree", 480},
    };
}

wxString zemIdColumnText(zemIdType& id, int kind, zemFlowComputer* unit, bool gridForm)
{
    const wxString sub = gridForm ? "<sub>" : "";
    switch (kind)
    {
    case zemIDCOL_NUMBER:
        // An element carries its index in brackets: number 5012 with index 3 gives "5012[3]", a
        // whole id just "5012".
        return id.IsElement() ? wxString::Format("%d[%d]", int(id.GetIdNumber()), int(id.GetElementIndex()))
                              : wxString::Format("%d", int(id.GetIdNumber()));
    case zemIDCOL_DISPLAY_NAME:
        return id.GetFullName();
    case zemIDCOL_ORIGINAL_NAME:
        if (unit)
            return unit->GetText(id.GetTextId());
        return id.GetManager() ? id.GetManager()->GetText(id.GetTextId()) : wxString();
    case zemIDCOL_UNIQUE_NAME:
        return id.GetUniqueName();
    case zemIDCOL_UNITS:
        return zemIdFormat::GetUnitText(id);
    case zemIDCOL_TYPE:
        return id.GetTypeName();
    case zemIDCOL_SIZE:
        return wxString::Format("%d", int(id.GetSize()));
    case zemIDCOL_DESCRIPTION:
        return sub + id.GetDisplayName();
    case zemIDCOL_LOCATION:
        return sub + zemIdFormat::GetGroupPath(id);
    default:
        return "IDLIST Error[1]";
    }
}

wxString zemIdListText(const std::vector<zemIDListColumn>& columns, size_t rowCount,
                       const std::function<zemIdType*(size_t row)>& idOfRow, const zemGridSelection* selected,
                       zemFlowComputer* unit)
{
    wxString text;
    // Keeps the tab between titles only; it is reset for each row below, so three shown columns
    // give two tabs per line.
    bool first = true;
    for (const zemIDListColumn& column : columns)
        if (column.shown)
        {
            text += (first ? "" : "\t") + column.title;
            first = false;
        }
    text += "\r\n";
    bool firstRow = true;
    for (size_t row = 0; row < rowCount; ++row)
    {
        if (selected && !selected->IsSelected(int(row)))
            continue;
        zemIdType* id = idOfRow(row);
        // A row without an id writes nothing. The line break comes after this check, so such a row
        // leaves no blank line.
        if (!id)
            continue;
        if (!firstRow)
            text += "\r\n";
        firstRow = false;
        first = true;
        for (const zemIDListColumn& column : columns)
            if (column.shown)
            {
                if (!first)
                    text += "\t";
                text += zemIdColumnText(*id, column.kind, unit, false);
                first = false;
            }
    }
    return text;
}

std::string zemToLocale8Bit(const wxString& text)
{
    std::string out;
    // The conversion state runs on from character to character, as encodings with shift states
    // need.
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const size_t n = std::wcrtomb(bytes, wchar_t(*it), &state);
        if (n == size_t(-1))
        {
            // After a failed conversion the C standard leaves the state unspecified, so the next
            // character starts from a fresh one.
            out += '?';
            state = std::mbstate_t{};
        }
        else
            out.append(bytes, n);
    }
    return out;
}

zemIDLookupGridInfo::zemIDLookupGridInfo(zemFlowComputer* unit, zemIdType* pool, int rowCount,
                                         const std::vector<zemIDListColumn>* columns)
    : m_unit(unit), m_pool(pool), m_rowCount(rowCount), m_columns(columns)
{
    RebuildColumns();
}

void zemIDLookupGridInfo::SetSearchResult(const std::vector<zemIdType*>* result, int rowCount,
                                          const std::vector<zemIDListColumn>* columns)
{
    // Only the pointer is kept: the result has to stay alive while the grid reads rows from it.
    m_result = result;
    m_rowCount = rowCount;
    m_searchMode = true;
    m_columns = columns;
    RebuildColumns();
}

void zemIDLookupGridInfo::RebuildColumns()
{
    // The inherited `columns` is rebuilt from the owner's list behind `m_columns`; both it and the
    // map get one entry per shown column.
    columns.clear();
    m_columnMap.clear();
    if (!m_columns)
        return;
    for (size_t i = 0; i < m_columns->size(); ++i)
    {
        const zemIDListColumn& entry = (*m_columns)[i];
        if (!entry.shown)
            continue;
        zemGridColumnInfo column;
        column.title = entry.title;
        column.width = entry.width;
        columns.push_back(column);
        // With the default columns the map is {0, 1, 3, 4, 7}, so grid column 2 shows list entry
        // 3, the unique name.
        m_columnMap.push_back(int(i));
    }
}

zemIdType* zemIDLookupGridInfo::GetRowId(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    // The result can be shorter than the row count given with it, so its own size is checked too.
    if (m_searchMode)
        return m_result && size_t(row) < m_result->size() ? (*m_result)[size_t(row)] : nullptr;
    return m_pool ? &m_pool[row] : nullptr;
}

wxString zemIDLookupGridInfo::GetCellText(int column, int row)
{
    zemIdType* id = GetRowId(row);
    // A null column list leaves the map empty, so this check also guards the use of `m_columns`
    // below.
    if (!id || column < 0 || size_t(column) >= m_columnMap.size())
        return wxString();
    return zemIdColumnText(*id, (*m_columns)[size_t(m_columnMap[size_t(column)])].kind, m_unit, true);
}

void zemIDLookupGridInfo::AppendCellText(zemIdType& id, int kind, wxString& text)
{
    text += zemIdColumnText(id, kind, m_unit, false);
}
