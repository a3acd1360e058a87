/*
 * Holds the rules for data buffers apart from any window: type names and sizes, memory totals, the
 * editable column list, and the checking and writing of a form. zemBufferColumnList keeps columns,
 * their origins and the selection as parallel sequences, and its structural edits go through
 * Insert, Erase and Swap so that these stay in step. Unsaved forms can be turned into view text
 * and back by a pair of functions that must agree on the field order. zemCheckBufferForm judges a
 * form without changing anything, and zemWriteBufferForm copies it into the block without checking
 * it again.
 */
#include "pages/logging/zemBufferRules.h"

#include <algorithm>
#include <numeric>

#include "pages/logging/zemLogSlots.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemPageView.h"

namespace
{
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");

struct TypeInfo
{
    const char* name;
    uint32_t size;
};
// Indexed by the type code, so the order of the entries is fixed by the zemBUFFER_TYPE_ constants;
// a new type has to go where its code points.
const TypeInfo kTypes[] = {
    {"RAW", 4},  {"Double", 8}, {"Float", 4}, {"UINT8", 1},   {"UINT16", 2}, {"UINT32", 4},
    {"INT8", 1}, {"INT16", 2},  {"INT32", 4}, {"UNKNOWN", 0}, {"TIME", 4},
};

// The column that Add and SetCount insert, and the base of the index column. The size has to match
// the type's entry in kTypes.
zemRWColumn DefaultColumn()
{
    zemRWColumn column;
    column.type = zemBUFFER_TYPE_UINT32;
    column.size = 4;
    return column;
}
} // namespace

// A code past the table gives the same text as the table's own UNKNOWN entry.
wxString zemBufferTypeName(uint32_t type)
{
    return type < std::size(kTypes) ? wxString(kTypes[type].name) : wxString("UNKNOWN");
}

uint32_t zemBufferTypeSize(uint32_t type)
{
    return type < std::size(kTypes) ? kTypes[type].size : 0;
}

// Each column costs its data for all rows plus a fixed share. With 100 rows, columns of 4 and 8
// bytes and a share of 10, that is 410 + 810 = 1220. The 64-bit row count keeps the product from
// wrapping at 32 bits.
uint64_t zemBufferBytes(const std::vector<zemRWColumn>& columns, uint64_t rows, uint64_t perColumn)
{
    uint64_t total = 0;
    for (const zemRWColumn& column : columns)
        total += rows * column.size + perColumn;
    return total;
}

// Sizes a buffer from what is typed. A disabled buffer, unreadable row text or 0 rows counts as
// nothing at all, the share per column included.
uint64_t zemShownBufferBytes(bool enabled, const wxString& rowsText, const std::vector<zemRWColumn>& columns)
{
    uint32_t rows = 0;
    if (!enabled || !zemParseUnsigned32(rowsText, rows) || rows == 0)
        return 0;
    return zemBufferBytes(columns, rows, zemBUFFER_PAGE_COLUMN_BYTES);
}

// Sums the row width first and multiplies once: 100 rows of columns with 4 and 8 bytes give 1200,
// plus the stored share for 2 columns. Unlike the typed form, a block with 0 rows still counts its
// columns' share.
uint64_t zemStoredBufferBytes(const zemBuffersBlock& block)
{
    uint64_t rowSize = 0;
    for (uint32_t i = 0; i < block.GetColumns(); ++i)
        rowSize += block.GetColumnSize(i);
    return zemBUFFER_STORED_COLUMN_BYTES * block.GetColumns() + uint64_t(block.GetRows()) * rowSize;
}

// Adds up the buffers of one kind of memory, chosen by ram. The block given as shown is left out,
// so that a caller can add its edited size instead; null leaves none out.
uint64_t zemStoredBuffersBytes(const zemSetupData& setup, bool ram, const zemBuffersBlock* shown)
{
    uint64_t total = 0;
    for (zemSetupBlock* block : setup.FindBlocks({TAG_RWBF}))
    {
        auto* buffer = dynamic_cast<zemBuffersBlock*>(block);
        if (buffer && buffer != shown && buffer->IsRamBased() == ram)
            total += zemStoredBufferBytes(*buffer);
    }
    return total;
}

