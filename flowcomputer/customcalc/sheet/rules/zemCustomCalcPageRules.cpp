/*
 * Moves custom calculation sheets between their setup block and the working sheet and test engine,
 * and tracks which sheets the page owns itself. Storing compacts the log and buffer block lists
 * and renumbers the cells that point into them; loading checks those numbers again and reports
 * what did not fit. The sheet list mixes pointers to the setup's objects with sheets of its own,
 * and ownership passes to the setup in Store. Around a reread of the setup, LetGoOfSetup has to
 * run before the old objects go and FollowSetup afterwards. Smaller helpers parse cell names, size
 * the grid and drive the run buttons, progress strip and drop options.
 */
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "common/zemCommon.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"

namespace
{
// These tags pick the setup blocks to look at; a dynamic_cast then confirms the type before a
// block is used.
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");

bool IsLetter(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}
int LetterValue(wxUniChar c)
{
    // Expects a letter that IsLetter accepted. Lower case codes lie above the upper case ones, so
    // one comparison tells them apart and both cases give 0 to 25.
    return c >= 'a' ? int(c.GetValue() - 'a') : int(c.GetValue() - 'A');
}

const uint8_t RED[3] = {255, 0, 0};

// Used when a cell's block index leads nowhere. The cell becomes plain text with index 0, so it no
// longer refers to a block, and its cellColour turns red while the text colour stays.
void MakeRedText(zemCustomCalcCell& cell)
{
    cell.kind = zemCustomCalcCell::KIND_TEXT;
    cell.blockIndex = 0;
    std::memcpy(cell.cellColour, RED, 3);
}
} // namespace

// --- Cell names ---------------------------------------------------------------

bool zemCustomCalcParseCellName(const wxString& name, int& row, int& column)
{
    // Accepts letters followed by digits and nothing else. row and column are written on success
    // only, so a caller's earlier values survive a bad name.
    size_t i = 0;
    const size_t n = name.length();
    int col = -1;
    while (i < n && IsLetter(name[i]))
    {
        // Column letters count without a zero digit, hence the + 1 before multiplying: "Z" is 25,
        // "AA" is (0 + 1) * 26 + 0 = 26 and "AB" is 27.
        col = col < 0 ? LetterValue(name[i]) : (col + 1) * 26 + LetterValue(name[i]);
        // Checked after every letter, so a long run of letters is refused before the number can
        // overflow. The row digits below are limited in the same way.
        if (col >= zemCustomCalcCell::SHEET_COLUMNS)
            return false;
        ++i;
    }
    if (col < 0 || i == n)
        return false;
    long number = 0;
    for (; i < n; ++i)
    {
        if (!IsDigit(name[i]))
            return false;
        number = number * 10 + long(name[i].GetValue() - '0');
        if (number > zemCustomCalcCell::SHEET_ROWS)
            return false;
    }
    if (number < 1)
        return false;
    // Names count rows from 1 and the sheet from 0, so "B3" gives row 2 and column 1. Row 0 was
    // refused above.
    row = int(number - 1);
    column = col;
    return true;
}

// Reads a list such as "A1;B2:C4" into ranges. A bad item sets anyBad and is skipped, while the
// good ones are still returned, so a caller has to look at both.
zemCustomCalcNameBoxResult zemCustomCalcParseNameBox(const wxString& text)
{
    zemCustomCalcNameBoxResult result;
    // Split as the box reads it: the last character always ends the last
    // item, so "A1;" leaves an item "A1;" that is bad.
    std::vector<wxString> items;
    wxString item;
    for (size_t i = 0; i < text.length(); ++i)
    {
        const bool last = i + 1 == text.length();
        if (text[i] == ';' && !last)
        {
            items.push_back(item);
            item.clear();
        }
        else
            item += text[i];
    }
    // An empty text still yields one empty item, which then fails to parse and is reported as bad
    // instead of passing as an empty list.
    if (!item.empty() || items.empty())
        items.push_back(item);

    for (const wxString& one : items)
    {
        std::vector<wxString> corners;
        wxString corner;
        for (size_t i = 0; i < one.length(); ++i)
        {
            const bool last = i + 1 == one.length();
            if (one[i] == ':' && !last)
            {
                corners.push_back(corner);
                corner.clear();
            }
            else
                corner += one[i];
        }
        corners.push_back(corner);
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        bool good = zemCustomCalcParseCellName(corners[0], r1, c1);
        // A lone cell name is its own end corner, which makes a range of one cell.
        r2 = r1;
        c2 = c1;
        // A further corner replaces the end corner.
        for (size_t k = 1; good && k < corners.size(); ++k)
            good = zemCustomCalcParseCellName(corners[k], r2, c2);
        if (!good)
        {
            result.anyBad = true;
            continue;
        }
        zemCustomCalcRange range;
        // Corners may come in any order: "C4:A1" gives the same range as "A1:C4".
        range.firstRow = std::min(r1, r2);
        range.lastRow = std::max(r1, r2);
        range.firstColumn = std::min(c1, c2);
        range.lastColumn = std::max(c1, c2);
        // Skipped items never get here, so the maxima cover good ranges only.
        result.maxRow = std::max(result.maxRow, int(range.lastRow));
        result.maxColumn = std::max(result.maxColumn, int(range.lastColumn));
        result.blocks.push_back(range);
    }
    return result;
}

