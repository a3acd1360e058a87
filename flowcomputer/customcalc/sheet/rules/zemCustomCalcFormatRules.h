#pragma once

#include <cstdint>
#include <vector>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;

// What "Format Cells" shows and applies for the selected blocks of a sheet.
// Three-state values use the numbers of wxCheckBoxState: 0 unchecked,
// 1 checked, 2 undetermined (left as each cell has it).
struct zemCustomCalcFormatChoice
{
    enum : int
    {
        UNCHECKED = 0,
        CHECKED = 1,
        UNDETERMINED = 2,
    };
    enum : int
    {
        MIXED = -1, // an alignment or width left as each cell has it
    };
    // The alignments' bits of the entries in list order: "Left", "Center",
    // "Right" and "Top", "Middle", "Bottom".
    static constexpr uint8_t HORIZONTAL_CODES[3] = {0x01, 0x03, 0x02};
    static constexpr uint8_t VERTICAL_CODES[3] = {0x04, 0x0C, 0x08};
    enum Edge : int
    {
        EDGE_LEFT,
        EDGE_RIGHT,
        EDGE_TOP,
        EDGE_BOTTOM,
        EDGE_VERTICAL,
        EDGE_HORIZONTAL,
        EDGE_COUNT
    };

    int bold = UNCHECKED;
    int italic = UNCHECKED;
    // The cells' own alignment bits (bits no entry names too), or MIXED.
    int horizontal = HORIZONTAL_CODES[0];
    int vertical = VERTICAL_CODES[0];
    uint8_t textColour[3] = {0, 0, 0};
    uint8_t cellColour[3] = {255, 255, 255};
    uint8_t borderColour[3] = {0, 0, 0};
    bool setTextColour = true;
    bool setCellColour = true;
    bool setBorderColour = true;
    int width = 1; // the cells' width (one past the list's 1 .. 5 too), or MIXED
    int edges[EDGE_COUNT] = {UNCHECKED, UNCHECKED, UNCHECKED, UNCHECKED, UNCHECKED, UNCHECKED};
};

class zemCustomCalcFormatRules
{
public:
    enum Preset : int
    {
        PRESET_NONE,
        PRESET_ALL,
        PRESET_OUTLINE,
        PRESET_OUTLINE_HORIZONTAL,
        PRESET_OUTLINE_VERTICAL,
        PRESET_HORIZONTAL,
        PRESET_VERTICAL,
        PRESET_COUNT
    };
    static constexpr int MAX_WIDTH = 5;

    // Border edge bits of a cell, in the order of the choice's edges.
    static constexpr uint8_t EDGE_BITS[zemCustomCalcFormatChoice::EDGE_COUNT] = {0x01, 0x02, 0x04, 0x08, 0x20, 0x10};

    // The common format of every position of the blocks (an empty position
    // reads as the default cell): alignment bits and a width no entry
    // offers are taken as they are, so that applying them changes nothing. Blocks are clipped to the sheet; one with
    // a negative corner is left out. No block gives the defaults.
    static zemCustomCalcFormatChoice Load(const zemCustomCalcSheet& sheet,
                                          const std::vector<zemCustomCalcRange>& blocks);
    // Sets the six edges (checked or unchecked) as the preset names them.
    static void ApplyPreset(Preset preset, zemCustomCalcFormatChoice& choice);
    // The cell as the choice leaves it, at its place in a block.
    static void FormatCell(zemCustomCalcCell& cell, const zemCustomCalcFormatChoice& choice,
                           const zemCustomCalcRange& block);
    // Writes the choice into every position of the blocks, each block
    // outlined by itself. A position without a record gets one only when its
    // format changes. All changes form one undo entry; false when nothing
    // changed (no entry). `changed`, when given, receives the positions.
    static bool Apply(zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcRange>& blocks,
                      const zemCustomCalcFormatChoice& choice, std::vector<zemCustomCalcRange>* changed = nullptr);

private:
    static bool Clip(const zemCustomCalcRange& in, zemCustomCalcRange& out);
};
