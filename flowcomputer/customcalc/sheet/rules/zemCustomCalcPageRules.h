#pragma once

#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcRecords.h"

class zemCustomCalcBlock;
class zemCustomCalcSheet;
class zemCustomCalcTestMode;
class zemSetupData;

// The rules of the calculation sheet page that need no window: the cell name
// box, the error list's names, the list of sheets and its storing, the run
// controls, moving a sheet between its block and the sheet model, the grid's
// size after a load and the progress strip.

// --- Cell names ---------------------------------------------------------------

// One cell name ("B7", case ignored): letters then digits, nothing else. False
// for a name off the sheet (past column ALL or row 1000, or row 0); the
// counting stops there, so no length of text overflows.
bool zemCustomCalcParseCellName(const wxString& name, int& row, int& column);

// What the cell name box names: items split by ";", an item's corners by ":"
// (a further ":" replaces the end corner). A trailing separator spoils the
// last item. Blocks are normalised (first corner top left).
struct zemCustomCalcNameBoxResult
{
    std::vector<zemCustomCalcRange> blocks;
    bool anyBad = false;
    // Highest row and column named, -1 when none: the grid grows to hold them.
    int maxRow = -1;
    int maxColumn = -1;
};
zemCustomCalcNameBoxResult zemCustomCalcParseNameBox(const wxString& text);

// --- Store pass ---------------------------------------------------------------

// Old-to-new positions of a block list: blocks with the removal mark map to
// -1, the others count up from 0 in order.
template <typename Block> std::vector<int32_t> zemCustomCalcBlockIndexMap(const std::vector<Block>& blocks)
{
    std::vector<int32_t> map;
    map.reserve(blocks.size());
    int32_t next = 0;
    for (const Block& block : blocks)
        map.push_back(block.deleted ? -1 : next++);
    return map;
}

// The (index, size) pairs whose size differs from the default; a size of 0
// counts as the default. At most 1000 entries are looked at.
std::vector<std::pair<uint16_t, uint16_t>> zemCustomCalcSizeDiffs(const std::vector<uint32_t>& sizes,
                                                                  uint32_t defaultSize);

// What the grid keeps beside its cells; not written to files.
struct zemCustomCalcViewState
{
    int cursorRow = 0;
    int cursorColumn = 0;
    int scrollX = 0;
    int scrollY = 0;
};

// Writes the sheet model and the engine's emulated ids and alarms into the
// block: sizes that differ from the defaults, the blocks without removal mark
// (cells follow their blocks' new positions), every used cell and the undo
// history. Emulated ids and alarms no formula uses are dropped from the
// engine first. A cell pointing at a removed or missing block is stored as a
// red text cell rather than at an index the block lists do not hold.
void zemCustomCalcStoreSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* engine, zemCustomCalcBlock& block,
                             const zemCustomCalcViewState& view, uint32_t defaultWidth, uint32_t defaultHeight);

// What a load found wrong in the block; each kind is reported once.
struct zemCustomCalcLoadReport
{
    int cellsOffSheet = 0;
    int cellsWithBadBlock = 0;
    int buffersTooLarge = 0;
    // Empty when nothing was wrong; else one line per kind.
    wxString Text() const;
};

// The largest emulated RW buffer a load builds, in values (rows x columns).
constexpr uint64_t zemCustomCalcMaxBufferValues = 1u << 20;

// Fills the sheet model (and the engine's emulated ids and alarms) from the
// block. Access cells whose block index the block lists do not hold become
// red text cells, in the block as well; cells off the sheet are left out.
zemCustomCalcLoadReport zemCustomCalcLoadSheet(zemCustomCalcBlock& block, zemCustomCalcSheet& sheet,
                                               zemCustomCalcTestMode* engine, zemCustomCalcViewState& view);

// Brings emulated logs up to their definitions ('LOGS' blocks of the same
// name): interval, records, time, cleared counters and the column names and
// values; a log without definition keeps what it holds.
void zemCustomCalcApplyLogDefinitions(std::vector<zemCustomCalcEmuLog>& logs, zemSetupData* setup,
                                      const zemCustomCalcTimeDate& now);
