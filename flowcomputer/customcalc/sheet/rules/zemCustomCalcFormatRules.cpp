/*
 * Condenses the formats of selected cells into one choice and writes such a choice back. Load and
 * Apply both walk the blocks after Clip has ordered and limited them, and both read an empty
 * position as the default cell. Where cells disagree, Load leaves a marker or a cleared set flag,
 * and FormatCell skips that property, so mixed formats survive a round trip. Apply runs FormatCell
 * on a copy and writes only real differences, gathered in one undo entry. ApplyPreset touches
 * nothing but the choice's edges.
 */
#include "customcalc/sheet/rules/zemCustomCalcFormatRules.h"

#include <algorithm>
#include <cstring>

#include "customcalc/zemCustomCalcSheet.h"

namespace
{
using C = zemCustomCalcFormatChoice;

// One flags byte holds four separate fields: horizontal alignment in bits 0-1, vertical in bits
// 2-3, bold in bit 6 and italic in bit 7. Each write must mask out its own field and keep the
// rest.
constexpr uint8_t kBold = 0x40;
constexpr uint8_t kItalic = 0x80;
constexpr uint8_t kHorizontalMask = 0x03;
constexpr uint8_t kVerticalMask = 0x0C;
// Bit 1: some cell has it; bit 2: some cell lacks it.
struct TriSummary
{
    int seen = 0;
    void Add(bool has) { seen |= has ? 1 : 2; }
    // 3 means both kinds of cell were met. 0, when no cell was added, counts as unchecked.
    int State() const { return seen == 3 ? C::UNDETERMINED : seen == 1 ? C::CHECKED : C::UNCHECKED; }
};

// Which of the four values of two bits the positions hold, one bit each.
int SeenBit(uint8_t bits)
{
    return 1 << (bits & 0x03);
}

// The one value seen, or MIXED.
int FromSeen(int seen, int shift)
{
    // Only a single set bit matches. With shift 2, seen 8 gives value 3 and returns 0x0C, while
    // seen 10 (values 1 and 3) matches nothing and is mixed, as is 0.
    for (int value = 0; value < 4; ++value)
        if (seen == 1 << value)
            return value << shift;
    return C::MIXED;
}

bool SameColour(const uint8_t a[3], const uint8_t b[3])
{
    return std::memcmp(a, b, 3) == 0;
}

void SetBit(uint8_t& flags, uint8_t bit, bool on)
{
    flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit);
}

// A three-state box on a cell: checked sets when `here` holds and clears
// elsewhere; unchecked clears; undetermined leaves.
void SetEdge(uint8_t& edges, uint8_t bit, int state, bool here)
{
    if (state == C::CHECKED)
        SetBit(edges, bit, here);
    else if (state == C::UNCHECKED)
        SetBit(edges, bit, false);
}
} // namespace

// The values stand in the header; before C++17 these definitions are also needed as soon as an
// array is indexed at run time.
constexpr uint8_t zemCustomCalcFormatRules::EDGE_BITS[];
constexpr uint8_t zemCustomCalcFormatChoice::HORIZONTAL_CODES[];
constexpr uint8_t zemCustomCalcFormatChoice::VERTICAL_CODES[];

bool zemCustomCalcFormatRules::Clip(const zemCustomCalcRange& in, zemCustomCalcRange& out)
{
    // One negative corner rejects the whole block, whereas corners in reverse order are merely
    // swapped.
    if (in.firstRow < 0 || in.firstColumn < 0 || in.lastRow < 0 || in.lastColumn < 0)
        return false;
    out.firstRow = std::min(in.firstRow, in.lastRow);
    out.lastRow = std::min<int32_t>(std::max(in.firstRow, in.lastRow), zemCustomCalcSheet::ROWS - 1);
    out.firstColumn = std::min(in.firstColumn, in.lastColumn);
    out.lastColumn = std::min<int32_t>(std::max(in.firstColumn, in.lastColumn), zemCustomCalcSheet::COLUMNS - 1);
    // Only the last row and column are limited to the sheet, so a block lying wholly beyond it
    // ends up with last below first and is rejected here. The output has been overwritten by then
    // and must not be used.
    return out.firstRow <= out.lastRow && out.firstColumn <= out.lastColumn;
}

