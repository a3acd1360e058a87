#include "customcalc/testmode/zemCustomCalcTestMode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "unit/zemFlowComputer.h"

namespace
{
int PositionKey(int row, int column)
{
    return row * zemCustomCalcCell::SHEET_COLUMNS + column;
}

// Where a cell lies in its RW-buffer block: the line (0 the anchor line with
// the buffer's name) and the position along it.
void RWBufferPlace(const zemCustomCalcCell& cell, const zemCustomCalcRWBufBlock& block, int& line, int& position)
{
    line = int(cell.row) - int(block.anchorRow);
    position = int(cell.column) - int(block.anchorColumn);
    if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
        std::swap(line, position);
}

bool IsRWBufferLabel(const zemCustomCalcCell& cell, const zemCustomCalcRWBufBlock& block)
{
    int line = 0, position = 0;
    RWBufferPlace(cell, block, line, position);
    return line == 0 || (block.rowIndexColumn && block.columnIndexRow && line == 1 && position == 0);
}

double Rounded(double value)
{
    const double whole = std::trunc(value);
    return value - whole >= 0.5 ? whole + 1 : whole;
}

// The integral of Rounded from 0 to x: Rounded is floor(t + 0.5) from 0 up
// and ceil(t) below 0, and the integral of floor(u) from 0 to y >= 0 is
// n (n - 1) / 2 + n (y - n) with n = floor(y).
double RoundedIntegral(double x)
{
    const double y = x >= 0 ? x + 0.5 : -x;
    const double n = std::floor(y);
    return n * (n - 1) / 2 + n * (y - n);
}

// The mean of the steps the settings make: the fixed step, or over the
// draws of low + u x (high - low), u uniform in [0, 1], each rounded first
// when the settings are whole numbers.
double MeanStep(const zemCustomCalcEmuValueSettings& s)
{
    if (s.stepHigh == s.stepLow)
        return s.integer ? Rounded(s.stepHigh) : s.stepHigh;
    const double plain = s.stepLow / 2 + s.stepHigh / 2;
    if (!s.integer)
        return plain;
    const double mean = (RoundedIntegral(s.stepHigh) - RoundedIntegral(s.stepLow)) / (s.stepHigh - s.stepLow);
    return std::isfinite(mean) ? mean : plain;
}

// `count` steps of value := limits(value + step), taken in runs of steps
// that meet the limits the same way, each run at once; a roll-over within
// the limits is one remainder.
void DriftValue(const zemCustomCalcEmuValueSettings& s, double& value, double step, uint64_t count)
{
    const double upper = s.upperLimit, lower = s.lowerLimit;
    const double span = std::fabs(upper - lower);
    const bool clamp = s.limitMode == zemCustomCalcEmuValueSettings::LIMIT_CLAMP;
    if (!clamp && s.limitMode != zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER)
    {
        value += double(count) * step;
        return;
    }
    // One step, as NextIdValue takes it.
    const auto limited = [&](double v) {
        if (v > upper)
            return clamp ? upper : v - span;
        if (v < lower)
            return clamp ? lower : v + span;
        return v;
    };
    const double endless = HUGE_VAL;
    for (int runs = 0; count > 0 && runs < 64; ++runs)
    {
        if (!clamp && lower < upper && step != 0 && std::fabs(step) <= span && value >= lower && value <= upper)
        {
            // Above the upper limit by a step goes back by the span: the
            // distance from the lower limit stays in (0, span] going up, in
            // [0, span) going down.
            const double total = value - lower + double(count) * step;
            double within = total;
            if (step > 0 && total > span)
                within = std::fmod(total, span) == 0 ? span : std::fmod(total, span);
            else if (step < 0 && total < 0)
                within = std::fmod(total, span) < 0 ? std::fmod(total, span) + span : 0;
            value = lower + within;
            return;
        }
        const double next = value + step;
        double increment = step, steps = endless;
        if (next > upper)
        {
            if (clamp)
            {
                if (value == upper)
                    return; // stays there
                value = upper;
                --count;
                continue;
            }
            increment = step - span;
            if (increment < 0)
                steps = std::ceil((next - upper) / -increment);
        }
        else if (next < lower)
        {
            if (clamp)
            {
                if (value == lower)
                    return;
                value = lower;
                --count;
                continue;
            }
            increment = step + span;
            if (increment > 0)
                steps =
                    lower <= upper ? std::ceil((lower - next) / increment) : std::floor((upper - next) / increment) + 1;
        }
        else if (step > 0)
            steps = std::floor((upper - next) / step) + 1;
        else if (step < 0)
            steps = std::floor((next - lower) / -step) + 1;
        // Also a guard against values that compare with nothing.
        const uint64_t run = !(steps >= 1) ? 1 : steps >= double(count) ? count : uint64_t(steps);
        value = run == 1 ? limited(next) : value + double(run) * increment;
        count -= run;
    }
    // Only a lower limit above the upper (or a value that compares with
    // nothing) gets here: the value swings from one side to the other, and
    // the parity of the steps left picks the side.
    if (count % 2)
        value = limited(value + step);
}

// Per record of the used-cell list: whether it lies on a circle of references.
std::vector<bool> CellsOnCircles(const zemCustomCalcSheet& sheet)
{
    const size_t n = sheet.GetUsedCount();
    std::vector<bool> onCircle(n, false);
    if (!n)
        return onCircle;
    // Edges, every position a cell's references cover that holds a cell,
    // in one array: cell i's from begin[i] to begin[i + 1].
    std::vector<uint32_t> edges, begin(n + 1, 0);
    edges.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        begin[i] = uint32_t(edges.size());
        // The cells a call reads beside the named ones (its label column,
        // the row below its range) order it as well; only the call's own
        // cell among them, a result placed under its table, makes no circle.
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        const size_t named = cell.NamedReferenceCount();
        for (size_t k = 0; k < cell.references.size(); ++k)
        {
            const zemCustomCalcRange& r = cell.references[k];
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
                for (int row = r.firstRow; row <= r.lastRow; ++row)
                    if (const zemCustomCalcCell* target = sheet.GetCell(row, column))
                    {
                        const size_t t = sheet.GetUsedIndex(target);
                        if (t >= n)
                            continue;
                        if (t == i && k < named)
                            onCircle[i] = true;
                        else if (t != i)
                            edges.push_back(uint32_t(t));
                    }
        }
    }
    begin[n] = uint32_t(edges.size());
    // Tarjan's components with an explicit stack.
    constexpr uint32_t UNSEEN = UINT32_MAX;
    std::vector<uint32_t> index(n, UNSEEN), low(n, 0);
    std::vector<uint8_t> onStack(n, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, size_t>> calls;
    uint32_t counter = 0;
    for (uint32_t root = 0; root < n; ++root)
    {
        if (index[root] != UNSEEN)
            continue;
        // A cell that reads no cell is a component of its own.
        if (begin[root] == begin[root + 1])
        {
            index[root] = low[root] = counter++;
            continue;
        }
        calls.emplace_back(root, 0);
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!calls.empty())
        {
            auto& [v, next] = calls.back();
            if (begin[v] + next < begin[v + 1])
            {
                const uint32_t w = edges[begin[v] + next++];
                if (index[w] == UNSEEN)
                {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = 1;
                    calls.emplace_back(w, 0);
                }
                else if (onStack[w])
                    low[v] = std::min(low[v], index[w]);
                continue;
            }
            if (low[v] == index[v])
            {
                // Pop the component; more than one cell means a circle.
                size_t first = stack.size();
                do
                    --first;
                while (stack[first] != v);
                const bool circle = stack.size() - first > 1;
                for (size_t k = first; k < stack.size(); ++k)
                {
                    onStack[stack[k]] = 0;
                    if (circle)
                        onCircle[stack[k]] = true;
                }
                stack.resize(first);
            }
            const uint32_t finished = v;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[finished]);
        }
    }
    return onCircle;
}
} // namespace

