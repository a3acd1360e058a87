#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "setup/zemBuffersBlock.h"
#include "setup/zemListMove.h"
#include "ui/idwidgets/zemGridRules.h"

class zemSetupData;

// The rules of the "R/W Buffers" page without its window: column types,
// the working column list with its own row selection, memory totals and
// the checks a buffer passes before it reaches its 'RWBF' block.

using zemRWColumn = zemBufferColumn;

constexpr int zemBUFFER_COUNT = 40;
constexpr uint32_t zemBUFFER_MAX_COLUMNS = 255;
constexpr uint64_t zemBUFFER_SD_LIMIT = 0x800000;
constexpr uint64_t zemBUFFER_RAM_LIMIT = 0x400000;
// Bytes a column costs beside its cells: on the page, and once stored.
constexpr uint64_t zemBUFFER_PAGE_COLUMN_BYTES = 168;
constexpr uint64_t zemBUFFER_STORED_COLUMN_BYTES = 88;

enum : uint32_t
{
    zemBUFFER_TYPE_RAW = 0,
    zemBUFFER_TYPE_DOUBLE = 1,
    zemBUFFER_TYPE_UINT32 = 5,
    zemBUFFER_TYPE_INT32 = 8, // the last type the menu offers
    zemBUFFER_TYPE_TIME = 10,
};

// "RAW", "Double" ... "INT32", "TIME"; "UNKNOWN" for any other code.
wxString zemBufferTypeName(uint32_t type);
// The size a type is given when chosen; RAW starts at 4, unknown codes 0.
uint32_t zemBufferTypeSize(uint32_t type);

// What a buffer costs: rows x the sum of the sizes plus `perColumn` for
// each column. Summed in 64 bits, so no sum wraps below a limit.
uint64_t zemBufferBytes(const std::vector<zemRWColumn>& columns, uint64_t rows, uint64_t perColumn);
// The buffer on the page: nothing while it is not enabled or its rows text
// is not a positive number.
uint64_t zemShownBufferBytes(bool enabled, const wxString& rowsText, const std::vector<zemRWColumn>& columns);
// A stored block: its counted columns only, as the unit counts them.
uint64_t zemStoredBufferBytes(const zemBuffersBlock& block);
// Every 'RWBF' block of the kind (RAM or SD card) except `shown`.
uint64_t zemStoredBuffersBytes(const zemSetupData& setup, bool ram, const zemBuffersBlock* shown);

// The columns of one buffer and the rows the user selected, changed
// together. With Time/Date & Index on, rows 0 and 1 are the Time and Index
// columns: never moved, deleted or retyped, nothing goes above them.
class zemBufferColumnList
{
public:
    enum class DeleteResult
    {
        Done,
        OnlyOne,  // one column: nothing deleted
        LastKept, // the last column left was selected and stays
    };
    enum class TimeIndexResult
    {
        Done,
        NoRoom,   // switching on needs two free columns
        NoneLeft, // switching off would leave no column
    };

    // The columns as loaded, none selected, no anchor; the place of each is
    // followed from here on (GetMove). `fixedTexts`: the Time and Index
    // columns were put there by the box, as a kept draft says.
    void Load(const std::vector<zemRWColumn>& columns, bool timeIndex, bool fixedTexts = false);
    // Where the loaded columns went: every edit since Load or KeepAsStored.
    zemListMove GetMove() const { return zemListMove::FromOrigins(m_origins, m_loadedCount); }
    // The columns as they are became the stored ones.
    void KeepAsStored();
    bool HasFixedTexts() const { return m_fixedTexts; }

    size_t GetCount() const { return m_columns.size(); }
    const std::vector<zemRWColumn>& GetColumns() const { return m_columns; }
    const zemRWColumn& Get(int row) const { return m_columns[size_t(row)]; }
    bool IsSelected(int row) const { return m_selection.IsSelected(row); }
    bool HasTimeIndex() const { return m_timeIndex; }
    // Rows 0 and 1 while Time/Date & Index is on.
    bool IsProtected(int row) const { return m_timeIndex && (row == 0 || row == 1); }
    // Only RAW columns have a size to type in.
    bool IsSizeEditable(int row) const;
    // Name and units: not for the Time and Index columns the box put there.
    bool IsTextEditable(int row) const;

    // A click with the modifier keys then held.
    void SelectRow(int row, bool ctrl, bool shift);
    void SetName(int row, const wxString& name);
    void SetUnits(int row, const wxString& units);
    // A positive number, raised to even; false (nothing changes) otherwise.
    bool SetSizeText(int row, const wxString& text);
    // Every selected row that may be retyped gets the type and its size.
    void SetType(uint32_t type);
    // The new row, selected, or -1 at the column limit.
    int Add();
    DeleteResult Delete();
    void MoveUp();
    void MoveDown();
    // Removes from the end or appends default columns; returns the count
    // kept, at least 2 while Time/Date & Index is on.
    uint32_t SetCount(uint32_t count);
    TimeIndexResult SetTimeIndex(bool on);

private:
    void Insert(size_t at, const zemRWColumn& column, bool selected);
    void Erase(size_t at);
    void Swap(size_t a, size_t b);

    std::vector<zemRWColumn> m_columns;
    // The loaded position of each column, -1 for one added since.
    std::vector<int> m_origins;
    size_t m_loadedCount = 0;
    zemGridSelection m_selection;
    int m_anchor = -1;
    bool m_timeIndex = false;
    // The box put the Time and Index columns there: their texts are fixed.
    bool m_fixedTexts = false;
};

// What the page shows of one buffer, as texts where the user types them.
struct zemBufferForm
{
    wxString name;
    bool ram = false;
    wxString rowsText;
    wxString readText;
    wxString writeText;
    bool timeIndex = false;
    std::vector<zemRWColumn> columns;
};

// What the page showed of a buffer that is not enabled: it stays on the
// page while the setup window lives, and ticking "Enable buffer" stores it.
struct zemBufferDraft
{
    zemBufferForm form;
    bool fixedTexts = false; // the box put the Time and Index columns there
};
// The drafts by buffer number as a page view's text, and back; a text that
// is not one gives none.
wxString zemBufferDraftsView(const std::map<int, zemBufferDraft>& drafts);
std::map<int, zemBufferDraft> zemBufferDraftsOfView(const wxString& view);

enum class zemBufferCheck
{
    Ok,
    ReadAccess,
    WriteAccess,
    SdTotal,
    RamTotal,
    RawWidth,
};

// The first check the form fails, given the totals with it counted.
zemBufferCheck zemCheckBufferForm(const zemBufferForm& form, uint64_t sdTotal, uint64_t ramTotal);
// Writes a checked form; the column count always follows the list.
void zemWriteBufferForm(const zemBufferForm& form, zemBuffersBlock& block);