// Brings emulated RW buffers up to their definitions ('RWBF' of the same
// number): name, columns, and rows cut or filled with 0.0. A definition above
// zemCustomCalcMaxBufferValues is not applied; the count of such buffers is returned.
int zemCustomCalcApplyBufferDefinitions(std::vector<zemCustomCalcEmuRWBuffer>& buffers, zemSetupData* setup);

// Links every Log Data block to the first emulated log of its name (its use
// count goes up); blocks of another name keep their link.
void zemCustomCalcLinkLogBlocks(std::vector<zemCustomCalcLogBlock>& blocks, std::vector<zemCustomCalcEmuLog>& logs);

// --- Grid size ----------------------------------------------------------------

// Rows and columns of the grid after a load: multiples of 100 and 26 that
// hold the highest used row and column (-1: none), at least 100 x 26, at
// most 1000 x 1000.
struct zemCustomCalcGridSize
{
    int rows;
    int columns;
};
zemCustomCalcGridSize zemCustomCalcGridSizeFor(int maxUsedRow, int maxUsedColumn);

// --- Sheets of the page -------------------------------------------------------

// The page's list of sheets. Entries from the setup (or stored) belong to the
// setup data; sheets made by New belong to the list until stored and are
// deleted with it otherwise.
class zemCustomCalcSheetList
{
public:
    struct Entry
    {
        zemCustomCalcBlock* sheet = nullptr;
        bool ownedBySetup = false;
        // The list's copy of a setup sheet kept over a read of the setup:
        // Store puts it in place of the sheet of its unique id.
        bool replacesSheet = false;
        // Which of the setup's sheets of that unique id (a file may hold
        // several) the kept copy stands for, 0 for the first.
        int place = 0;
    };

    zemCustomCalcSheetList() = default;
    ~zemCustomCalcSheetList();
    zemCustomCalcSheetList(const zemCustomCalcSheetList&) = delete;
    zemCustomCalcSheetList& operator=(const zemCustomCalcSheetList&) = delete;

    // The setup's 'CCAL' blocks in slot order; entries made by New are deleted.
    void Extract(zemSetupData* setup);
    // A sheet made by New; the list owns it. Returns its index.
    int AppendNew(zemCustomCalcBlock* sheet);
    // Takes the sheet out of the setup data (the first block of its unique
    // id), deletes it and drops its entry.
    void Delete(int index, zemSetupData* setup);
    // Adds new sheets, replaces changed ones by unique id and leaves equal
    // ones. A sheet the setup cannot hold stays the list's; the count of
    // those is returned (New refuses beforehand, so it stays 0).
    int Store(zemSetupData* setup);
    // Before a read of the setup frees its blocks: the sheet at keep becomes
    // the list's own copy, the setup's other sheets leave the list and those
    // made by New stay. Returns the kept sheet's index (-1 for none).
    int LetGoOfSetup(int keep);
    // Once the read is in: the setup's sheets come back in slot order, the
    // kept copy in the place of the sheet of its unique id and place.
    void FollowSetup(zemSetupData* setup);
    // Whether the setup can take one more sheet once the unstored ones are in.
    bool CanAddSheet(const zemSetupData* setup) const;
    int CountUnstored() const;

    int GetCount() const { return int(m_entries.size()); }
    const Entry& operator[](int index) const { return m_entries[size_t(index)]; }
    zemCustomCalcBlock* GetSheet(int index) const
    {
        return index >= 0 && index < GetCount() ? m_entries[size_t(index)].sheet : nullptr;
    }
    int IndexOf(const zemCustomCalcBlock* sheet) const;