zemCustomCalcTestMode::zemCustomCalcTestMode(zemCustomCalcSheet* sheet) : m_sheet(sheet)
{
    m_generator.Seed(SHEET_SEED);
}

zemCustomCalcTestMode::zemCustomCalcTestMode() = default;

zemCustomCalcTestMode::~zemCustomCalcTestMode() = default;

void zemCustomCalcTestMode::SwapCompileState(zemCustomCalcTestMode& other)
{
    m_compiled.swap(other.m_compiled);
    m_statements.swap(other.m_statements);
    std::swap(m_statementsDue, other.m_statementsDue);
    m_dependencies.swap(other.m_dependencies);
    m_errors.swap(other.m_errors);
    m_emuIds.swap(other.m_emuIds);
    m_emuAlarms.swap(other.m_emuAlarms);
    m_emuLogs.swap(other.m_emuLogs);
    m_emuRWBuffers.swap(other.m_emuRWBuffers);
    std::swap(m_generator, other.m_generator);
    std::swap(m_codeStale, other.m_codeStale);
}

void zemCustomCalcTestMode::CopyCompileStateFrom(const zemCustomCalcTestMode& other)
{
    m_compiled = other.m_compiled;
    m_statements = other.m_statements;
    m_statementsDue = other.m_statementsDue;
    m_dependencies = other.m_dependencies;
    m_errors = other.m_errors;
    m_emuIds = other.m_emuIds;
    m_emuAlarms = other.m_emuAlarms;
    m_emuLogs = other.m_emuLogs;
    m_emuRWBuffers = other.m_emuRWBuffers;
    m_generator = other.m_generator;
    m_codeStale = other.m_codeStale;
}

void zemCustomCalcTestMode::Step(int count)
{
    if (m_view && count > 0)
        m_view->StepProgress(count);
    // Asked once some hundred cells' steps came, not at each.
    if (m_stop && count > 0 && (m_stepsSinceAsked += unsigned(count)) >= 256)
    {
        m_stepsSinceAsked = 0;
        if (m_stop())
            throw Stopped();
    }
}

void zemCustomCalcTestMode::RefreshErrors()
{
    if (m_view)
        m_view->RefreshErrorList();
}

wxString zemCustomCalcTestMode::ColumnLabel(int column)
{
    wxString label;
    if (column < 0)
        return label;
    // Bijective base 26: A .. Z, AA .. ZZ, AAA ...
    int n = column + 1;
    while (n > 0)
    {
        const int letter = (n - 1) % 26;
        label.Prepend(wxUniChar('A' + letter));
        n = (n - 1) / 26;
    }
    return label;
}

wxString zemCustomCalcTestMode::CellName(int row, int column)
{
    // Named for every entry of a check that fails across a whole sheet: no
    // format string is read.
    wxString name = ColumnLabel(column);
    name += std::to_wstring(row + 1);
    return name;
}