// ---------------------------------------------------------------------------

void zemBufferColumnList::Load(const std::vector<zemRWColumn>& columns, bool timeIndex, bool fixedTexts)
{
    m_columns = columns;
    // The selection has to be as long as the column list, and an anchor of -1 means that no row
    // has been clicked yet.
    m_selection.Reset(m_columns.size());
    m_anchor = -1;
    m_timeIndex = timeIndex;
    // Locked texts have a meaning only with a time index, so the flag is dropped without one.
    m_fixedTexts = timeIndex && fixedTexts;
    KeepAsStored();
}

// Makes the present list the reference: each origin is the column's place in it, and Insert gives
// new columns -1. Three columns start as 0, 1, 2, and an insertion at 1 makes that 0, -1, 1, 2.
void zemBufferColumnList::KeepAsStored()
{
    m_loadedCount = m_columns.size();
    m_origins.resize(m_columns.size());
    std::iota(m_origins.begin(), m_origins.end(), 0);
}

// Only RAW columns have a free width; for other types it follows from the type. A protected row is
// closed as well while its texts are fixed.
bool zemBufferColumnList::IsSizeEditable(int row) const
{
    if (row < 0 || size_t(row) >= m_columns.size())
        return false;
    return m_columns[size_t(row)].type == zemBUFFER_TYPE_RAW && !(m_fixedTexts && IsProtected(row));
}

bool zemBufferColumnList::IsTextEditable(int row) const
{
    return row >= 0 && size_t(row) < m_columns.size() && !(m_fixedTexts && IsProtected(row));
}

void zemBufferColumnList::SelectRow(int row, bool ctrl, bool shift)
{
    if (row < 0 || size_t(row) >= m_columns.size())
        return;
    // Before any click the range starts at row 0. The anchor then follows every click, those with
    // shift or ctrl included.
    zemGridApplyClick(m_selection, m_anchor < 0 ? 0 : m_anchor, row, ctrl, shift);
    m_anchor = row;
}

void zemBufferColumnList::SetName(int row, const wxString& name)
{
    if (IsTextEditable(row))
        m_columns[size_t(row)].name = name;
}

void zemBufferColumnList::SetUnits(int row, const wxString& units)
{
    if (IsTextEditable(row))
        m_columns[size_t(row)].units = units;
}

// Returns false and keeps the old size for a row that cannot be edited, text that is not a whole
// number, or a value out of range.
bool zemBufferColumnList::SetSizeText(int row, const wxString& text)
{
    if (!IsSizeEditable(row))
        return false;
    long size = 0;
    if (!text.ToCLong(&size) || size <= 0 || size > 0x7FFFFFFE)
        return false;
    // RAW widths have to be even, which zemCheckBufferForm also demands, so 7 becomes 8. The upper
    // limit is itself even, so rounding up cannot pass it.
    if (size % 2)
        ++size;
    m_columns[size_t(row)].size = uint32_t(size);
    return true;
}

// Applies to all selected rows except protected ones. The last two entries of kTypes cannot be
// chosen here. The size is always reset to the type's own, so a RAW column of 10 bytes set to RAW
// again goes back to 4.
void zemBufferColumnList::SetType(uint32_t type)
{
    if (type > zemBUFFER_TYPE_INT32)
        return;
    for (size_t row = 0; row < m_columns.size(); ++row)
    {
        if (!m_selection.IsSelected(int(row)) || IsProtected(int(row)))
            continue;
        m_columns[row].type = type;
        m_columns[row].size = zemBufferTypeSize(type);
    }
}

