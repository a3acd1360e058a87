#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The id grid's own row selection and the rules by which keys, clicks and
// the column dialog's move buttons change it. Window-free: the grid window
// hands over positions and modifier keys and applies what comes back.

// One bit per row and the row last chosen by key or click (-1 for none).
class zemGridSelection
{
public:
    // Every bit clear, no current row.
    void Reset(size_t rows);
    size_t GetRowCount() const { return m_bits.size(); }
    bool IsSelected(int row) const { return row >= 0 && size_t(row) < m_bits.size() && m_bits[size_t(row)]; }
    void Set(int row, bool on);
    void Flip(int row);
    void Clear();
    void SwapRows(int a, int b);
    // Rows from `from` to `to` in either direction.
    void SetRange(int from, int to);
    std::vector<int> GetSelectedRows() const;

    int current = -1;

private:
    std::vector<bool> m_bits;
};

struct zemGridCell
{
    int row = -1;
    int column = -1;
};

enum class zemGridKey
{
    Left,
    Right,
    Up,
    Down,
    Return,
    Other,
};

// Keys of the grid: moves the cell and changes the selection. Without
// Ctrl or Shift the selection becomes the new row alone; with either it is
// added to. False for a key the grid leaves to the control. A grid without
// rows or columns keeps everything as it is.
bool zemGridApplyKey(zemGridSelection& selection, int rows, int columns, zemGridCell& cell, zemGridKey key, bool ctrl,
                     bool shift);

// A left click on `row`; `anchor` is the grid's current row before it.
// Neither key: that row alone; Shift: the rows from the anchor to it (none
// without an anchor); Ctrl: its bit flips; both: the range is added.
void zemGridApplyClick(zemGridSelection& selection, int anchor, int row, bool ctrl, bool shift);

// Column kinds of a grid model.
enum : uint8_t
{
    zemGRID_TEXT_COLUMN = 0,
    zemGRID_TICK_COLUMN = 1,
};

// The left part of a tick column's cell that toggles the tick.
constexpr int zemGRID_TICK_WIDTH = 16;
inline bool zemGridClickTogglesTick(uint8_t kind, int xInCell)
{
    return kind == zemGRID_TICK_COLUMN && xInCell >= 0 && xInCell < zemGRID_TICK_WIDTH;
}

// Widths of columns fitted to a total width: the weights scaled to the
// larger of `width` and `fitWidth`; a column whose scaled width is below
// the minimum gets weight × minimum.
std::vector<int> zemGridFitWidths(const std::vector<float>& weights, int width, int fitWidth, int minimumWidth);

// The move buttons: every selected row whose neighbour in that direction
// is not selected swaps with it (selection bits too), visited from the end
// it moves to, so blocks of selected rows move as a whole. `swap` swaps the
// entries of the list. The current row follows a moved row; it is also
// returned in `current` (-1 stays -1).
void zemGridMoveDown(zemGridSelection& selection, const std::function<void(int, int)>& swap, int& current);
void zemGridMoveUp(zemGridSelection& selection, const std::function<void(int, int)>& swap, int& current);