bool zemCustomCalcTestMode::IsCompilable(const zemCustomCalcCell& cell,
                                         const std::vector<zemCustomCalcLogBlock>& logBlocks,
                                         const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) const
{
    if (cell.status & (zemCustomCalcCell::STATUS_VALIDATION_ERROR | zemCustomCalcCell::STATUS_REFERENCE_ERROR |
                       zemCustomCalcCell::STATUS_CIRCULAR_ERROR))
        return false;
    switch (cell.kind)
    {
    case zemCustomCalcCell::KIND_NUMBER:
    case zemCustomCalcCell::KIND_INPUT_FORMULA:
    case zemCustomCalcCell::KIND_OUTPUT_FORMULA:
    case zemCustomCalcCell::KIND_FORMULA:
        return true;
    case zemCustomCalcCell::KIND_LOG_DATA: {
        // A cell naming a block that is not there takes no part.
        if (cell.blockIndex >= logBlocks.size())
            return false;
        const zemCustomCalcLogBlock& block = logBlocks[cell.blockIndex];
        return cell.row > block.anchorRow && cell.column > block.anchorColumn;
    }
    case zemCustomCalcCell::KIND_RW_BUFFER:
        return cell.blockIndex < rwBufBlocks.size() && !IsRWBufferLabel(cell, rwBufBlocks[cell.blockIndex]);
    default:
        return false;
    }
}

void zemCustomCalcTestMode::MarkEntered(zemCustomCalcCell& cell, size_t index)
{
    cell.status = 0xF0;
    cell.inCompiledList = true;
    cell.compiledIndex = uint32_t(index);
}

void zemCustomCalcTestMode::Enter(zemCustomCalcCell& cell)
{
    MarkEntered(cell, m_compiled.size());
    m_compiled.push_back(cell);
    m_statements.emplace_back();
}

void zemCustomCalcTestMode::CompileAllCells()
{
    if (!m_sheet)
    {
        m_compiled.clear();
        m_statements.clear();
        m_dependencies.clear();
        return;
    }
    const size_t used = m_sheet->GetUsedCount();
    // The entries are found first: a growing list copies every entry's text
    // again, and room for every cell would be wasted on text cells.
    std::vector<zemCustomCalcCell*> entering;
    entering.reserve(used);
    for (size_t i = 0; i < used; ++i)
    {
        zemCustomCalcCell& cell = m_sheet->GetUsedCell(i);
        if (IsCompilable(cell, m_sheet->LogBlocks(), m_sheet->RWBufBlocks()))
            entering.push_back(&cell);
        Step(1);
    }
    // Entries and lists are written over in place: a sheet compiled again
    // (every check of a reshaped sheet) keeps their storage.
    const size_t count = entering.size();
    m_compiled.resize(count);
    // The statements are made afresh after this; an entry's old one is left
    // as it is until then (emptying them all costs a write to each).
    m_statements.resize(count);
    m_statementsDue = true;
    for (size_t k = 0; k < count; ++k)
    {
        MarkEntered(*entering[k], k);
        m_compiled[k] = *entering[k];
    }
    const int perCell = count ? int(used / count) : 0;
    m_dependencies.resize(count);
    for (size_t k = 0; k < count; ++k)
    {
        BuildDependencyList(m_compiled[k], m_dependencies[k]);
        Step(perCell);
    }
}

void zemCustomCalcTestMode::CompileBlockCells(std::vector<zemCustomCalcCell>& cells,
                                              const std::vector<zemCustomCalcLogBlock>& logBlocks,
                                              const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks)
{
    m_compiled.clear();
    m_statements.clear();
    m_statementsDue = true;
    m_dependencies.clear();
    m_compiled.reserve(size_t(std::count_if(cells.begin(), cells.end(), [&](const zemCustomCalcCell& cell) {
        return IsCompilable(cell, logBlocks, rwBufBlocks);
    })));
    for (zemCustomCalcCell& cell : cells)
        if (IsCompilable(cell, logBlocks, rwBufBlocks))
        {
            Enter(cell);
            // References are looked up on the sheet: its record at the same
            // place must know it was entered, or readers of it get no value.
            zemCustomCalcCell* own = m_sheet ? m_sheet->GetCell(cell.row, cell.column) : nullptr;
            if (own && own != &cell)
            {
                own->status = cell.status;
                own->inCompiledList = true;
                own->compiledIndex = cell.compiledIndex;
            }
        }
    m_dependencies.reserve(m_compiled.size());
    for (const zemCustomCalcCell& compiled : m_compiled)
    {
        m_dependencies.emplace_back();
        BuildDependencyList(compiled, m_dependencies.back());
    }
}

