// The emulation window's R/W buffer TSV import over the grid table it fills:
// the input's first bytes give the buffer's rows, columns, which values are
// shown and which of the file's first row and column are skipped, then each
// column's data type; the rest is the file. The import keeps the buffer's
// shape, leaves RAW columns and the values not shown as they were and puts
// whole numbers into integer columns; its own export imports to the same
// export again.
#include "zemFuzzBudget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "customcalc/sheet/zemCustomCalcEmuConfigTable.h"
#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/zemCustomCalcRecords.h"

namespace R = zemEmuConfigRules;

namespace
{
struct Grid
{
    explicit Grid(zemCustomCalcEmuRWBuffer& buffer, bool initial) : base(&buffer), table(base)
    {
        base.SetShowInitialValues(initial);
    }
    zemGTabBase base;
    zemCustomCalcEmuConfigTable table;
};

std::vector<std::vector<double>>& Values(zemCustomCalcEmuRWBuffer& buffer, bool initial)
{
    return initial ? buffer.initialValues : buffer.usedValues;
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1 << 20)
        return 0;
    const uint32_t rows = data[0] % 65, columns = data[1] % 17;
    const bool skipRow = data[2] & 1, skipColumn = data[2] & 2, initial = !(data[2] & 4);
    size_t at = 3;
    zemCustomCalcEmuRWBuffer buffer;
    for (uint32_t c = 0; c < columns; ++c)
        buffer.columns.push_back({wxString::Format("c%u", c), at < size ? uint32_t(data[at++] % 8) : 1u});
    // Whole numbers in integer columns, as every value the grid stores there.
    for (const zemCustomCalcEmuRWBuffer::Column& column : buffer.columns)
    {
        const bool whole = column.kind > 2;
        buffer.initialValues.emplace_back(rows, whole ? 2.0 : 0.5);
        buffer.usedValues.emplace_back(rows, whole ? -3.0 : -2.5);
    }
    zemCustomCalcEmuRWBuffer before = buffer;

    Grid grid(buffer, initial);
    wxString text;
    if (!R::DecodeTsv(std::vector<uint8_t>(data + at, data + size), text))
        return 0; // neither UTF-16 nor UTF-8: refused
    R::ImportTsv(grid.table, text, skipRow, skipColumn);
    const std::vector<std::vector<double>>& shown = Values(buffer, initial);
    if (shown.size() != columns || Values(buffer, !initial) != Values(before, !initial))
        abort();
    for (uint32_t c = 0; c < columns; ++c)
    {
        const uint32_t kind = buffer.columns[c].kind;
        if (shown[c].size() != rows)
            abort();
        for (uint32_t r = 0; r < rows; ++r)
            if ((kind == 0 && shown[c][r] != Values(before, initial)[c][r]) ||
                (kind > 2 && std::isfinite(shown[c][r]) && shown[c][r] != std::trunc(shown[c][r])))
                abort();
    }

    const std::vector<uint8_t> exported = R::ExportTsv(grid.table);
    zemCustomCalcEmuRWBuffer copy = before;
    Grid second(copy, initial);
    wxString again;
    if (!R::DecodeTsv(exported, again))
        abort(); // the export is UTF-16
    R::ImportTsv(second.table, again, true, true);
    if (R::ExportTsv(second.table) != exported)
        abort();
    return 0;
}
