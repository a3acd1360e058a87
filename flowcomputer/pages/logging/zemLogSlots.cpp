/*
 * Holds the logs as working copies in 60 slots and moves them between these slots and the setup's
 * blocks, with the size, text and parsing rules they need. Load copies the shown blocks into the
 * slots; edits then touch the copies alone until Store writes them back, renumbers them by list
 * row, passes the changes on to other blocks and loads again. Load, CountNewLogs and Store look up
 * the blocks through ShownBlocks, so they agree on which block belongs to which slot. The free
 * functions share no state: column bytes lead to log bytes, and those to the rounded figures
 * measured against the unit's memory.
 */
#include "pages/logging/zemLogSlots.h"

#include <algorithm>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");

// The whole printed texts of a monthly, quarterly or yearly interval, each
// looked up in the catalogue as it is: the last three days, then the formats
// for the days ending in 1, 2, 3 and the others.
struct DayTexts
{
    const char* last;
    const char* penultimate;
    const char* antepenultimate;
    const char* first;
    const char* second;
    const char* third;
    const char* other;
};

// The entries follow the member order of DayTexts. Each of the last four formats must keep exactly
// one %d, because DayText fills in a single int.
const DayTexts kMonthly = {"Monthly on the last day",
                           "Monthly on the penultimate day",
                           "Monthly on the antepenultimate day",
                           "Monthly on the %dst day of the month",
                           "Monthly on the %dnd day of the month",
                           "Monthly on the %drd day of the month",
                           "Monthly on the %dth day of the month"};
const DayTexts kQuarterly = {"Quarterly on the last day",
                             "Quarterly on the penultimate day",
                             "Quarterly on the antepenultimate day",
                             "Quarterly on the %dst day of the month",
                             "Quarterly on the %dnd day of the month",
                             "Quarterly on the %drd day of the month",
                             "Quarterly on the %dth day of the month"};
const DayTexts kYearly = {"Yearly on the last day",
                          "Yearly on the penultimate day",
                          "Yearly on the antepenultimate day",
                          "Yearly on the %dst day of the month",
                          "Yearly on the %dnd day of the month",
                          "Yearly on the %drd day of the month",
                          "Yearly on the %dth day of the month"};

// "Monthly on the 22nd day of the month" and its kin.
wxString DayText(const DayTexts& texts, uint8_t option)
{
    // Options 29 to 31 count back from the end of the period, so they are not printed as day
    // numbers and must be caught before the suffix is chosen.
    switch (option)
    {
    case 29:
        return zemTranslate(texts.last);
    case 30:
        return zemTranslate(texts.penultimate);
    case 31:
        return zemTranslate(texts.antepenultimate);
    default:
        break;
    }
    // The last digit picks the suffix, except that 11, 12 and 13 take "th". Thus 22 gives 22 % 10
    // == 2 and prints "22nd", while 12 is held back by n != 12 and prints "12th".
    const int n = option;
    const char* format = texts.other;
    if (n % 10 == 1 && n != 11)
        format = texts.first;
    else if (n % 10 == 2 && n != 12)
        format = texts.second;
    else if (n % 10 == 3 && n != 13)
        format = texts.third;
    return wxString::Format(zemTranslate(format), n);
}
} // namespace

wxString zemCycleLimitCaption()
{
    return "Cycle log size exceeded";
}

wxString zemCycleLimitText()
{
    return wxString::Format("A maximum of %ld bytes can used for cycle-based logs.", long(zemCYCLE_LOG_LIMIT));
}

wxString zemLogIntervalText(uint8_t code, uint8_t option)
{
    // The position in this table is the interval code itself, 0 to 14, so the order must not
    // change and an entry added here would hide case 15 below.
    static const char* const fixed[] = {"None",       "Every Cycle", "Minute",     "2 Minutes",  "5 Minutes",
                                        "10 Minutes", "15 Minutes",  "20 Minutes", "30 Minutes", "Hour",
                                        "2 Hours",    "4 Hours",     "6 Hours",    "8 Hours",    "12 Hours"};
    if (code < sizeof(fixed) / sizeof(fixed[0]))
        return zemTranslate(fixed[code]);
    static const char* const weekly[] = {"Weekly on Sunday",    "Weekly on Monday",   "Weekly on Tuesday",
                                         "Weekly on Wednesday", "Weekly on Thursday", "Weekly on Friday",
                                         "Weekly on Saturday"};
    switch (code)
    {
    // From code 15 on the option matters. For a daily log it is the hour, with 24 set apart for
    // the contract time: option 6 prints "Daily at 06:00".
    case 15:
        if (option == 24)
            return zemTranslate("Daily at contract time");
        return wxString::Format(zemTranslate("Daily at %02d:00"), int(option));
    case 16:
        // Weekdays count from 1 for Sunday, so option 2 reads weekly[1], "Weekly on Monday". The
        // range check keeps option 0 from indexing before the table.
        if (option >= 1 && option <= 7)
            return zemTranslate(weekly[option - 1]);
        return wxString();
    case 17:
        return DayText(kMonthly, option);
    case 18:
        return DayText(kQuarterly, option);
    case 19:
        return DayText(kYearly, option);
    default:
        return wxString();
    }
}