// Saves the selection, resizes it and puts it back around the new row. With row 1 of 3 selected,
// inserting a selected column at 1 leaves rows 1 and 2 selected. The origin goes in at the same
// place as the column.
void zemBufferColumnList::Insert(size_t at, const zemRWColumn& column, bool selected)
{
    std::vector<bool> bits;
    for (size_t row = 0; row < m_columns.size(); ++row)
        bits.push_back(m_selection.IsSelected(int(row)));
    m_columns.insert(m_columns.begin() + long(at), column);
    m_origins.insert(m_origins.begin() + long(at), -1);
    bits.insert(bits.begin() + long(at), selected);
    m_selection.Reset(m_columns.size());
    for (size_t row = 0; row < bits.size(); ++row)
        m_selection.Set(int(row), bits[row]);
}

void zemBufferColumnList::Erase(size_t at)
{
    std::vector<bool> bits;
    for (size_t row = 0; row < m_columns.size(); ++row)
        if (row != at)
            bits.push_back(m_selection.IsSelected(int(row)));
    m_columns.erase(m_columns.begin() + long(at));
    m_origins.erase(m_origins.begin() + long(at));
    m_selection.Reset(m_columns.size());
    for (size_t row = 0; row < bits.size(); ++row)
        m_selection.Set(int(row), bits[row]);
    // Keeps the anchor inside the list: with 4 rows and the anchor on row 3, erasing a row moves
    // it to 2.
    if (m_anchor >= int(m_columns.size()))
        m_anchor = int(m_columns.size()) - 1;
}

// The origin and the selection travel with the column, so a moved column is still known by its
// stored place. Both rows have to exist.
void zemBufferColumnList::Swap(size_t a, size_t b)
{
    std::swap(m_columns[a], m_columns[b]);
    std::swap(m_origins[a], m_origins[b]);
    m_selection.SwapRows(int(a), int(b));
}

// Inserts below the lowest selected row, or at the end without a selection, and returns the new
// row or -1 when the list is full. The new row is selected, so a second Add lands right below it.
int zemBufferColumnList::Add()
{
    if (m_columns.size() >= zemBUFFER_MAX_COLUMNS)
        return -1;
    size_t at = m_columns.size();
    for (size_t row = m_columns.size(); row-- > 0;)
    {
        // Tested before the selection, so nothing gets between the two time index columns: with
        // only row 0 selected, the new column goes to row 2.
        if (m_timeIndex && row == 1)
        {
            at = 2;
            break;
        }
        if (m_selection.IsSelected(int(row)))
        {
            at = row + 1;
            break;
        }
    }
    Insert(at, DefaultColumn(), true);
    return int(at);
}

zemBufferColumnList::DeleteResult zemBufferColumnList::Delete()
{
    if (m_columns.size() <= 1)
        return DeleteResult::OnlyOne;
    size_t row = 0;
    while (row < m_columns.size())
    {
        // The row number advances only past kept rows, because Erase moves the next column into
        // the current place.
        if (!m_selection.IsSelected(int(row)) || IsProtected(int(row)))
        {
            ++row;
            continue;
        }
        // One column always remains: with all of 3 unprotected columns selected, two are erased
        // and LastKept is returned.
        if (m_columns.size() == 1)
            return DeleteResult::LastKept;
        Erase(row);
    }
    return DeleteResult::Done;
}

// Moves each selected row up by one. Going from the top matters: from the bottom, a moved row
// would be met again and carried on. A row that cannot move blocks a selected one below it, so a
// group keeps its order: with rows 0, 1 and 3 selected and no time index, only row 3 moves, to row
// 2. With a time index, row 2 stays too, since it would push into the index pair.
void zemBufferColumnList::MoveUp()
{
    if (m_columns.size() < 2)
        return;
    std::vector<bool> stuck(m_columns.size(), false);
    for (size_t row = 0; row < m_columns.size(); ++row)
    {
        if (!m_selection.IsSelected(int(row)))
            continue;
        if (row == 0 || (m_timeIndex && (row == 1 || row == 2)) || stuck[row - 1])
            stuck[row] = true;
        else
            Swap(row, row - 1);
    }
}