bool zemCustomCalcTestMode::BuildDependencyList(const zemCustomCalcCell& compiled, std::vector<uint32_t>& list) const
{
    list.clear();
    bool result = true;
    if (!m_sheet)
        return false;
    // Room for every position of small references at once; a list that
    // grows one entry at a time is made over and over.
    uint64_t positions = 0;
    for (const zemCustomCalcRange& range : compiled.references)
        positions += uint64_t(std::max(0, range.lastRow - range.firstRow + 1)) *
                     uint64_t(std::max(0, range.lastColumn - range.firstColumn + 1));
    list.reserve(size_t(std::min<uint64_t>(positions, 64)));
    // The cells a call reads beside the named ones need not be there, and
    // the call may read itself.
    const size_t named = compiled.NamedReferenceCount();
    for (size_t k = 0; k < compiled.references.size(); ++k)
    {
        const zemCustomCalcRange& range = compiled.references[k];
        const bool implied = k >= named;
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            for (int row = range.firstRow; row <= range.lastRow; ++row)
            {
                const zemCustomCalcCell* cell = m_sheet->GetCell(row, column);
                if (!cell)
                    result = result && implied;
                else if (cell->kind == zemCustomCalcCell::KIND_LOG_DATA ||
                         cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
                    continue; // given to the program at the start of each run
                else if (implied && row == compiled.row && column == compiled.column)
                    continue;
                else if (cell->inCompiledList && cell->compiledIndex < m_compiled.size())
                    list.push_back(cell->compiledIndex);
                else
                    result = result && implied;
            }
    }
    return result;
}

bool zemCustomCalcTestMode::ValidateCells(const std::vector<zemCustomCalcCell*>& cells)
{
    const bool showProgress = m_view && !m_view->IsProgressShown();
    if (showProgress)
    {
        m_view->BeginProgress(int(cells.size()));
        m_view->SetProgressText(zemTranslate("Validating Cells..."));
    }
    // A cell checked again keeps one entry: its old one goes first.
    std::vector<std::pair<int, int>> positions;
    positions.reserve(cells.size());
    for (const zemCustomCalcCell* cell : cells)
        positions.emplace_back(cell->row, cell->column);
    zemCustomCalcSortPositions(positions);
    const size_t entries = m_errors.size();
    DropCellErrors(positions);
    const bool dropped = m_errors.size() != entries;
    bool failed = false;
    for (zemCustomCalcCell* cell : cells)
    {
        Step(1);
        // Only a cell that fails needs its message: the texts of the cells
        // that pass are never made.
        wxString message;
        if (m_validation && !m_validation->ValidateCell(cell, message, false))
        {
            AddCellError(cell->column, cell->row, message);
            failed = true;
        }
    }
    if (showProgress)
        m_view->EndProgress();
    if (failed || dropped)
        RefreshErrors();
    return !failed;
}

bool zemCustomCalcTestMode::CheckReferences(zemCustomCalcCell* cell, wxString& message)
{
    cell->status &=
        uint8_t(~(zemCustomCalcCell::STATUS_REFERENCES_VERIFIED | zemCustomCalcCell::STATUS_REFERENCE_ERROR));
    auto fail = [&](const char* text, int row, int column) {
        message = zemTranslate(text);
        message += L" (";
        message += CellName(row, column);
        message += L')';
        cell->status |= zemCustomCalcCell::STATUS_REFERENCE_ERROR;
        return false;
    };
    // The cells a call reads beside the named ones are read as they are:
    // a blank or text cell there gives the call the invalid value.
    const size_t named = cell->NamedReferenceCount();
    for (size_t k = 0; k < named; ++k)
    {
        const zemCustomCalcRange& range = cell->references[k];
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            for (int row = range.firstRow; row <= range.lastRow; ++row)
            {
                if (row == cell->row && column == cell->column)
                {
                    message = zemTranslate("Error: Cell contains self reference.");
                    cell->status |= zemCustomCalcCell::STATUS_REFERENCE_ERROR;
                    return false;
                }
                const zemCustomCalcCell* target = m_sheet ? m_sheet->GetCell(row, column) : nullptr;
                if (!target)
                    return fail("Error: Referencing Blank Cell", row, column);
                if (target->status &
                    (zemCustomCalcCell::STATUS_VALIDATION_ERROR | zemCustomCalcCell::STATUS_REFERENCE_ERROR |
                     zemCustomCalcCell::STATUS_CIRCULAR_ERROR))
                    return fail("Error: Referencing Bad Cell", row, column);
                switch (target->kind)
                {
                case zemCustomCalcCell::KIND_TEXT:
                    return fail(target->text.empty() ? "Error: Referencing Blank Cell" : "Error: Referencing Text Cell",
                                row, column);
                case zemCustomCalcCell::KIND_LOG_DATA: {
                    const auto& blocks = m_sheet->LogBlocks();
                    if (target->blockIndex >= blocks.size())
                        return fail("Error: Referencing Bad Cell", row, column);
                    const zemCustomCalcLogBlock& block = blocks[target->blockIndex];
                    if (row == block.anchorRow)
                        return fail("Error: Referencing Log Data Header Cell", row, column);
                    if (column == block.anchorColumn)
                        return fail("Error: Referencing Log Data Time/Date Cell", row, column);
                    break;
                }
                case zemCustomCalcCell::KIND_RW_BUFFER: {
                    const auto& blocks = m_sheet->RWBufBlocks();
                    if (target->blockIndex >= blocks.size())
                        return fail("Error: Referencing Bad Cell", row, column);
                    if (IsRWBufferLabel(*target, blocks[target->blockIndex]))
                        return fail("Error: Referencing RW Buffer Header Cell", row, column);
                    break;
                }
                default:
                    break;
                }
            }
    }
    cell->status |= zemCustomCalcCell::STATUS_REFERENCES_VERIFIED;
    return true;
}

bool zemCustomCalcTestMode::CheckCircular(zemCustomCalcCell* origin)
{
    // A depth-first search over references with its own stack, so a chain
    // of a million cells cannot exhaust the thread's stack.
    struct Frame
    {
        const zemCustomCalcCell* cell;
        size_t range;
        int column;
        int row;
    };
    if (!origin || !m_sheet)
        return false;
    const int originKey = PositionKey(origin->row, origin->column);
    std::unordered_set<int> visited;
    std::vector<Frame> stack;
    // Over the named references and the cells a call reads beside them, as
    // CellsOnCircles: the call's own cell among the latter is no circle.
    auto push = [&stack](const zemCustomCalcCell* cell) {
        if (!cell->references.empty())
            stack.push_back({cell, 0, cell->references[0].firstColumn, cell->references[0].firstRow});
    };
    push(origin);
    bool found = false;
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.range >= frame.cell->references.size())
        {
            stack.pop_back();
            continue;
        }
        const zemCustomCalcRange& range = frame.cell->references[frame.range];
        if (frame.column > range.lastColumn)
        {
            if (++frame.range < frame.cell->references.size())
            {
                frame.column = frame.cell->references[frame.range].firstColumn;
                frame.row = frame.cell->references[frame.range].firstRow;
            }
            continue;
        }
        // Columns outer, rows inner.
        const int row = frame.row, column = frame.column;
        if (++frame.row > range.lastRow)
        {
            frame.row = range.firstRow;
            ++frame.column;
        }
        if (frame.range >= frame.cell->NamedReferenceCount() && row == frame.cell->row && column == frame.cell->column)
            continue;
        const zemCustomCalcCell* target = m_sheet->GetCell(row, column);
        const int key = PositionKey(row, column);
        if (!target || visited.count(key))
            continue;
        visited.insert(key);
        if (key == originKey)
        {
            if (!found)
            {
                AddCellError(origin->column, origin->row, zemTranslate("Error: Contains Circular Dependency"));
                origin->status &= uint8_t(~zemCustomCalcCell::STATUS_NOT_CIRCULAR);
                origin->status |= zemCustomCalcCell::STATUS_CIRCULAR_ERROR;
            }
            found = true;
            continue;
        }
        push(target);
    }
    return found;
}