zemCustomCalcFormatChoice zemCustomCalcFormatRules::Load(const zemCustomCalcSheet& sheet,
                                                         const std::vector<zemCustomCalcRange>& blocks)
{
    C choice;
    TriSummary bold, italic, edges[C::EDGE_COUNT];
    int horizontalSeen = 0, verticalSeen = 0;
    bool first = true, widthMixed = false;
    const zemCustomCalcCell* reference = nullptr;
    zemCustomCalcCell referenceCopy;
    for (const zemCustomCalcRange& raw : blocks)
    {
        zemCustomCalcRange block;
        if (!Clip(raw, block))
            continue;
        for (int row = block.firstRow; row <= block.lastRow; ++row)
            for (int column = block.firstColumn; column <= block.lastColumn; ++column)
            {
                const zemCustomCalcCell* found = sheet.GetCell(row, column);
                const zemCustomCalcCell& cell = found ? *found : zemCustomCalcSheet::DefaultCell();
                bold.Add((cell.formatFlags & kBold) != 0);
                italic.Add((cell.formatFlags & kItalic) != 0);
                // Edges are judged cell by cell, not by block outline: in an outlined block two
                // columns wide, the left column has the left edge and the right column lacks it,
                // so that box becomes undetermined.
                for (int e = 0; e < C::EDGE_COUNT; ++e)
                    edges[e].Add((cell.borderEdges & EDGE_BITS[e]) != 0);
                horizontalSeen |= SeenBit(cell.formatFlags & kHorizontalMask);
                verticalSeen |= SeenBit((cell.formatFlags & kVerticalMask) >> 2);
                if (first)
                {
                    // The first cell of all blocks together is the yardstick. Comparing each later
                    // cell with it is enough, since cells that all equal the first also equal each
                    // other.
                    referenceCopy = cell;
                    reference = &referenceCopy;
                    first = false;
                    continue;
                }
                if (!SameColour(cell.textColour, reference->textColour))
                    choice.setTextColour = false;
                if (!SameColour(cell.cellColour, reference->cellColour))
                    choice.setCellColour = false;
                if (!SameColour(cell.borderColour, reference->borderColour))
                    choice.setBorderColour = false;
                if (cell.borderWidth != reference->borderWidth)
                    widthMixed = true;
            }
    }
    if (!reference)
        return choice;
    // These colours are the first cell's even when others differ; the cleared set flag then keeps
    // FormatCell from spreading them.
    std::memcpy(choice.textColour, reference->textColour, 3);
    std::memcpy(choice.cellColour, reference->cellColour, 3);
    std::memcpy(choice.borderColour, reference->borderColour, 3);
    choice.bold = bold.State();
    choice.italic = italic.State();
    for (int e = 0; e < C::EDGE_COUNT; ++e)
        choice.edges[e] = edges[e].State();
    choice.horizontal = FromSeen(horizontalSeen, 0);
    choice.vertical = FromSeen(verticalSeen, 2);
    choice.width = widthMixed ? int(C::MIXED) : int(reference->borderWidth);
    return choice;
}

void zemCustomCalcFormatRules::ApplyPreset(Preset preset, zemCustomCalcFormatChoice& choice)
{
    bool outline = false, vertical = false, horizontal = false;
    switch (preset)
    {
    case PRESET_ALL:
        outline = vertical = horizontal = true;
        break;
    case PRESET_OUTLINE:
        outline = true;
        break;
    case PRESET_OUTLINE_HORIZONTAL:
        outline = horizontal = true;
        break;
    case PRESET_OUTLINE_VERTICAL:
        outline = vertical = true;
        break;
    case PRESET_HORIZONTAL:
        horizontal = true;
        break;
    case PRESET_VERTICAL:
        vertical = true;
        break;
    // PRESET_NONE lands here with all three groups off, which unchecks the six edges instead of
    // leaving them as they are.
    default:
        break;
    }
    const int o = outline ? C::CHECKED : C::UNCHECKED;
    choice.edges[C::EDGE_LEFT] = choice.edges[C::EDGE_RIGHT] = choice.edges[C::EDGE_TOP] =
        choice.edges[C::EDGE_BOTTOM] = o;
    choice.edges[C::EDGE_VERTICAL] = vertical ? C::CHECKED : C::UNCHECKED;
    choice.edges[C::EDGE_HORIZONTAL] = horizontal ? C::CHECKED : C::UNCHECKED;
}