bool zemParseUnsigned32(const wxString& text, uint32_t& value)
{
    // An empty text has no digit to refuse in the loop and would otherwise pass as 0.
    if (text.empty())
        return false;
    uint64_t number = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + uint64_t(c.GetValue() - '0');
        // Testing after each digit keeps the 64-bit sum from wrapping however long the text is:
        // before the test it is at most 4294967295 * 10 + 9.
        if (number > 0xFFFFFFFFull)
            return false; // beyond what the conversion takes
    }
    value = uint32_t(number);
    return true;
}

bool zemParseAccessLevel(const wxString& text, uint16_t& level)
{
    uint32_t value = 0;
    if (!zemParseUnsigned32(text, value) || value > 0xFFFF)
        return false;
    level = uint16_t(value);
    return true;
}

void zemShowAccessLevelRefusal(const wxString& text, bool write)
{
    // Digits only, or a minus and digits: an integer out of range.
    const size_t digits = text.StartsWith("-") ? 1 : 0;
    // A text without a digit, empty or a lone minus, starts out as no integer. So "-5" and "70000"
    // get the range message, while "-", "" and "5a" get the other one.
    bool integer = digits < text.length();
    for (size_t i = digits; i < text.length() && integer; ++i)
        integer = text[i] >= '0' && text[i] <= '9';
    if (integer)
        zemMessageBox(write ? "Write access is not between 0 and 65535." : "Read access is not between 0 and 65535.",
                      zemTranslate(write ? "Write access out of range" : "Read access out of range"), wxOK | wxCENTRE);
    else
        zemMessageBox(write ? "Write access is not an integer." : "Read access is not an integer.",
                      zemTranslate(write ? "Non-integral write access" : "Non-integral read access"), wxOK | wxCENTRE);
}

bool zemValidateAccessLevels(const wxString& readText, const wxString& writeText, uint16_t& read, uint16_t& write)
{
    // Both levels are parsed into locals and handed out together, so a bad write text leaves the
    // caller's read level as it was. Only the first refusal is shown.
    uint16_t r = 0, w = 0;
    if (!zemParseAccessLevel(readText, r))
    {
        zemShowAccessLevelRefusal(readText, false);
        return false;
    }
    if (!zemParseAccessLevel(writeText, w))
    {
        zemShowAccessLevelRefusal(writeText, true);
        return false;
    }
    read = r;
    write = w;
    return true;
}

// Unlike zemParseUnsigned32 this refuses nothing: it stops at the first character that is no
// digit, so "12abc" gives 12.
uint32_t zemLeadingCount(const wxString& text)
{
    uint64_t value = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The count sticks at 4294967295 instead of wrapping. Clamping at each digit also keeps
        // the 64-bit product in range.
        value = std::min<uint64_t>(value * 10 + uint64_t(c.GetValue() - '0'), 0xFFFFFFFFull);
    }
    return uint32_t(value);
}

zemLogGeometry zemLogGeometryOf(zemFlowComputer* unit)
{
    zemLogGeometry g;
    // Without a unit the offline sizes apply too, so callers may pass null.
    if (!unit || unit->IsOffline())
    {
        g.memory = zemFlowComputer::OFFLINE_LOGGING_SIZE;
        g.block = zemFlowComputer::OFFLINE_LOGGING_BLOCK_SIZE;
    }
    else
    {
        g.memory = unit->GetLoggingSize();
        g.block = unit->GetLoggingBlockSize();
    }
    return g;
}

uint64_t zemLogColumnBytes(const std::vector<zemIdReference>& ids, zemFCIdManager* dictionary)
{
    if (!dictionary)
        return 0;
    uint64_t sum = 0;
    for (const zemIdReference& ref : ids)
    {
        zemIdType* id = ref.GetId(*dictionary);
        // An id that does not resolve adds no bytes, so a log's size can grow once the dictionary
        // knows the id.
        if (!zemIdType::IsEmptyId(id))
            sum += id->GetSize();
    }
    return sum;
}