// --- Store pass ---------------------------------------------------------------

std::vector<std::pair<uint16_t, uint16_t>> zemCustomCalcSizeDiffs(const std::vector<uint32_t>& sizes,
                                                                  uint32_t defaultSize)
{
    std::vector<std::pair<uint16_t, uint16_t>> diffs;
    const size_t count = std::min<size_t>(sizes.size(), zemCustomCalcCell::SHEET_COLUMNS);
    // A size of 0 or the default is left out, which keeps the list short. Larger values are capped
    // to fit 16 bits, 70000 becoming 65535.
    for (size_t i = 0; i < count; ++i)
        if (sizes[i] != 0 && sizes[i] != defaultSize)
            diffs.emplace_back(uint16_t(i), uint16_t(std::min<uint32_t>(sizes[i], 0xFFFF)));
    return diffs;
}

// Writes the sheet, the view and, if there is an engine, the emulation state into the block,
// overwriting what it held. The sheet's cells and block lists are copied, not changed, so editing
// can go on with the old numbering.
void zemCustomCalcStoreSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* engine, zemCustomCalcBlock& block,
                             const zemCustomCalcViewState& view, uint32_t defaultWidth, uint32_t defaultHeight)
{
    // The order row, column, scroll x, scroll y is shared with zemCustomCalcLoadSheet, which reads
    // the same four slots.
    block.viewState[0] = view.cursorRow;
    block.viewState[1] = view.cursorColumn;
    block.viewState[2] = view.scrollX;
    block.viewState[3] = view.scrollY;
    block.columnWidths = zemCustomCalcSizeDiffs(sheet.ColumnWidths(), defaultWidth);
    block.rowHeights = zemCustomCalcSizeDiffs(sheet.RowHeights(), defaultHeight);

    if (engine)
    {
        // The engine's lists keep their positions: its statements read them.
        // The program built for the block comes with lists of its own.
        std::vector<zemCustomCalcEmuId> ids = engine->EmulatedIds();
        // Entries no longer referenced are dropped from the copy alone.
        ids.erase(
            std::remove_if(ids.begin(), ids.end(), [](const zemCustomCalcEmuId& id) { return id.referenceCount == 0; }),
            ids.end());
        std::vector<zemCustomCalcEmuAlarm> alarms = engine->EmulatedAlarms();
        alarms.erase(std::remove_if(alarms.begin(), alarms.end(),
                                    [](const zemCustomCalcEmuAlarm& alarm) { return alarm.referenceCount == 0; }),
                     alarms.end());
        block.emuIds = ids;
        block.emuAlarms = alarms;
        block.emuLogs = engine->EmulatedLogs();
        block.emuRWBuffers = engine->EmulatedRWBuffers();
        if (const zemCustomCalcEmuData* emu = engine->GetEmuData())
        {
            block.emuTimeDate = emu->GetTimeDate();
            bool sheetFrequency = false, specific = false;
            int32_t amount = 0, unit = 0;
            emu->GetTimeStepOptions(sheetFrequency, specific, amount, unit);
            // Either frequency choice means that the clock steps after a run; useSpecificFrequency
            // then tells which of the two it was.
            block.stepTimeAfterRun = sheetFrequency || specific;
            block.useSpecificFrequency = specific;
            block.specificFrequency = uint32_t(amount);
            block.specificFrequencyUnit = uint32_t(unit);
            block.generateLogRecords = emu->GetGenerateLogRecords();
        }
    }

    // The map gives the stored position for each old one, with a negative value where the block is
    // not stored. With the middle one of three blocks deleted, a cell naming block 2 is stored
    // with index 1. The copy loops must skip the same blocks in the same order, or cells would
    // point at the wrong one.
    const std::vector<int32_t> rwMap = zemCustomCalcBlockIndexMap(sheet.RWBufBlocks());
    block.rwBufBlocks.clear();
    for (const zemCustomCalcRWBufBlock& rw : sheet.RWBufBlocks())
        if (!rw.deleted)
            block.rwBufBlocks.push_back(rw);
    const std::vector<int32_t> logMap = zemCustomCalcBlockIndexMap(sheet.LogBlocks());
    block.logBlocks.clear();
    for (const zemCustomCalcLogBlock& log : sheet.LogBlocks())
        if (!log.deleted)
        {
            block.logBlocks.push_back(log);
            // Retrieved records belong to a run and are not stored. ringStart is an offset into
            // them, so it goes back to 0 together with them.
            block.logBlocks.back().retrieved.clear();
            block.logBlocks.back().ringStart = 0;
        }

    block.cells.clear();
    block.cells.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell cell = sheet.GetUsedCell(i);
        const std::vector<int32_t>* map = cell.kind == zemCustomCalcCell::KIND_LOG_DATA    ? &logMap
                                          : cell.kind == zemCustomCalcCell::KIND_RW_BUFFER ? &rwMap
                                                                                           : nullptr;
        if (map)
        {
            // An index beyond the list is treated like a deleted block, so no stored cell keeps an
            // index that leads nowhere.
            const int32_t to = cell.blockIndex < map->size() ? (*map)[cell.blockIndex] : -1;
            if (to < 0)
                MakeRedText(cell);
            else
                cell.blockIndex = uint32_t(to);
        }
        block.cells.push_back(std::move(cell));
    }
    block.undoPosition = sheet.GetUndoHistory(block.undoHistory);
}