// The mirror of MoveUp, going from the bottom for the same reason. Protected rows are skipped,
// which keeps the index pair at the top.
void zemBufferColumnList::MoveDown()
{
    if (m_columns.size() < 2)
        return;
    std::vector<bool> stuck(m_columns.size(), false);
    const size_t last = m_columns.size() - 1;
    for (size_t row = m_columns.size(); row-- > 0;)
    {
        if (!m_selection.IsSelected(int(row)) || IsProtected(int(row)))
            continue;
        if (row == last || stuck[row + 1])
            stuck[row] = true;
        else
            Swap(row, row + 1);
    }
}

// Cuts or extends the list at its end and returns the count really used, which is at least 1, or 2
// with a time index, so that the index pair survives. Asking for 0 gives 1.
uint32_t zemBufferColumnList::SetCount(uint32_t count)
{
    if (m_timeIndex && count < 2)
        count = 2;
    count = std::max<uint32_t>(count, 1);
    while (m_columns.size() > count)
        Erase(m_columns.size() - 1);
    while (m_columns.size() < count)
        Insert(m_columns.size(), DefaultColumn(), false);
    return count;
}

zemBufferColumnList::TimeIndexResult zemBufferColumnList::SetTimeIndex(bool on)
{
    if (on == m_timeIndex)
        return TimeIndexResult::Done;
    if (on)
    {
        // Both columns have to fit; otherwise nothing is inserted.
        if (m_columns.size() + 2 > zemBUFFER_MAX_COLUMNS)
            return TimeIndexResult::NoRoom;
        zemRWColumn index = DefaultColumn();
        index.name = "Index";
        zemRWColumn time;
        time.name = "Time";
        time.type = zemBUFFER_TYPE_TIME;
        // Written here and not looked up, as the TIME entry in kTypes holds 4.
        time.size = 8;
        // Both go in at row 0, so the one inserted last comes first: Time ends up in row 0 and
        // Index in row 1.
        Insert(0, index, true);
        Insert(0, time, true);
        m_timeIndex = true;
        m_fixedTexts = true;
        return TimeIndexResult::Done;
    }
    // At least one column has to remain once the pair is gone, so a list of just the pair is
    // refused.
    if (m_columns.size() <= 2)
        return TimeIndexResult::NoneLeft;
    // After the first call the index column has moved to row 0, so the same call removes it.
    Erase(0);
    Erase(0);
    m_timeIndex = false;
    m_fixedTexts = false;
    return TimeIndexResult::Done;
}

// ---------------------------------------------------------------------------

wxString zemBufferDraftsView(const std::map<int, zemBufferDraft>& drafts)
{
    auto number = [](unsigned long n) { return wxString::Format("%lu", n); };
    // The text starts with the number of drafts, followed by 9 fields for each draft and 4 for
    // each of its columns; one draft with 3 columns gives 1 + 9 + 12 = 22 fields.
    // zemBufferDraftsOfView reads by position, so any change of order or number has to be made in
    // both. Rows and access levels are kept as typed, so unfinished entries survive.
    std::vector<wxString> fields{number(drafts.size())};
    for (const auto& [buffer, draft] : drafts)
    {
        const zemBufferForm& f = draft.form;
        for (const wxString& field :
             {number(unsigned(buffer)), f.name, number(f.ram), f.rowsText, f.readText, f.writeText, number(f.timeIndex),
              number(draft.fixedTexts), number(f.columns.size())})
            fields.push_back(field);
        for (const zemRWColumn& column : f.columns)
            for (const wxString& field : {column.name, column.units, number(column.type), number(column.size)})
                fields.push_back(field);
    }
    return zemJoinViewFields(fields);
}