uint64_t zemLogBytes(const zemLogDataInfo& log, zemFCIdManager* dictionary)
{
    return zemLogBytesNeeded(zemLogColumnBytes(log.ids, dictionary), log.numberOfRecords);
}

zemLogSizes zemMeasureLog(uint64_t bytes, const zemLogGeometry& geometry)
{
    zemLogSizes s;
    s.bytes = bytes;
    s.rounded = zemRoundUpToUnits(bytes, geometry.block);
    // The test uses the rounded size, since memory is given out in whole blocks: with blocks of
    // 512 bytes, a log of 1000 bytes counts as 1024 and no longer fits into 1000.
    s.exceeded = s.rounded > geometry.memory || s.rounded > 0xFFFFFFFFull;
    // The figures are unsigned, so the smaller is taken from the larger; the other way round would
    // wrap to a huge number.
    const uint64_t difference = s.rounded > geometry.memory ? s.rounded - geometry.memory : geometry.memory - s.rounded;
    s.sizeText = zemFormatByteSize(bytes);
    s.roundedText = zemFormatByteSize(s.rounded);
    s.totalText = zemFormatByteSize(geometry.memory);
    s.freeText = (s.exceeded ? wxString("-") : wxString()) + zemFormatByteSize(difference);
    return s;
}

// Turns the list's row-to-slot order into its inverse, slot to row. For the order {2, 0, 1} row 0
// shows slot 2, so position[2] = 0, and the result is {1, 2, 0}. Each slot should occur once in
// the order: one that no row shows keeps 0.
std::vector<int> zemLogPositions(const std::vector<int>& order)
{
    std::vector<int> position(order.size(), 0);
    for (size_t row = 0; row < order.size(); ++row)
        if (order[row] >= 0 && size_t(order[row]) < position.size())
            position[size_t(order[row])] = int(row);
    return position;
}

// With a maximum of 100 blocks and 97 slots, one of them empty in both images, this gives 100 - 1
// - 97 = 2 to grow by plus 1 to reuse, so 3.
int zemFreeBlockCount(const zemSetupData& setup)
{
    // AddBlock reuses a slot that neither image holds, then grows the list
    // up to one short of the maximum.
    int free = std::max(0, setup.GetMaxBlocks() - 1 - setup.GetSlotCount());
    for (int i = 0; i < setup.GetSlotCount(); ++i)
        if (!setup.GetBlock(i) && !setup.GetReferenceBlock(i))
            ++free;
    return free;
}

zemLogDataInfo* zemLogSlots::Get(int slot) const
{
    return slot >= 0 && slot < SLOT_COUNT ? m_logs[size_t(slot)].get() : nullptr;
}

void zemLogSlots::Set(int slot, std::unique_ptr<zemLogDataInfo> log)
{
    if (slot >= 0 && slot < SLOT_COUNT)
    {
        // Clearing the mark tells Store that this log is not the one loaded here, even when the
        // slot still has a block, so references to the old log are not carried over to it.
        m_logs[size_t(slot)] = std::move(log);
        m_loaded[size_t(slot)] = false;
    }
}

int zemLogSlots::CountLogs() const
{
    return int(std::count_if(m_logs.begin(), m_logs.end(), [](const auto& log) { return bool(log); }));
}

void zemLogSlots::Load(zemSetupData& setup)
{
    for (auto& log : m_logs)
        log.reset();
    // Slots for which no block is found stay empty, which is why all of them were cleared first.
    // The copy takes only the zemLogDataInfo part of a block, and the slot owns it.
    const std::array<zemLogBlock*, SLOT_COUNT> shown = ShownBlocks(setup);
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        if (shown[size_t(n)])
            m_logs[size_t(n)].reset(new zemLogDataInfo(*shown[size_t(n)]));
        m_loaded[size_t(n)] = shown[size_t(n)] != nullptr;
    }
}