// Writes one line for each problem that occurred, so an empty text means that nothing was left out
// or altered.
wxString zemCustomCalcLoadReport::Text() const
{
    wxString text;
    if (cellsOffSheet)
        text +=
            wxString::Format(zemTranslate("%d cell(s) lie outside the sheet and were left out."), cellsOffSheet) + "\n";
    if (cellsWithBadBlock)
        text += wxString::Format(zemTranslate("%d cell(s) named a block the sheet does not hold and became text."),
                                 cellsWithBadBlock) +
                "\n";
    if (buffersTooLarge)
        text +=
            wxString::Format(zemTranslate("%d emulated RW buffer(s) are too large to be emulated."), buffersTooLarge) +
            "\n";
    return text;
}

// Fills the sheet, engine and view from the block; engine may be null, and then the emulation part
// is skipped. The sheet is cleared first and its block lists are set before the cells that point
// into them.
zemCustomCalcLoadReport zemCustomCalcLoadSheet(zemCustomCalcBlock& block, zemCustomCalcSheet& sheet,
                                               zemCustomCalcTestMode* engine, zemCustomCalcViewState& view)
{
    zemCustomCalcLoadReport report;
    sheet.Clear();
    sheet.SetUndoHistory(block.undoHistory, block.undoPosition);
    sheet.SetCheckInvalidValues(block.checkInvalids != 0);
    sheet.RWBufBlocks() = block.rwBufBlocks;
    sheet.LogBlocks() = block.logBlocks;
    if (engine)
    {
        // Errors of the sheet shown before would otherwise stay attached to cells that now hold
        // something else.
        engine->ClearCellErrors();
        if (zemCustomCalcEmuData* emu = engine->GetEmuData())
        {
            emu->SetTimeDate(block.emuTimeDate);
            // Without the step after a run the clock stays.
            emu->SetTimeStepOptions(block.stepTimeAfterRun, block.stepTimeAfterRun && !block.useSpecificFrequency,
                                    int32_t(block.specificFrequency), int32_t(block.specificFrequencyUnit));
            emu->SetGenerateLogRecords(block.generateLogRecords);
        }
        // The stored lists have to be in the engine before the setup's definitions are applied, as
        // those update existing entries and add none. Linking comes last, since it looks up the
        // logs by name in the finished list.
        engine->EmulatedIds() = block.emuIds;
        engine->EmulatedAlarms() = block.emuAlarms;
        engine->EmulatedLogs() = block.emuLogs;
        engine->EmulatedRWBuffers() = block.emuRWBuffers;
        zemSetupData* setup = block.GetSetupData();
        zemCustomCalcApplyLogDefinitions(engine->EmulatedLogs(), setup, block.emuTimeDate);
        report.buffersTooLarge = zemCustomCalcApplyBufferDefinitions(engine->EmulatedRWBuffers(), setup);
        zemCustomCalcLinkLogBlocks(sheet.LogBlocks(), engine->EmulatedLogs());
    }

    const size_t rwCount = block.rwBufBlocks.size();
    const size_t logCount = block.logBlocks.size();
    for (zemCustomCalcCell& cell : block.cells)
    {
        // The indices refer to the lists as stored, so they are checked against the block's own
        // counts.
        if ((cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex >= rwCount) ||
            (cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex >= logCount))
        {
            // The cell is a reference into the block, so the repair changes the block's copy as
            // well as the one put on the sheet.
            MakeRedText(cell);
            ++report.cellsWithBadBlock;
        }
        // A cell the sheet refuses is counted and passed over without extending the used area. It
        // can count twice if its block index was bad as well.
        if (!sheet.PutCell(cell))
        {
            ++report.cellsOffSheet;
            continue;
        }
        sheet.NoteUsedExtent(cell.row, cell.column);
    }

    std::vector<uint32_t>& widths = sheet.ColumnWidths();
    // Sizes the block does not list keep what the sheet has after Clear, and entries beyond the
    // sheet's list are ignored.
    for (const auto& pair : block.columnWidths)
        if (pair.first < widths.size())
            widths[pair.first] = pair.second;
    std::vector<uint32_t>& heights = sheet.RowHeights();
    for (const auto& pair : block.rowHeights)
        if (pair.first < heights.size())
            heights[pair.first] = pair.second;

    // The cursor is forced onto the sheet, whereas the scroll offsets only lose negative values.
    view.cursorRow = std::clamp<int32_t>(block.viewState[0], 0, zemCustomCalcCell::SHEET_ROWS - 1);
    view.cursorColumn = std::clamp<int32_t>(block.viewState[1], 0, zemCustomCalcCell::SHEET_COLUMNS - 1);
    view.scrollX = std::max<int32_t>(block.viewState[2], 0);
    view.scrollY = std::max<int32_t>(block.viewState[3], 0);
    return report;
}