bool zemCustomCalcTestMode::CheckCellReferences(const std::vector<zemCustomCalcCell*>& cells)
{
    bool failed = false;
    for (zemCustomCalcCell* cell : cells)
    {
        if (cell->kind >= zemCustomCalcCell::KIND_INPUT_FORMULA && cell->kind <= zemCustomCalcCell::KIND_FORMULA)
        {
            wxString message;
            if (!CheckReferences(cell, message))
            {
                AddCellError(cell->column, cell->row, message);
                failed = true;
            }
        }
        Step(1);
    }
    // The circle search runs whatever the reference check found: a circle
    // beside a bad reference is a fault of its own that the user must see.
    // A cell lies on a circle exactly when its strongly connected component
    // of the reference graph has more than one cell (a cell cannot name
    // itself after validation): one pass over the graph gives what a search
    // from every cell gives, without the quadratic cost on long chains.
    // Input formulas are searched too: two GETIDVAL cells reading each other
    // used to pass without a message.
    if (!m_sheet)
        return !failed;
    const std::vector<bool> onCircle = CellsOnCircles(*m_sheet);
    auto isOnCircle = [&](const zemCustomCalcCell* cell) {
        const size_t index = m_sheet->GetUsedIndex(cell);
        return index < onCircle.size() && onCircle[index];
    };
    bool circular = false;
    for (zemCustomCalcCell* cell : cells)
    {
        if ((cell->kind == zemCustomCalcCell::KIND_FORMULA || cell->kind == zemCustomCalcCell::KIND_INPUT_FORMULA) &&
            isOnCircle(cell))
        {
            AddCellError(cell->column, cell->row, zemTranslate("Error: Contains Circular Dependency"));
            cell->status &= uint8_t(~zemCustomCalcCell::STATUS_NOT_CIRCULAR);
            cell->status |= zemCustomCalcCell::STATUS_CIRCULAR_ERROR;
            circular = true;
        }
        Step(1);
    }
    return !failed && !circular;
}

void zemCustomCalcTestMode::AddCellError(int column, int row, const wxString& message)
{
    m_errors.push_back({row, column, CellName(row, column), message});
}

void zemCustomCalcTestMode::RemoveCellError(int column, int row)
{
    m_errors.erase(std::remove_if(m_errors.begin(), m_errors.end(),
                                  [&](const CellError& e) { return e.row == row && e.column == column; }),
                   m_errors.end());
    RefreshErrors();
}

void zemCustomCalcTestMode::DropCellErrors(const std::vector<std::pair<int, int>>& sortedPositions)
{
    if (m_errors.empty() || sortedPositions.empty())
        return;
    m_errors.erase(std::remove_if(m_errors.begin(), m_errors.end(),
                                  [&](const CellError& e) {
                                      return std::binary_search(sortedPositions.begin(), sortedPositions.end(),
                                                                std::make_pair(e.row, e.column));
                                  }),
                   m_errors.end());
}

void zemCustomCalcTestMode::RemoveCellErrors(const std::vector<std::pair<int, int>>& sortedPositions)
{
    const auto before = m_errors.size();
    DropCellErrors(sortedPositions);
    if (m_errors.size() != before)
        RefreshErrors();
}

void zemCustomCalcTestMode::ClearCellErrors()
{
    m_errors.clear();
}

wxString zemCustomCalcTestMode::GetCellInfo(const zemCustomCalcCell* cell) const
{
    if (!cell || cell->text.empty())
        return wxString();
    for (const CellError& e : m_errors)
        if (e.row == cell->row && e.column == cell->column)
            return e.message;
    switch (cell->kind)
    {
    case zemCustomCalcCell::KIND_TEXT:
        return zemTranslate("Text Cell.");
    case zemCustomCalcCell::KIND_NUMBER:
        return zemTranslate("Numerical Cell.");
    case zemCustomCalcCell::KIND_INPUT_FORMULA:
    case zemCustomCalcCell::KIND_OUTPUT_FORMULA:
    case zemCustomCalcCell::KIND_FORMULA:
        return zemTranslate("Valid Formula.");
    case zemCustomCalcCell::KIND_LOG_DATA:
        return zemTranslate("Log Data Cell.");
    default:
        return wxString();
    }
}

