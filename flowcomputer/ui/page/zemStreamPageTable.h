#pragma once

#include <cstdint>
#include <functional>

class zemFlowComputer;

// Which optional pages of a stream folder its gas settings need.
enum zemStreamPageCondition
{
    zemSPC_Always,
    zemSPC_ZTable,
    zemSPC_LineDensityTable,
    zemSPC_GPA2145,
};

// One page of a stream folder, in the order the folder lists them.
struct zemStreamPageEntry
{
    int code; // low 24 bits of the page number
    const char* title;
    const char* icon;
    const char* className;
    zemStreamPageCondition condition;
};

constexpr int zemSTREAM_PAGE_COUNT = 17;
extern const zemStreamPageEntry zemStreamPageEntries[zemSTREAM_PAGE_COUNT];

// The page number of a page of the stream (index from 0).
inline uint32_t zemStreamPageNumber(int stream, int code)
{
    return (uint32_t(stream + 1) << 24) | uint32_t(code);
}

// The stored source selections that switch the optional pages.
struct zemStreamSelections
{
    uint16_t lineDensity[3] = {0, 0, 0};
    uint16_t zFactor = 0;
    uint16_t heatingValue[3] = {0, 0, 0};
    uint16_t relativeDensity[3] = {0, 0, 0};
};

struct zemStreamPageNeeds
{
    bool zTable = false;
    bool lineDensityTable = false;
    bool gpa2145 = false;
};

zemStreamPageNeeds zemStreamPagesNeeded(const zemStreamSelections& selections);
// True when the entry has a condition that does not hold.
bool zemIsStreamPageHidden(const zemStreamPageEntry& entry, const zemStreamPageNeeds& needs);
// The stored selections of the stream; an id the unit lacks reads as 0.
zemStreamSelections zemReadStreamSelections(zemFlowComputer* unit, int stream);
// The selections as `read` gives them by id number.
zemStreamSelections zemReadStreamSelections(const std::function<uint16_t(uint16_t number)>& read);