// Brings each emulated log in line with the setup's log block of the same name, the first one if
// several match. A log without a match keeps what was stored; a matching one starts over with
// counter 0, the given time as its last record and its columns at their start values.
void zemCustomCalcApplyLogDefinitions(std::vector<zemCustomCalcEmuLog>& logs, zemSetupData* setup,
                                      const zemCustomCalcTimeDate& now)
{
    if (!setup)
        return;
    const std::vector<zemSetupBlock*> defs = setup->FindBlocks({TAG_LOGS});
    // The first log block that can supply an id manager serves the names of all logs.
    zemFCIdManager* ids = nullptr;
    for (zemSetupBlock* block : defs)
        if ((ids = zemGetBlockIdManager(*block)) != nullptr)
            break;
    for (zemCustomCalcEmuLog& log : logs)
    {
        zemLogBlock* def = nullptr;
        for (zemSetupBlock* block : defs)
        {
            auto* candidate = dynamic_cast<zemLogBlock*>(block);
            if (candidate && candidate->setupName == log.logSetupName)
            {
                def = candidate;
                break;
            }
        }
        if (!def)
            continue;
        // The period type and its option (hour, weekday or day) apart, as the
        // record generator and the Log Data blocks read them.
        log.interval = def->intervalType;
        log.intervalOption = def->intervalOption;
        log.maxRecords = def->numberOfRecords;
        // A fixed order of eight bytes, in which the year stands after the month and the
        // hundredths come last. lastRecordTime must have room for all eight.
        const uint8_t packed[8] = {now.seconds, now.minutes, now.hours, now.fourth,
                                   now.day,     now.month,   now.year,  now.hundredths};
        std::memcpy(log.lastRecordTime, packed, 8);
        log.counter = 0;
        log.columnNames.clear();
        log.columnIds.clear();
        for (const zemIdReference& ref : def->ids)
        {
            // Ids and names grow in step, so one index fits both. Without an id manager the name
            // is empty but still takes its place.
            log.columnIds.push_back(ref.GetIdNumber());
            log.columnNames.push_back(ids ? ref.GetId(*ids)->GetName() : wxString());
        }
        log.columnValues.clear();
        // Settings belong to columns by position. With two settings and three columns, the third
        // column starts at 0.0.
        for (size_t c = 0; c < log.columnNames.size(); ++c)
            log.columnValues.push_back(c < log.columnSettings.size() ? log.columnSettings[c].startValue : 0.0);
    }
}

