#pragma once

#include "pages/stream/zemHugeTablePage.h"

// The two tables over temperature (across the top) and pressure (down the
// side) of a stream's line density, ten samples each.

class zemZTablePage : public zemHugeTablePage
{
public:
    zemZTablePage() : zemHugeTablePage(10, 10) {}
    static zemBasePage* Create() { return new zemZTablePage(); }

    wxString GetRowAxisTitle() override;
    wxString GetColumnAxisTitle() override;
    uint16_t GetRowCountId() override { return 174; }
    uint16_t GetColumnCountId() override { return 175; }
    uint16_t GetRowValueId(int i) override;
    uint16_t GetColumnValueId(int j) override;
    uint16_t GetCellId(int i, int j) override;
};

class zemLineDensityTablePage : public zemHugeTablePage
{
public:
    zemLineDensityTablePage() : zemHugeTablePage(10, 10) {}
    static zemBasePage* Create() { return new zemLineDensityTablePage(); }

    wxString GetRowAxisTitle() override;
    wxString GetColumnAxisTitle() override;
    uint16_t GetRowCountId() override { return 296; }
    uint16_t GetColumnCountId() override { return 297; }
    uint16_t GetRowValueId(int i) override;
    uint16_t GetColumnValueId(int j) override;
    uint16_t GetCellId(int i, int j) override;
};
