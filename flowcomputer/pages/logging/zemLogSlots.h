#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "setup/zemLogBlock.h"

class zemFCIdManager;
class zemFlowComputer;
class zemSetupBlock;
class zemSetupData;

// The rules of the data-log pages without a window: the slots of the 60
// logs, their sizes, the printed interval texts and the access-level texts.

// Every cycle-based log together lives in this many bytes of the unit's RAM.
constexpr uint64_t zemCYCLE_LOG_LIMIT = 1048576;
// Interval code of the logs recorded every cycle.
constexpr uint8_t zemINTERVAL_EVERY_CYCLE = 1;

// The caption and text of the box that refuses too many cycle-log bytes.
wxString zemCycleLimitCaption();
wxString zemCycleLimitText();

// The printed text of an interval code and its option; empty where there is none.
wxString zemLogIntervalText(uint8_t code, uint8_t option);

// An access level as typed: unsigned decimal digits only, at most 65535.
// False for anything else: a larger number would be stored as another one.
bool zemParseAccessLevel(const wxString& text, uint16_t& level);
// Digits only, at most 32 bits; false leaves `value` as it is.
bool zemParseUnsigned32(const wxString& text, uint32_t& value);
// Tells the user why an access level text was refused: "... is not an
// integer." for a text that is no integer, the range for an integer outside
// it.
void zemShowAccessLevelRefusal(const wxString& text, bool write);
// The read, then the write text; on a refusal the box of the fixed-log
// pages is shown and nothing is changed.
bool zemValidateAccessLevels(const wxString& readText, const wxString& writeText, uint16_t& read, uint16_t& write);

// The leading decimal digits of a text as a 32-bit count (0 without any).
uint32_t zemLeadingCount(const wxString& text);

// The unit's data-log memory and its allocation block in bytes.
struct zemLogGeometry
{
    uint64_t memory = 0;
    uint64_t block = 0;
};
// Fixed sizes offline, the unit's own once connected.
zemLogGeometry zemLogGeometryOf(zemFlowComputer* unit);

// Bytes of one element of every id that resolves.
uint64_t zemLogColumnBytes(const std::vector<zemIdReference>& ids, zemFCIdManager* dictionary);
// Bytes a log needs, 64-bit so that no product wraps.
uint64_t zemLogBytes(const zemLogDataInfo& log, zemFCIdManager* dictionary);

// One log measured against the log memory.
struct zemLogSizes
{
    uint64_t bytes = 0;
    uint64_t rounded = 0; // whole blocks
    bool exceeded = false;
    wxString sizeText;
    wxString roundedText;
    wxString totalText;
    wxString freeText; // "-" in front when exceeded
};
// A size the 32-bit figures of the unit cannot hold counts as exceeded.
zemLogSizes zemMeasureLog(uint64_t bytes, const zemLogGeometry& geometry);

// Where each list row's log goes when the page stores: entry s is the row
// that shows slot s.
std::vector<int> zemLogPositions(const std::vector<int>& order);

// Blocks the setup can still take.
int zemFreeBlockCount(const zemSetupData& setup);

// The page's own copies of the logs, one slot per log number. Blocks no
// slot shows (numbers of 60 and more, the earlier of two with one number)
// are kept untouched.
class zemLogSlots
{
public:
    static constexpr int SLOT_COUNT = 60;

    zemLogDataInfo* Get(int slot) const;
    // Null empties the slot; a log set is a new one, not the one loaded.
    void Set(int slot, std::unique_ptr<zemLogDataInfo> log);
    int CountLogs() const;

    // Copies of the setup's 'LOGS' blocks.
    void Load(zemSetupData& setup);
    // Logs that have no block yet.
    int CountNewLogs(zemSetupData& setup) const;
    // Writes the logs back and numbers each by the row that shows it
    // (`order`: row r shows slot order[r]); the slots are then loaded again,
    // so slot r holds the log row r showed. What other blocks hold of the
    // logs follows them: a log row's number, a sheet's places in a log's ids
    // (zemListChange). A log the setup has no room for is left out; false then.
    bool Store(zemSetupData& setup, const std::vector<int>& order);

    // Bytes of the cycle-based logs, leaving out one slot (-1: none).
    uint64_t CycleBytes(zemFCIdManager* dictionary, int except = -1) const;

private:
    static std::array<zemLogBlock*, SLOT_COUNT> ShownBlocks(zemSetupData& setup);

    std::array<std::unique_ptr<zemLogDataInfo>, SLOT_COUNT> m_logs;
    // The slot holds the copy Load made of its block.
    std::array<bool, SLOT_COUNT> m_loaded{};
};