// Gives each emulated buffer the name, columns and size that the setup defines for its number and
// returns how many were too large. Those, and buffers without a definition, keep their stored
// state.
int zemCustomCalcApplyBufferDefinitions(std::vector<zemCustomCalcEmuRWBuffer>& buffers, zemSetupData* setup)
{
    if (!setup)
        return 0;
    int tooLarge = 0;
    const std::vector<zemSetupBlock*> defs = setup->FindBlocks({TAG_RWBF});
    for (zemCustomCalcEmuRWBuffer& buffer : buffers)
    {
        zemBuffersBlock* def = nullptr;
        for (zemSetupBlock* block : defs)
        {
            auto* candidate = dynamic_cast<zemBuffersBlock*>(block);
            if (candidate && candidate->GetBufferNumber() == buffer.bufferNumber)
            {
                def = candidate;
                break;
            }
        }
        if (!def)
            continue;
        const uint64_t rows = def->GetRows();
        const uint64_t columns = def->GetColumns();
        // Both factors are 64 bits wide, so large dimensions do not wrap before the comparison.
        // Counting at least one column keeps the row limit in force for a buffer without columns.
        if (rows * std::max<uint64_t>(columns, 1) > zemCustomCalcMaxBufferValues)
        {
            ++tooLarge;
            continue;
        }
        buffer.bufferName = def->GetBufferName();
        buffer.columns.clear();
        for (uint32_t c = 0; c < columns; ++c)
            buffer.columns.push_back({def->GetColumnName(c), def->GetColumnType(c)});
        // Values are held column by column, each column one value per buffer
        // row, as the test mode and the emulation dialog read them.
        for (auto* values : {&buffer.initialValues, &buffer.usedValues})
        {
            // Resizing keeps the stored values that still fit: going from 10 to 12 rows adds two
            // zeros to each column, and going down to 8 cuts the last two.
            values->resize(size_t(columns));
            for (std::vector<double>& column : *values)
                column.resize(size_t(rows), 0.0);
        }
    }
    return tooLarge;
}

// Stores the position of the first log with the block's name and counts the reference, which later
// decides what may be dropped. The index stays below 0xFFFF because that value stands for "no log"
// when cells are drawn. A block without a match keeps the index it had.
void zemCustomCalcLinkLogBlocks(std::vector<zemCustomCalcLogBlock>& blocks, std::vector<zemCustomCalcEmuLog>& logs)
{
    for (zemCustomCalcLogBlock& block : blocks)
        for (size_t i = 0; i < logs.size() && i < 0xFFFF; ++i)
            if (logs[i].logSetupName == block.name)
            {
                block.emulatedLog = uint16_t(i);
                ++logs[i].referenceCount;
                break;
            }
}

// --- Grid size ----------------------------------------------------------------

zemCustomCalcGridSize zemCustomCalcGridSizeFor(int maxUsedRow, int maxUsedColumn)
{
    // Rounds up to whole steps, with at least one step even when nothing is used: highest row 99
    // gives 100, row 100 gives 200 and -1 gives 100. The sheet's limit caps the result.
    auto fit = [](int highest, int step, int limit) {
        const int needed = std::max(highest + 1, 1);
        return std::min(((needed + step - 1) / step) * step, limit);
    };
    return {fit(maxUsedRow, 100, zemCustomCalcCell::SHEET_ROWS),
            fit(maxUsedColumn, 26, zemCustomCalcCell::SHEET_COLUMNS)};
}

// --- Sheets of the page -------------------------------------------------------

zemCustomCalcSheetList::~zemCustomCalcSheetList()
{
    DropUnowned();
}

// Deletes the sheets the list owns and merely forgets the setup's, which the setup goes on using.
void zemCustomCalcSheetList::DropUnowned()
{
    for (Entry& entry : m_entries)
        if (!entry.ownedBySetup)
            delete entry.sheet;
    m_entries.clear();
}