std::array<zemLogBlock*, zemLogSlots::SLOT_COUNT> zemLogSlots::ShownBlocks(zemSetupData& setup)
{
    // Of two blocks with one number the later is shown; one numbered 60 or
    // more has no slot. Blocks are found anew each time: a setup read again
    // (after an upload) holds new block objects.
    std::array<zemLogBlock*, SLOT_COUNT> shown{};
    for (zemSetupBlock* block : setup.FindBlocks({TAG_LOGS}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            if (log->reference < SLOT_COUNT)
                shown[log->reference] = log;
    return shown;
}

int zemLogSlots::CountNewLogs(zemSetupData& setup) const
{
    const std::array<zemLogBlock*, SLOT_COUNT> shown = ShownBlocks(setup);
    int count = 0;
    // Only a slot without a block counts. A log set in place of a loaded one is written into the
    // block already there and needs no room.
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (m_logs[size_t(n)] && !shown[size_t(n)])
            ++count;
    return count;
}

bool zemLogSlots::Store(zemSetupData& setup, const std::vector<int>& order)
{
    // The block pointers are gathered once, before any number changes; looked up again midway,
    // they could be matched to the wrong slots.
    std::array<zemLogBlock*, SLOT_COUNT> target = ShownBlocks(setup);
    const std::vector<int> position = zemLogPositions(order);
    // A slot beyond the end of the order keeps its own number.
    auto newNumber = [&](int n) { return size_t(n) < position.size() ? position[size_t(n)] : n; };
    // What other blocks hold of the logs: a log row its number, a sheet its
    // ids' places in the first log of its name.
    std::vector<zemListChange> changes(1);
    std::vector<int> numbers(SLOT_COUNT);
    std::vector<bool> named(SLOT_COUNT);
    // Settled before the loop below, which renames, adds and deletes blocks and so could change
    // which log is the first of its name.
    for (int n = 0; n < SLOT_COUNT; ++n)
        named[size_t(n)] =
            target[size_t(n)] && zemFindLogNamed(&setup, target[size_t(n)]->setupName) == target[size_t(n)];
    std::vector<std::unique_ptr<zemLogDataInfo>> unstored;
    bool all = true;
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        zemLogBlock*& block = target[size_t(n)];
        const zemLogDataInfo* log = m_logs[size_t(n)].get();
        // A log that went takes its rows' numbers with it; a new one, in a
        // free slot or in place of one deleted, is not what the rows named.
        const bool same = block && log && m_loaded[size_t(n)];
        // Maps each old number to its new one, with -1 for a log that is gone or replaced. A slot
        // empty on both sides still gets its new place, so a row naming a free log follows the
        // reordering as well.
        numbers[size_t(n)] = same || (!block && !log) ? newNumber(n) : -1;
        if (!log)
        {
            if (block)
            {
                // The block is taken out of the setup before it is deleted, and the target is
                // cleared so that the numbering loop further down skips it.
                setup.RemoveBlock(block);
                delete block;
                block = nullptr;
            }
            continue;
        }
        if (!block)
        {
            zemSetupBlock* created = setup.CreateBlock(TAG_LOGS);
            block = dynamic_cast<zemLogBlock*>(created);
            // Either step can fail: the block may be missing or of another type, or the setup may
            // refuse it. The created block still belongs to this function then and is deleted
            // here.
            if (!block || !setup.AddBlock(created))
            {
                delete created;
                block = nullptr;
                all = false;
                // The log is moved aside because the Load at the end empties every slot. It is
                // given its new number now, so that it can be put back where its row expects it.
                unstored.push_back(std::move(m_logs[size_t(n)]));
                unstored.back()->reference = uint16_t(newNumber(n));
                continue;
            }
        }
        else if (same && named[size_t(n)])
        {
            // The move is worked out while the block still holds its old name and ids; the
            // assignment below overwrites both, after which there would be nothing left to
            // compare.
            zemListChange ids;
            ids.list = zemListChange::List::LogIds;
            ids.name = block->setupName;
            ids.move = zemListMove::ByValue(block->ids, log->ids);
            ids.ids = log->ids;
            changes.push_back(std::move(ids));
        }
        // This copies the log's old number as well, so the new numbers can be set only afterwards.
        static_cast<zemLogDataInfo&>(*block) = *log;
    }
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (target[size_t(n)])
            target[size_t(n)]->reference = uint16_t(newNumber(n));
    // The first entry was reserved for the log numbers; the entries behind it carry the id moves
    // of single logs.
    changes[0].move = zemListMove::FromTargets(numbers, SLOT_COUNT);
    zemFollowListChanges(setup, changes);
    // The slots follow the new numbers, so that a later store finds each log's block.
    Load(setup);
    // A log the setup could not take stays the page's, at its new number.
    for (auto& kept : unstored)
        if (kept->reference < SLOT_COUNT && !m_logs[kept->reference])
            m_logs[kept->reference] = std::move(kept);
    return all;
}

uint64_t zemLogSlots::CycleBytes(zemFCIdManager* dictionary, int except) const
{
    uint64_t total = 0;
    // Sums exact bytes, not whole blocks, because the limit concerns the unit's RAM and not its
    // log memory.
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (n != except && m_logs[size_t(n)] && m_logs[size_t(n)]->intervalType == zemINTERVAL_EVERY_CYCLE)
            total += zemLogBytes(*m_logs[size_t(n)], dictionary);
    return total;
}