int zemCustomCalcTestMode::AddEmulatedId(const zemCustomCalcEmuId& record)
{
    for (size_t i = 0; i < m_emuIds.size(); ++i)
        if (m_emuIds[i].idNumber == record.idNumber && m_emuIds[i].element == record.element)
        {
            ++m_emuIds[i].referenceCount;
            return int(i + 1);
        }
    zemCustomCalcEmuId id = record;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    zemIdType* type = ids ? ids->FindById(record.idNumber, record.element) : nullptr;
    zemIdValue* value = type && type->GetIdNumber() ? type->GetValue() : nullptr;
    id.value = value ? value->GetDouble() : 0;
    id.referenceCount = 1;
    id.settings = zemCustomCalcEmuValueSettings();
    id.settings.startValue = id.value;
    id.settings.seed = m_generator.Next();
    id.settings.generator.Seed(id.settings.seed);
    m_emuIds.push_back(id);
    return int(m_emuIds.size());
}

int zemCustomCalcTestMode::AddEmulatedAlarm(uint16_t idNumber, uint16_t element, uint32_t mask)
{
    for (size_t i = 0; i < m_emuAlarms.size(); ++i)
    {
        zemCustomCalcEmuAlarm& a = m_emuAlarms[i];
        if (a.idNumber == idNumber && a.element == element && a.mask == mask)
        {
            ++a.referenceCount;
            return int(i + 1);
        }
    }
    zemCustomCalcEmuAlarm alarm;
    alarm.idNumber = idNumber;
    alarm.element = element;
    alarm.mask = mask;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    zemIdType* type = ids ? ids->FindById(idNumber, element) : nullptr;
    zemIdValue* value = type && type->GetIdNumber() ? type->GetValue() : nullptr;
    alarm.alarmWord = value ? value->GetULong() : 0;
    alarm.state = (alarm.alarmWord & mask) != 0;
    alarm.referenceCount = 1;
    m_emuAlarms.push_back(alarm);
    return int(m_emuAlarms.size());
}

void zemCustomCalcTestMode::NextIdValue(zemCustomCalcEmuValueSettings& s, double& value)
{
    if (s.isStatic)
        return;
    if (s.stepHigh >= s.stepLow)
    {
        double step = s.stepHigh == s.stepLow ? s.stepHigh
                                              : s.stepLow + double(s.generator.NextFloat()) * (s.stepHigh - s.stepLow);
        if (s.integer)
            step = Rounded(step);
        if (s.stepMode == zemCustomCalcEmuValueSettings::STEP_ADD)
            value += step;
        else if (s.stepMode == zemCustomCalcEmuValueSettings::STEP_SET)
            value = step;
        const double span = std::fabs(s.upperLimit - s.lowerLimit);
        if (value > s.upperLimit)
        {
            if (s.limitMode == zemCustomCalcEmuValueSettings::LIMIT_CLAMP)
                value = s.upperLimit;
            else if (s.limitMode == zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER)
                value -= span;
        }
        else if (value < s.lowerLimit)
        {
            if (s.limitMode == zemCustomCalcEmuValueSettings::LIMIT_CLAMP)
                value = s.lowerLimit;
            else if (s.limitMode == zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER)
                value += span;
        }
    }
    if (s.integer)
        value = Rounded(value);
}

uint64_t zemCustomCalcTestMode::NextIdValues(zemCustomCalcEmuValueSettings& s, double& value, uint64_t count)
{
    if (s.isStatic || count == 0)
        return 0;
    if (count <= 2 || !(s.stepHigh >= s.stepLow)) // without a step only the rounding, the same every time
    {
        const uint64_t steps = std::min<uint64_t>(count, 2);
        for (uint64_t i = 0; i < steps; ++i)
            NextIdValue(s, value);
        return steps;
    }
    // The first step brings the value within the limits and to a whole
    // number, the last one is drawn as ever; those between take their mean.
    NextIdValue(s, value);
    const uint64_t between = count - 2;
    if (s.stepHigh != s.stepLow)
        s.generator.Discard(between);
    if (s.stepMode != zemCustomCalcEmuValueSettings::STEP_SET)
        DriftValue(s, value, s.stepMode == zemCustomCalcEmuValueSettings::STEP_ADD ? MeanStep(s) : 0.0, between);
    NextIdValue(s, value);
    return 2;
}

void zemCustomCalcTestMode::StepIdValues()
{
    for (zemCustomCalcEmuId& id : m_emuIds)
        NextIdValue(id.settings, id.value);
}

void zemCustomCalcTestMode::UpdateAlarmStates()
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    for (zemCustomCalcEmuAlarm& alarm : m_emuAlarms)
    {
        zemIdType* type = ids ? ids->FindById(alarm.idNumber, alarm.element) : nullptr;
        zemIdValue* value = type && type->GetIdNumber() ? type->GetValue() : nullptr;
        alarm.alarmWord = value ? value->GetULong() : 0;
        alarm.state = (alarm.alarmWord & alarm.mask) != 0;
    }
}

void zemCustomCalcTestMode::UpdateCell(zemCustomCalcCell* cell, bool propagate)
{
    m_visited.clear();
    m_visitSet.clear();
    CompileCell(cell, propagate);
}

void zemCustomCalcTestMode::CheckCellAlone(zemCustomCalcCell* cell)
{
    m_visited.clear();
    m_visitSet.clear();
    CompileCell(cell, false, false);
}

bool zemCustomCalcTestMode::CompileCell(zemCustomCalcCell* cell, bool propagate)
{
    return CompileCell(cell, propagate, m_sheet && m_sheet->IsEmulationMode());
}