// Starts again from the setup's sheets. Sheets not yet stored are deleted here, so Store or
// FollowSetup is the way to keep them.
void zemCustomCalcSheetList::Extract(zemSetupData* setup)
{
    DropUnowned();
    if (!setup)
        return;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
        if (auto* sheet = dynamic_cast<zemCustomCalcBlock*>(block))
            m_entries.push_back({sheet, true});
}

// The list takes over the new sheet and deletes it unless Store hands it to the setup. The index
// returned is its place at the end.
int zemCustomCalcSheetList::AppendNew(zemCustomCalcBlock* sheet)
{
    m_entries.push_back({sheet, false});
    return GetCount() - 1;
}

// Compares pointers, not ids, because several sheets may share one id.
int zemCustomCalcSheetList::IndexOf(const zemCustomCalcBlock* sheet) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].sheet == sheet)
            return int(i);
    return -1;
}

// Removes the entry and destroys its sheet, so pointers to it are dead afterwards. An index out of
// range does nothing.
void zemCustomCalcSheetList::Delete(int index, zemSetupData* setup)
{
    if (index < 0 || index >= GetCount())
        return;
    // A copy, since the erase below would leave a reference dangling while the sheet is still
    // needed.
    const Entry entry = m_entries[size_t(index)];
    // The setup's own object leaves the setup: a second sheet of the same
    // unique id (a file may hold one) stays where it is.
    if (setup && entry.ownedBySetup)
        for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
            if (block == entry.sheet)
            {
                // Only takes the block out of the setup; the object has to outlive this call
                // because it is deleted at the end.
                setup->RemoveBlock(block);
                break;
            }
    m_entries.erase(m_entries.begin() + index);
    // A kept copy stands for the setup's sheet of its unique id: that goes too.
    if (setup && entry.replacesSheet)
        if (zemCustomCalcBlock* held = HeldSheet(setup, entry.sheet->sheetId))
        {
            setup->RemoveBlock(held);
            delete held;
        }
    delete entry.sheet;
}

// Finds a sheet in the setup with this id that the list does not show itself. Leaving out listed
// ones keeps a sheet from replacing or removing another open sheet that happens to have the same
// id.
zemCustomCalcBlock* zemCustomCalcSheetList::HeldSheet(zemSetupData* setup, uint32_t sheetId) const
{
    for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
    {
        auto* held = dynamic_cast<zemCustomCalcBlock*>(block);
        if (held && held->sheetId == sheetId && IndexOf(held) < 0)
            return held;
    }
    return nullptr;
}

// Drops all pointers to the setup's objects so that the setup can be read again. Of those sheets
// only the one at keep survives, as a clone; sheets the list owns stay anyway. Returns the new
// index of keep, or -1 if it is not in the list or could not be cloned.
int zemCustomCalcSheetList::LetGoOfSetup(int keep)
{
    std::vector<Entry> kept;
    int keptIndex = -1;
    for (int i = 0; i < GetCount(); ++i)
    {
        Entry entry = m_entries[size_t(i)];
        if (entry.ownedBySetup)
        {
            if (i != keep)
                continue;
            // Numbers sheets of equal id by their order, so the copy finds its counterpart again.
            // With ids 7, 7, 9 and keep = 1 the place is 1, the second sheet with id 7.
            entry.place = int(std::count_if(m_entries.begin(), m_entries.begin() + i, [&entry](const Entry& e) {
                return e.ownedBySetup && e.sheet->sheetId == entry.sheet->sheetId;
            }));
            entry.sheet = dynamic_cast<zemCustomCalcBlock*>(entry.sheet->Clone());
            if (!entry.sheet)
                continue;
            entry.ownedBySetup = false;
            entry.replacesSheet = true;
        }
        // Taken before the push, so it is the entry's position in the shortened list.
        if (i == keep)
            keptIndex = int(kept.size());
        kept.push_back(entry);
    }
    m_entries = std::move(kept);
    return keptIndex;
}

