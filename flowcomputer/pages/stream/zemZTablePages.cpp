#include "pages/stream/zemZTablePages.h"

#include <array>

#include "common/zemCommon.h"

namespace
{
// The id numbers of one table: temperature samples, pressure samples and
// cells (ten per temperature sample), each family numbered on from its first.
struct TableIds
{
    std::array<uint16_t, 10> rows;
    std::array<uint16_t, 10> columns;
    std::array<uint16_t, 100> cells;
};

constexpr TableIds MakeIds(uint16_t firstRow, uint16_t firstColumn, uint16_t firstCell)
{
    TableIds ids{};
    for (int k = 0; k < 10; ++k)
    {
        ids.rows[size_t(k)] = uint16_t(firstRow + k);
        ids.columns[size_t(k)] = uint16_t(firstColumn + k);
    }
    for (int k = 0; k < 100; ++k)
        ids.cells[size_t(k)] = uint16_t(firstCell + k);
    return ids;
}

// id_spv_line_density_z_factor_table_x0.., _y0.., _x0y0..
constexpr TableIds kZTable = MakeIds(176, 186, 196);
// id_spv_line_density_table_x0.., _y0.., _x0y0..
constexpr TableIds kDensityTable = MakeIds(298, 308, 318);
} // namespace

wxString zemZTablePage::GetRowAxisTitle()
{
    return zemTranslate("Temperature");
}

wxString zemZTablePage::GetColumnAxisTitle()
{
    return zemTranslate("Pressure");
}

uint16_t zemZTablePage::GetRowValueId(int i)
{
    return kZTable.rows[size_t(i)];
}

uint16_t zemZTablePage::GetColumnValueId(int j)
{
    return kZTable.columns[size_t(j)];
}

uint16_t zemZTablePage::GetCellId(int i, int j)
{
    return kZTable.cells[size_t(10 * i + j)];
}

wxString zemLineDensityTablePage::GetRowAxisTitle()
{
    return zemTranslate("Temperature");
}

wxString zemLineDensityTablePage::GetColumnAxisTitle()
{
    return zemTranslate("Pressure");
}

uint16_t zemLineDensityTablePage::GetRowValueId(int i)
{
    return kDensityTable.rows[size_t(i)];
}

uint16_t zemLineDensityTablePage::GetColumnValueId(int j)
{
    return kDensityTable.columns[size_t(j)];
}

uint16_t zemLineDensityTablePage::GetCellId(int i, int j)
{
    return kDensityTable.cells[size_t(10 * i + j)];
}