void zemCustomCalcFormatRules::FormatCell(zemCustomCalcCell& cell, const zemCustomCalcFormatChoice& choice,
                                          const zemCustomCalcRange& block)
{
    if (choice.bold != C::UNDETERMINED)
        SetBit(cell.formatFlags, kBold, choice.bold == C::CHECKED);
    if (choice.italic != C::UNDETERMINED)
        SetBit(cell.formatFlags, kItalic, choice.italic == C::CHECKED);
    // Flags 0x45 with horizontal 0x03 become 0x44 after masking and then 0x47: bold and the
    // vertical bits stay.
    if (choice.horizontal != C::MIXED)
        cell.formatFlags = uint8_t((cell.formatFlags & ~kHorizontalMask) | (choice.horizontal & kHorizontalMask));
    // The vertical codes already sit in bits 2-3, so no shift is needed.
    if (choice.vertical != C::MIXED)
        cell.formatFlags = uint8_t((cell.formatFlags & ~kVerticalMask) | (choice.vertical & kVerticalMask));
    if (choice.setTextColour)
        std::memcpy(cell.textColour, choice.textColour, 3);
    if (choice.setCellColour)
        std::memcpy(cell.cellColour, choice.cellColour, 3);
    if (choice.setBorderColour)
        std::memcpy(cell.borderColour, choice.borderColour, 3);
    if (choice.width != C::MIXED)
        cell.borderWidth = uint8_t(choice.width);

    // Relies on the cell carrying its own row and column and on the block being clipped; with
    // reversed or oversized corners the last row or column would match no cell.
    const bool firstRow = cell.row == block.firstRow, lastRow = cell.row == block.lastRow;
    const bool firstColumn = cell.column == block.firstColumn, lastColumn = cell.column == block.lastColumn;
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_TOP], choice.edges[C::EDGE_TOP], firstRow);
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_BOTTOM], choice.edges[C::EDGE_BOTTOM], lastRow);
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_LEFT], choice.edges[C::EDGE_LEFT], firstColumn);
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_RIGHT], choice.edges[C::EDGE_RIGHT], lastColumn);
    // Inner lines belong to the cell before them. In a block of columns 2 to 4, checked vertical
    // lines are set on columns 2 and 3 and cleared on 4, so a block one column wide gets none.
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_VERTICAL], choice.edges[C::EDGE_VERTICAL], !lastColumn);
    SetEdge(cell.borderEdges, EDGE_BITS[C::EDGE_HORIZONTAL], choice.edges[C::EDGE_HORIZONTAL], !lastRow);
}

bool zemCustomCalcFormatRules::Apply(zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcRange>& blocks,
                                     const zemCustomCalcFormatChoice& choice, std::vector<zemCustomCalcRange>* changed)
{
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_FORMAT;
    for (const zemCustomCalcRange& raw : blocks)
    {
        zemCustomCalcRange block;
        if (!Clip(raw, block))
            continue;
        for (int row = block.firstRow; row <= block.lastRow; ++row)
            for (int column = block.firstColumn; column <= block.lastColumn; ++column)
            {
                zemCustomCalcCell* record = sheet.GetCell(row, column);
                zemCustomCalcCell before = record ? *record : zemCustomCalcSheet::DefaultCell();
                // The position is set explicitly because the default cell stands for any place,
                // and FormatCell decides the edges by it.
                before.row = uint16_t(row);
                before.column = uint16_t(column);
                zemCustomCalcCell after = before;
                FormatCell(after, choice, block);
                // Comparing before creating keeps untouched empty positions without a record and
                // out of the undo entry.
                if (after.IsSameAs(before))
                    continue;
                if (!record)
                    record = sheet.CreateCell(row, column);
                // A position whose record cannot be created is passed over; the others are still
                // formatted.
                if (!record)
                    continue;
                record->Assign(after);
                // Before and after grow in step, one pair per change. Where blocks overlap, the
                // later block starts from what the earlier one wrote, so a position can appear
                // twice, in order.
                entry.before.push_back(before);
                entry.after.push_back(*record);
                if (changed)
                {
                    zemCustomCalcRange at;
                    at.firstRow = at.lastRow = row;
                    at.firstColumn = at.lastColumn = column;
                    changed->push_back(at);
                }
            }
    }
    if (entry.after.empty())
        return false;
    sheet.AddUndoEntry(entry);
    return true;
}