// Rebuilds the list in the order of the setup after a read. A copy kept by LetGoOfSetup stands in
// for its counterpart, and sheets that match nothing follow at the end.
void zemCustomCalcSheetList::FollowSetup(zemSetupData* setup)
{
    std::vector<Entry> own = std::move(m_entries);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before it is
    // filled again.
    m_entries.clear();
    std::map<uint32_t, int> seen;
    if (setup)
        for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
        {
            auto* sheet = dynamic_cast<zemCustomCalcBlock*>(block);
            if (!sheet)
                continue;
            // Counts sheets per id from 0, the same way LetGoOfSetup set the place.
            const int place = seen[sheet->sheetId]++;
            auto copy = std::find_if(own.begin(), own.end(), [sheet, place](const Entry& e) {
                return e.replacesSheet && e.sheet->sheetId == sheet->sheetId && e.place == place;
            });
            if (copy == own.end())
                m_entries.push_back({sheet, true});
            else
            {
                m_entries.push_back(*copy);
                // Used up, so it is not appended a second time below.
                own.erase(copy);
            }
        }
    // A kept sheet the read no longer has is one the setup does not hold yet.
    for (Entry& entry : own)
    {
        entry.replacesSheet = false;
        m_entries.push_back(entry);
    }
}

// Hands the sheets the list owns to the setup and returns how many it refused. A refused sheet
// stays with the list, which still deletes it, so a later call can try again.
int zemCustomCalcSheetList::Store(zemSetupData* setup)
{
    if (!setup)
        return 0;
    int refused = 0;
    for (Entry& entry : m_entries)
    {
        // The page edits the setup's own objects: those are in place already.
        if (entry.ownedBySetup)
            continue;
        zemCustomCalcBlock* found = HeldSheet(setup, entry.sheet->sheetId);
        if (found)
        {
            // In place, so the slot keeps the unit's copy to compare with.
            setup->ReplaceBlock(found, entry.sheet);
            // The setup now points at the new sheet, so the replaced one has no owner left and is
            // freed here.
            delete found;
            entry.ownedBySetup = true;
        }
        else if (setup->AddBlock(entry.sheet))
            entry.ownedBySetup = true;
        else
            ++refused;
        // Once stored, the entry is an ordinary sheet of the setup; left set, the mark would make
        // Delete look for a second one to remove.
        if (entry.ownedBySetup)
            entry.replacesSheet = false;
    }
    return refused;
}

int zemCustomCalcSheetList::CountUnstored() const
{
    // Counts the sheets that will need a slot of their own. A copy that replaces a sheet takes
    // over that sheet's slot.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry& e) { return !e.ownedBySetup && !e.replacesSheet; }));
}

int zemCustomCalcSheetList::FreeSlots(const zemSetupData* setup)
{
    if (!setup)
        return 0;
    // Adds the slots beyond those in use, up to MAX_BLOCKS - 1, and then the gaps. A slot is a gap
    // only if it has neither a block nor a reference block.
    int free = std::max(0, zemSetupData::MAX_BLOCKS - 1 - setup->GetSlotCount());
    for (int i = 0; i < setup->GetSlotCount(); ++i)
        if (!setup->GetBlock(i) && !setup->GetReferenceBlock(i))
            ++free;
    return free;
}

bool zemCustomCalcSheetList::CanAddSheet(const zemSetupData* setup) const
{
    // Sheets waiting to be stored have a claim on slots already: with 3 free, 2 waiting sheets
    // allow another one and 3 do not.
    return FreeSlots(setup) > CountUnstored();
}

int zemCustomCalcSheetList::SelectionAfterDelete(int reported)
{
    // Moves to the sheet before the deleted one, or stays at 0 when the first went or none was
    // reported.
    return reported <= 0 ? 0 : reported - 1;
}

// Takes over the hour and the date and leaves the remaining fields at their defaults. An invalid
// time gives the default value as a whole.
zemCustomCalcTimeDate zemCustomCalcNewSheetTime(const wxDateTime& now)
{
    zemCustomCalcTimeDate td;
    if (!now.IsValid())
        return td;
    td.hours = uint8_t(now.GetHour());
    td.day = uint8_t(now.GetDay());
    // wxDateTime counts months from 0, so January has to become 1.
    td.month = uint8_t(int(now.GetMonth()) + 1);
    // The year is held as an offset from 2000 and limited to two digits: 2031 gives 31, 1999 gives
    // 0 and 2150 gives 99.
    td.year = uint8_t(std::clamp(now.GetYear() - 2000, 0, 99));
    return td;
}

