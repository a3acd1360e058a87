#pragma once

#include "pages/stream/zemHugeTablePage.h"

// A table over temperature (across the top) and pressure (down the side) of
// a stream's line density, ten samples each. Each id family is numbered on
// from its first id; cells run ten per temperature sample.
class zemTemperaturePressureTable : public zemHugeTablePage
{
public:
    struct Ids
    {
        uint16_t rowCount, columnCount;
        uint16_t firstRow, firstColumn, firstCell;
    };

    explicit zemTemperaturePressureTable(const Ids& ids) : zemHugeTablePage(10, 10), m_ids(ids) {}

    wxString GetRowAxisTitle() override;
    wxString GetColumnAxisTitle() override;
    uint16_t GetRowCountId() override { return m_ids.rowCount; }
    uint16_t GetColumnCountId() override { return m_ids.columnCount; }
    uint16_t GetRowValueId(int i) override { return uint16_t(m_ids.firstRow + i); }
    uint16_t GetColumnValueId(int j) override { return uint16_t(m_ids.firstColumn + j); }
    uint16_t GetCellId(int i, int j) override { return uint16_t(m_ids.firstCell + 10 * i + j); }

private:
    Ids m_ids;
};

// The Z factors, used while a source computes the density with a Z table.
class zemZTablePage : public zemTemperaturePressureTable
{
public:
    // id_spv_line_density_z_factor_table_x_samples, _y_samples, _x0.., _y0.., _x0y0..
    zemZTablePage() : zemTemperaturePressureTable({174, 175, 176, 186, 196}) {}
    static zemBasePage* Create() { return new zemZTablePage(); }
    // Compressibility factors of a gas lie well inside these; 0 is what a
    // corner without a value shows.
    void GetCellLimits(double& minimum, double& maximum) override
    {
        minimum = 0;
        maximum = 5;
    }
};

// The line densities, used while a source is "Table".
class zemLineDensityTablePage : public zemTemperaturePressureTable
{
public:
    // id_spv_line_density_table_x_samples, _y_samples, _x0.., _y0.., _x0y0..
    zemLineDensityTablePage() : zemTemperaturePressureTable({296, 297, 298, 308, 318}) {}
    static zemBasePage* Create() { return new zemLineDensityTablePage(); }
    // A density is never negative.
    void GetCellLimits(double& minimum, double& maximum) override
    {
        minimum = 0;
        maximum = zemNumberText::NO_LIMIT;
    }
};