    // The selector's entry after the selected one was removed: the first
    // when the selector reports none or the first, else the one before.
    static int SelectionAfterDelete(int reported);
    // Slots the setup can still take (empty slots whose reference is empty too).
    static int FreeSlots(const zemSetupData* setup);

private:
    void DropUnowned();
    // The setup's first sheet of the unique id that is not in the list.
    zemCustomCalcBlock* HeldSheet(zemSetupData* setup, uint32_t sheetId) const;

    std::vector<Entry> m_entries;
};

// The emulation settings of a sheet made by New, from the PC's clock: today
// at the current hour, minutes and seconds 0.
zemCustomCalcTimeDate zemCustomCalcNewSheetTime(const wxDateTime& now);
// Readies a block made by New: name as typed, empty lists and the new
// sheet's emulation settings.
void zemCustomCalcInitNewSheet(zemCustomCalcBlock& sheet, const wxString& name, const wxDateTime& now);

// --- Run controls -------------------------------------------------------------

// The run state of the emulation controls and what each event asks of the
// window: start or stop the run timer and which picture the play/pause
// button shows.
class zemCustomCalcRunState
{
public:
    enum State
    {
        EDIT,
        STOPPED,
        RUNNING,
        PAUSED,
    };
    enum Timer
    {
        TIMER_UNCHANGED,
        TIMER_START,
        TIMER_STOP,
    };
    struct Action
    {
        Timer timer = TIMER_UNCHANGED;
        // Remake the play/pause and Config buttons; pause picture when true.
        bool remakeButtons = false;
        bool pausePicture = false;
    };

    State GetState() const;
    bool IsEmulation() const { return m_emulation; }
    bool IsRunning() const { return m_running; }
    bool IsPaused() const { return m_paused; }
    // What the grid asks: running and not paused.
    bool IsEmulationRunning() const { return m_running && !m_paused; }

    Action EnterEmulation();
    Action LeaveEmulation();
    Action PlayPause();
    // The sheet switch and a Lua error: only a run that is going pauses.
    Action Pause();
    // A tick of the run timer: true when one run is due; a tick outside
    // emulation only stops the timer.
    bool Tick(Action& action) const;

private:
    bool m_emulation = false;
    bool m_running = false;
    bool m_paused = false;
};

// --- Progress strip -----------------------------------------------------------

// The progress bar paints only the newly filled strip: SetPosition gives the
// pixels to fill, nothing while the filled width stays in the same pixel.
class zemCustomCalcProgressStrip
{
public:
    void Begin(int range);
    // False when nothing is to be painted; else [fromX, toX) to fill.
    bool SetPosition(int position, int windowWidth, int& fromX, int& toX);
    bool Step(int count, int windowWidth, int& fromX, int& toX)
    {
        return SetPosition(m_position + count, windowWidth, fromX, toX);
    }
    int GetRange() const { return m_range; }
    int GetPosition() const { return m_position; }
    // The filled part so far, [from, to) in whole pixels.
    void GetFilled(int& from, int& to) const
    {
        from = 0;
        to = int(m_painted);
    }

private:
    int m_range = 0;
    int m_position = 0;
    float m_painted = 0;
};

// --- Drop options of the Custom Calculations page -----------------------------

// Bits of the words the grid's drop handlers read: what cells a dropped id
// (or status bit) makes, and their direction.
enum : uint32_t
{
    zemCC_DROP_NAME = 0x01,
    zemCC_DROP_READ_VALUE = 0x02,
    zemCC_DROP_WRITE_VALUE = 0x04,
    zemCC_DROP_UNIT = 0x08,
    zemCC_DROP_HORIZONTAL = 0x10,
};
// A content box changed: the bit follows the box, except that the last
// content bit set stays set. Returns the box's state afterwards (true when
// it must be ticked again).
bool zemCustomCalcApplyDropOption(uint32_t& word, uint32_t bit, bool checked);
inline void zemCustomCalcApplyOrientation(uint32_t& word, bool horizontal)
{
    word = horizontal ? (word | zemCC_DROP_HORIZONTAL) : (word & ~uint32_t(zemCC_DROP_HORIZONTAL));
}