void zemCustomCalcInitNewSheet(zemCustomCalcBlock& sheet, const wxString& name, const wxDateTime& now)
{
    sheet.columnWidths.clear();
    sheet.rowHeights.clear();
    sheet.cells.clear();
    sheet.name = name;
    sheet.emuTimeDate = zemCustomCalcNewSheetTime(now);
    sheet.stepTimeAfterRun = true;
    sheet.useSpecificFrequency = true;
    sheet.specificFrequency = 1;
    sheet.specificFrequencyUnit = 0;
    sheet.generateLogRecords = true;
}

// --- Run controls -------------------------------------------------------------

zemCustomCalcRunState::State zemCustomCalcRunState::GetState() const
{
    if (!m_emulation)
        return EDIT;
    if (!m_running)
        return STOPPED;
    return m_paused ? PAUSED : RUNNING;
}

// Emulation always begins stopped, whatever state it was left in.
zemCustomCalcRunState::Action zemCustomCalcRunState::EnterEmulation()
{
    m_emulation = true;
    m_running = false;
    m_paused = false;
    Action action;
    action.remakeButtons = true;
    return action;
}

// Stops the timer without asking whether it runs, so no tick is left to act on a sheet in edit
// mode.
zemCustomCalcRunState::Action zemCustomCalcRunState::LeaveEmulation()
{
    m_emulation = false;
    m_running = false;
    m_paused = false;
    Action action;
    action.timer = TIMER_STOP;
    return action;
}

// One button steps through start, pause and resume. Outside emulation the returned action is empty
// and nothing changes. pausePicture is set when the press leaves the run going.
zemCustomCalcRunState::Action zemCustomCalcRunState::PlayPause()
{
    Action action;
    if (!m_emulation)
        return action;
    action.remakeButtons = true;
    if (!m_running)
    {
        m_running = true;
        m_paused = false;
        action.pausePicture = true;
        action.timer = TIMER_START;
    }
    else if (!m_paused)
    {
        m_paused = true;
        action.timer = TIMER_STOP;
    }
    else
    {
        m_paused = false;
        action.pausePicture = true;
        action.timer = TIMER_START;
    }
    return action;
}

// Pauses a running emulation and never resumes one, so repeated calls are harmless. Outside
// emulation it has no effect, since entering and leaving both clear m_running.
zemCustomCalcRunState::Action zemCustomCalcRunState::Pause()
{
    Action action;
    if (m_running && !m_paused)
    {
        m_paused = true;
        action.remakeButtons = true;
        action.timer = TIMER_STOP;
    }
    return action;
}

// Returns whether the tick may be handled. A late tick after leaving emulation gets false and an
// order to stop the timer; a pause is not checked here.
bool zemCustomCalcRunState::Tick(Action& action) const
{
    action = Action();
    if (!m_emulation)
    {
        action.timer = TIMER_STOP;
        return false;
    }
    return true;
}

// --- Progress strip -----------------------------------------------------------

void zemCustomCalcProgressStrip::Begin(int range)
{
    m_range = range;
    m_position = 0;
    m_painted = 0;
}

// Returns true when there is a new strip to paint, from fromX to toX. With range 200 and a window
// 400 wide, position 50 reaches pixel 100. The position is kept even if nothing can be drawn.
bool zemCustomCalcProgressStrip::SetPosition(int position, int windowWidth, int& fromX, int& toX)
{
    m_position = position;
    if (m_range <= 0 || windowWidth <= 0)
        return false;
    const float width = std::clamp(float(position) * (float(windowWidth) / float(m_range)), 0.0f, float(windowWidth));
    // Compared in whole pixels, so small steps that would not show cause no painting.
    if (int(width) == int(m_painted))
        return false;
    fromX = int(m_painted);
    toX = int(width);
    m_painted = width;
    // When the position goes back the painted width follows, but the answer is false because there
    // is no new part to fill.
    return toX > fromX;
}

// --- Drop options -------------------------------------------------------------

bool zemCustomCalcApplyDropOption(uint32_t& word, uint32_t bit, bool checked)
{
    // At least one content option has to stay set, and the horizontal bit does not count as one.
    // Clearing the last option is therefore turned back into checked: with word 0x01 and bit 0x01
    // the word stays, and true tells the caller what state to show.
    const uint32_t content = word & ~uint32_t(zemCC_DROP_HORIZONTAL);
    if (content == bit)
        checked = true;
    word = checked ? (word | bit) : (word & ~bit);
    return checked;
}
