#include "customcalc/zemCustomCalcCell.h"

#include <algorithm>

void zemCustomCalcCell::Clear()
{
    const uint32_t keptIndex = compiledIndex;
    const double keptValue = value;
    *this = zemCustomCalcCell();
    compiledIndex = keptIndex;
    value = keptValue;
}

void zemCustomCalcCell::Assign(const zemCustomCalcCell& other)
{
    const double keptValue = value;
    *this = other;
    value = keptValue;
}

bool zemCustomCalcCell::IsSameAs(const zemCustomCalcCell& o) const
{
    if (kind != o.kind || column != o.column || row != o.row || formatFlags != o.formatFlags ||
        borderWidth != o.borderWidth || borderEdges != o.borderEdges ||
        !std::equal(textColour, textColour + 3, o.textColour) ||
        !std::equal(cellColour, cellColour + 3, o.cellColour) ||
        !std::equal(borderColour, borderColour + 3, o.borderColour) || text != o.text)
        return false;
    if (kind == KIND_LOG_DATA || kind == KIND_RW_BUFFER)
        return blockIndex == o.blockIndex;
    return true;
}

bool zemCustomCalcCell::operator==(const zemCustomCalcCell& o) const
{
    return IsSameAs(o) && blockIndex == o.blockIndex;
}

bool zemCustomCalcLogBlock::operator==(const zemCustomCalcLogBlock& o) const
{
    return name == o.name && rows == o.rows && columns == o.columns && anchorRow == o.anchorRow &&
           anchorColumn == o.anchorColumn && addIdentifierColumn == o.addIdentifierColumn &&
           recordOrder == o.recordOrder && recordCount == o.recordCount && retrievalMode == o.retrievalMode &&
           periodsBack == o.periodsBack && periodOption1 == o.periodOption1 && periodOption2 == o.periodOption2 &&
           ids == o.ids;
}

bool zemCustomCalcRWBufBlock::operator==(const zemCustomCalcRWBufBlock& o) const
{
    return name == o.name && bufferNumber == o.bufferNumber && anchorRow == o.anchorRow &&
           anchorColumn == o.anchorColumn && firstRow == o.firstRow && rowCount == o.rowCount &&
           addAllRows == o.addAllRows && rowIndexColumn == o.rowIndexColumn && columnIndexRow == o.columnIndexRow &&
           layout == o.layout && columnList == o.columnList;
}