bool zemCustomCalcTestMode::CompileCell(zemCustomCalcCell* cell, bool propagate, bool emulation)
{
    if (!cell || !m_sheet)
        return false;
    cell->status &= uint8_t(~zemCustomCalcCell::STATUS_COMPILED);
    m_errors.erase(
        std::remove_if(m_errors.begin(), m_errors.end(),
                       [cell](const CellError& e) { return e.row == cell->row && e.column == cell->column; }),
        m_errors.end());
    if (cell->status == 0 || (cell->status & zemCustomCalcCell::STATUS_VALIDATION_ERROR) ||
        !(cell->status & zemCustomCalcCell::STATUS_VALIDATED))
    {
        wxString message;
        if (m_validation && !m_validation->ValidateCell(cell, message, false))
        {
            AddCellError(cell->column, cell->row, message);
            RefreshErrors();
            if (propagate && emulation)
                RemoveCompiledCell(cell);
            return false;
        }
    }
    if (emulation)
    {
        if (cell->kind == zemCustomCalcCell::KIND_TEXT)
        {
            RemoveCompiledCell(cell);
            return true;
        }
        if ((cell->kind == zemCustomCalcCell::KIND_LOG_DATA || cell->kind == zemCustomCalcCell::KIND_RW_BUFFER) &&
            !cell->inCompiledList)
        {
            cell->compiledIndex = uint32_t(m_compiled.size());
            cell->inCompiledList = true;
            m_compiled.push_back(*cell);
            m_statements.emplace_back();
            m_dependencies.emplace_back();
        }
    }
    const bool formula =
        cell->kind >= zemCustomCalcCell::KIND_INPUT_FORMULA && cell->kind <= zemCustomCalcCell::KIND_FORMULA;
    if (!(cell->status & zemCustomCalcCell::STATUS_NOT_CIRCULAR) ||
        (cell->status & zemCustomCalcCell::STATUS_CIRCULAR_ERROR))
    {
        // Input formulas too (see CheckCellReferences).
        if ((cell->kind == zemCustomCalcCell::KIND_FORMULA || cell->kind == zemCustomCalcCell::KIND_INPUT_FORMULA) &&
            CheckCircular(cell))
        {
            RefreshErrors();
            if (propagate && emulation)
                RemoveCompiledCell(cell);
            return false;
        }
        cell->status &= uint8_t(~zemCustomCalcCell::STATUS_CIRCULAR_ERROR);
        cell->status |= zemCustomCalcCell::STATUS_NOT_CIRCULAR;
    }
    if (!(cell->status & zemCustomCalcCell::STATUS_REFERENCES_VERIFIED) ||
        (cell->status & zemCustomCalcCell::STATUS_REFERENCE_ERROR))
    {
        wxString message;
        if (formula && !CheckReferences(cell, message))
        {
            AddCellError(cell->column, cell->row, message);
            RefreshErrors();
            if (propagate && emulation)
                RemoveCompiledCell(cell);
            return false;
        }
        cell->status &= uint8_t(~zemCustomCalcCell::STATUS_REFERENCE_ERROR);
        cell->status |= zemCustomCalcCell::STATUS_REFERENCES_VERIFIED;
    }
    if (!emulation)
        return true;

    if (cell->inCompiledList && cell->compiledIndex < m_compiled.size())
    {
        m_compiled[cell->compiledIndex].Assign(*cell);
        BuildDependencyList(m_compiled[cell->compiledIndex], m_dependencies[cell->compiledIndex]);
    }
    else
    {
        cell->compiledIndex = uint32_t(m_compiled.size());
        cell->inCompiledList = true;
        m_compiled.push_back(*cell);
        m_statements.emplace_back();
        m_dependencies.emplace_back();
        BuildDependencyList(m_compiled.back(), m_dependencies.back());
    }
    if (propagate)
        RecompileDependents(cell, false);
    MakeStatement(cell->compiledIndex);
    cell->status |= zemCustomCalcCell::STATUS_COMPILED;
    return true;
}

void zemCustomCalcTestMode::RemoveCompiledCell(zemCustomCalcCell* cell)
{
    if (!cell || !m_sheet)
        return;
    if (cell->text.empty())
        m_errors.erase(
            std::remove_if(m_errors.begin(), m_errors.end(),
                           [cell](const CellError& e) { return e.row == cell->row && e.column == cell->column; }),
            m_errors.end());
    if (!cell->inCompiledList)
    {
        RecompileDependents(cell, true);
        return;
    }
    if (cell->compiledIndex < m_compiled.size())
    {
        m_compiled.erase(m_compiled.begin() + cell->compiledIndex);
        m_statements.erase(m_statements.begin() + cell->compiledIndex);
        m_dependencies.erase(m_dependencies.begin() + cell->compiledIndex);
        // Renumber the entries and their cells, then every dependency list.
        for (size_t n = 0; n < m_compiled.size(); ++n)
        {
            m_compiled[n].compiledIndex = uint32_t(n);
            if (zemCustomCalcCell* c = m_sheet->GetCell(m_compiled[n].row, m_compiled[n].column))
                c->compiledIndex = uint32_t(n);
        }
        cell->inCompiledList = false; // before the lists are rebuilt: it reads as not compiled
        for (size_t n = 0; n < m_compiled.size(); ++n)
            BuildDependencyList(m_compiled[n], m_dependencies[n]);
    }
    cell->compiledIndex = 0;
    cell->inCompiledList = false;
    RecompileDependents(cell, true);
    m_codeStale = true;
}

void zemCustomCalcTestMode::BuildDependentIndex()
{
    m_readers.clear();
    m_rangeReaders.clear();
    for (size_t i = 0; m_sheet && i < m_sheet->GetUsedCount(); ++i)
    {
        zemCustomCalcCell& c = m_sheet->GetUsedCell(i);
        if (c.kind == zemCustomCalcCell::KIND_TEXT || c.kind == zemCustomCalcCell::KIND_LOG_DATA ||
            c.kind == zemCustomCalcCell::KIND_RW_BUFFER)
            continue;
        bool ranged = false;
        for (const zemCustomCalcRange& r : c.references)
        {
            if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
                m_readers[PositionKey(r.firstRow, r.firstColumn)].push_back(&c);
            else
                ranged = true;
        }
        if (ranged)
            m_rangeReaders.push_back(&c);
    }
    m_indexed = true;
}