// Reads the fields in the order zemBufferDraftsView wrote them, and gives either all drafts or
// none.
std::map<int, zemBufferDraft> zemBufferDraftsOfView(const wxString& view)
{
    const std::vector<wxString> fields = zemSplitViewFields(view);
    size_t at = 0;
    bool ok = true;
    // Running out of fields clears ok and yields empty text, so the reading code needs no test
    // after each field.
    auto text = [&]() -> wxString {
        if (at >= fields.size())
        {
            ok = false;
            return wxString();
        }
        return fields[at++];
    };
    // Refuses text that is not a number and values above limit. An oversized value is still
    // returned, which is why the loops below test ok along with their count.
    auto number = [&](unsigned long limit) {
        unsigned long n = 0;
        if (!text().ToULong(&n) || n > limit)
            ok = false;
        return n;
    };
    std::map<int, zemBufferDraft> drafts;
    const unsigned long count = number(zemBUFFER_COUNT);
    for (unsigned long d = 0; d < count && ok; ++d)
    {
        const int buffer = int(number(zemBUFFER_COUNT - 1));
        zemBufferDraft draft;
        zemBufferForm& f = draft.form;
        f.name = text();
        f.ram = number(1) != 0;
        f.rowsText = text();
        f.readText = text();
        f.writeText = text();
        f.timeIndex = number(1) != 0;
        draft.fixedTexts = number(1) != 0;
        const unsigned long columns = number(zemBUFFER_MAX_COLUMNS);
        for (unsigned long c = 0; c < columns && ok; ++c)
        {
            zemRWColumn column;
            column.name = text();
            column.units = text();
            // The limit is applied before the cast, so a larger value is refused and not cut to 32
            // bits.
            column.type = uint32_t(number(0xFFFFFFFFul));
            column.size = uint32_t(number(0xFFFFFFFFul));
            f.columns.push_back(column);
        }
        drafts[buffer] = std::move(draft);
    }
    // Left-over fields mean that the text does not fit this layout, so they void the result just
    // as missing ones do.
    if (!ok || at != fields.size())
        drafts.clear();
    return drafts;
}

// Returns the first problem in a fixed order: access levels, totals, then RAW widths. A total
// exactly at its limit passes. The row text is not judged here.
zemBufferCheck zemCheckBufferForm(const zemBufferForm& form, uint64_t sdTotal, uint64_t ramTotal)
{
    uint16_t level = 0;
    if (!zemParseAccessLevel(form.readText, level))
        return zemBufferCheck::ReadAccess;
    if (!zemParseAccessLevel(form.writeText, level))
        return zemBufferCheck::WriteAccess;
    if (sdTotal > zemBUFFER_SD_LIMIT)
        return zemBufferCheck::SdTotal;
    if (ramTotal > zemBUFFER_RAM_LIMIT)
        return zemBufferCheck::RamTotal;
    // SetSizeText rounds typed widths, but columns taken over by Load can still have an odd one.
    for (const zemRWColumn& column : form.columns)
        if (column.type == zemBUFFER_TYPE_RAW && column.size % 2)
            return zemBufferCheck::RawWidth;
    return zemBufferCheck::Ok;
}

void zemWriteBufferForm(const zemBufferForm& form, zemBuffersBlock& block)
{
    // All three texts are parsed before the first setter runs, each into a variable that starts
    // with the block's present value.
    uint16_t read = block.GetReadAccess(), write = block.GetWriteAccess();
    zemParseAccessLevel(form.readText, read);
    zemParseAccessLevel(form.writeText, write);
    uint32_t rows = block.GetRows();
    zemParseUnsigned32(form.rowsText, rows);
    block.SetBufferName(form.name);
    block.SetReadAccess(read);
    block.SetWriteAccess(write);
    block.SetAutoTimeIndexCols(form.timeIndex);
    block.SetColumnList(form.columns);
    // The count comes from the same list as the columns, so the two agree.
    block.SetColumns(uint32_t(form.columns.size()));
    block.SetRamBased(form.ram);
    block.SetRows(rows);
}
