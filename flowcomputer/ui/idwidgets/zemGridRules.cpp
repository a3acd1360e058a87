/*
 * Keeps one selected bit per grid row and works out how keys, clicks, column fitting and row moves
 * change the grid's state. Key and click handling end in the bit setters of the selection, which
 * ignore rows outside the grid. The move functions change the bits and the caller's list in step,
 * through a callback. Reset must size the bits first, since the row count is taken from them.
 */
#include "ui/idwidgets/zemGridRules.h"

#include <algorithm>

void zemGridSelection::Reset(size_t rows)
{
    m_bits.assign(rows, false);
    current = -1;
}

void zemGridSelection::Set(int row, bool on)
{
    if (row >= 0 && size_t(row) < m_bits.size())
        m_bits[size_t(row)] = on;
}

void zemGridSelection::Flip(int row)
{
    // Flip(-1) does nothing: IsSelected gives false and Set drops the row.
    Set(row, !IsSelected(row));
}

void zemGridSelection::Clear()
{
    std::fill(m_bits.begin(), m_bits.end(), false);
}

void zemGridSelection::SwapRows(int a, int b)
{
    // Read before the first Set, which overwrites row a.
    const bool first = IsSelected(a);
    Set(a, IsSelected(b));
    Set(b, first);
}

void zemGridSelection::SetRange(int from, int to)
{
    if (from > to)
        std::swap(from, to);
    for (int row = from; row <= to; ++row)
        Set(row, true);
}

std::vector<int> zemGridSelection::GetSelectedRows() const
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_bits.size(); ++i)
        if (m_bits[i])
            rows.push_back(int(i));
    return rows;
}

bool zemGridApplyKey(zemGridSelection& selection, int rows, int columns, zemGridCell& cell, zemGridKey key, bool ctrl,
                     bool shift)
{
    if (key == zemGridKey::Other)
        return false;
    // Without rows there is no current cell to move from.
    if (rows <= 0 || columns <= 0)
        return true;
    // A cell of row -1 counts as row 0, so Down from it lands on row 1; a row left beyond the end
    // starts at the last one.
    int r = std::min(std::max(cell.row, 0), rows - 1);
    int c = std::min(std::max(cell.column, 0), columns - 1);
    switch (key)
    {
    case zemGridKey::Left:
        // The comparison is 0 or 1, so the step becomes zero at the edge.
        c -= c > 0;
        break;
    case zemGridKey::Right:
        c += c < columns - 1;
        break;
    case zemGridKey::Up:
        r -= r > 0;
        break;
    case zemGridKey::Down:
        r += r < rows - 1;
        break;
    case zemGridKey::Return:
        if (!shift)
            r += r < rows - 1;
        else
        {
            // The clear after the switch is skipped while Shift is held, so Shift+Return does its
            // own.
            selection.Clear();
            r -= r > 0;
        }
        break;
    case zemGridKey::Other:
        break;
    }
    if (!shift && !ctrl)
        selection.Clear();
    selection.Set(r, true);
    selection.current = r;
    cell.row = r;
    cell.column = c;
    return true;
}

void zemGridApplyClick(zemGridSelection& selection, int anchor, int row, bool ctrl, bool shift)
{
    if (row < 0 || size_t(row) >= selection.GetRowCount())
        return;
    selection.current = row;
    if (ctrl && shift)
    {
        if (anchor >= 0)
            selection.SetRange(anchor, row);
    }
    else if (ctrl)
        selection.Flip(row);
    else if (shift)
    {
        selection.Clear();
        if (anchor >= 0)
            selection.SetRange(anchor, row);
    }
    else
    {
        selection.Clear();
        selection.Set(row, true);
    }
}

std::vector<int> zemGridFitWidths(const std::vector<float>& weights, int width, int fitWidth, int minimumWidth)
{
    std::vector<int> widths;
    if (weights.empty())
        return widths;
    double sum = 0;
    for (float w : weights)
        sum += w;
    const double target = std::max(width, fitWidth);
    // Weights 1 and 3 with a target of 200 give scale 50 and widths 50 and 150; with a minimum of
    // 60 the first becomes 1 × 60. Weights summing to 0 avoid the division.
    const double scale = sum > 0 ? target / sum : 0;
    for (float w : weights)
    {
        const double scaled = w * scale;
        widths.push_back(int(minimumWidth > scaled ? double(w) * minimumWidth : scaled));
    }
    return widths;
}

void zemGridMoveDown(zemGridSelection& selection, const std::function<void(int, int)>& swap, int& current)
{
    const int rows = int(selection.GetRowCount());
    if (rows < 2)
        return;
    // From the bottom up: with rows 0 and 1 of three selected, 1 swaps with 2 first, which frees
    // row 1 for row 0.
    for (int p = rows - 2; p >= 0; --p)
    {
        if (!selection.IsSelected(p) || selection.IsSelected(p + 1))
            continue;
        swap(p, p + 1);
        selection.SwapRows(p, p + 1);
        if (current == p)
            current = p + 1;
    }
}

void zemGridMoveUp(zemGridSelection& selection, const std::function<void(int, int)>& swap, int& current)
{
    const int rows = int(selection.GetRowCount());
    if (rows < 2)
        return;
    // Top down, so the upper row of a block makes room for the one below it.
    for (int p = 1; p < rows; ++p)
    {
        if (!selection.IsSelected(p) || selection.IsSelected(p - 1))
            continue;
        swap(p - 1, p);
        selection.SwapRows(p - 1, p);
        if (current == p)
            current = p - 1;
    }
}