std::vector<std::pair<int, int>> zemCustomCalcTestMode::FindDependents(const zemCustomCalcCell* cell)
{
    std::vector<std::pair<int, int>> found;
    if (!cell || !m_sheet)
        return found;
    if (!m_indexed)
        BuildDependentIndex();
    std::unordered_set<const zemCustomCalcCell*> seen;
    auto add = [&](const zemCustomCalcCell* c) {
        if (c != cell && seen.insert(c).second)
            found.emplace_back(c->row, c->column);
    };
    // In used-cell order, as a walk over the list would find them.
    std::vector<const zemCustomCalcCell*> readers;
    auto it = m_readers.find(PositionKey(cell->row, cell->column));
    if (it != m_readers.end())
        readers.assign(it->second.begin(), it->second.end());
    for (const zemCustomCalcCell* c : m_rangeReaders)
        for (const zemCustomCalcRange& r : c->references)
            if (r.Contains(cell->row, cell->column))
                readers.push_back(c);
    std::sort(readers.begin(), readers.end(), [this](const zemCustomCalcCell* a, const zemCustomCalcCell* b) {
        return m_sheet->GetUsedIndex(a) < m_sheet->GetUsedIndex(b);
    });
    for (const zemCustomCalcCell* c : readers)
        add(c);
    // Outside the recompile queue the index serves this call alone: the
    // sheet may change before the next (it held cells a cleared sheet freed).
    if (!m_draining)
    {
        m_indexed = false;
        m_readers.clear();
        m_rangeReaders.clear();
    }
    return found;
}

void zemCustomCalcTestMode::RecompileDependents(zemCustomCalcCell* cell, bool all)
{
    m_recompileQueue.emplace_back(cell, all);
    if (m_draining)
        return;
    m_draining = true;
    m_indexed = false;
    while (!m_recompileQueue.empty())
    {
        const auto next = m_recompileQueue.front();
        m_recompileQueue.pop_front();
        RecompileOne(next.first, next.second);
    }
    m_draining = false;
    m_indexed = false;
    m_readers.clear();
    m_rangeReaders.clear();
}

void zemCustomCalcTestMode::RecompileOne(zemCustomCalcCell* cell, bool all)
{
    if (!m_visitSet.insert(cell).second)
        return;
    m_visited.push_back(cell);
    for (const auto& position : FindDependents(cell))
    {
        if (position.first == cell->row && position.second == cell->column)
            continue;
        zemCustomCalcCell* dependent = m_sheet->GetCell(position.first, position.second);
        if (!dependent)
            continue;
        if (!all && !(dependent->status &
                      (zemCustomCalcCell::STATUS_REFERENCE_ERROR | zemCustomCalcCell::STATUS_CIRCULAR_ERROR)))
        {
            // It needs no check again, but it may read the cell beside the
            // ones it names (a blank cell below an INTPOL range that now
            // holds a formula): its order follows the cell as it is now.
            if (dependent->inCompiledList && dependent->compiledIndex < m_compiled.size() &&
                m_compiled[dependent->compiledIndex].impliedReferences)
                BuildDependencyList(m_compiled[dependent->compiledIndex], m_dependencies[dependent->compiledIndex]);
            continue;
        }
        const bool wasValid = (dependent->status & zemCustomCalcCell::STATUS_VALIDATED) &&
                              !(dependent->status & zemCustomCalcCell::STATUS_VALIDATION_ERROR);
        dependent->status = wasValid ? 0x06 : 0;
        CompileCell(dependent, true);
        if (m_view)
            m_view->RedrawCell(position.first, position.second);
    }
}

double zemCustomCalcTestMode::GetRWBufferCellValue(const zemCustomCalcCell& cell) const
{
    constexpr double INVALID = zemCustomCalcCell::INVALID_VALUE;
    if (cell.kind != zemCustomCalcCell::KIND_RW_BUFFER || !m_sheet || cell.blockIndex >= m_sheet->RWBufBlocks().size())
        return INVALID;
    const zemCustomCalcRWBufBlock& block = m_sheet->RWBufBlocks()[cell.blockIndex];
    int line = 0, position = 0;
    RWBufferPlace(cell, block, line, position);
    if (line <= 0)
        return INVALID;
    const int listPosition = block.rowIndexColumn ? position - 1 : position;
    auto listed = [&](int at) { return at >= 0 && size_t(at) < block.columnList.size(); };
    if (block.columnIndexRow && line == 1)
        return listed(listPosition) ? double(block.columnList[size_t(listPosition)]) : INVALID;
    const int record = line - (block.columnIndexRow ? 2 : 1);
    if (block.rowIndexColumn && position == 0)
        return record < 0 ? INVALID : double(block.firstRow) + record;
    if (!listed(listPosition) || record < 0)
        return INVALID;
    const uint16_t column = block.columnList[size_t(listPosition)];
    for (const zemCustomCalcEmuRWBuffer& buffer : m_emuRWBuffers)
    {
        if (buffer.bufferNumber != block.bufferNumber)
            continue;
        // Raw columns, and columns without a description, have no value to show.
        const uint64_t row = uint64_t(block.firstRow) + uint64_t(record);
        if (column >= buffer.columns.size() || buffer.columns[column].kind == 0 || column >= buffer.usedValues.size() ||
            row >= buffer.usedValues[column].size())
            return INVALID;
        return buffer.usedValues[column][size_t(row)];
    }
    return INVALID;
}
