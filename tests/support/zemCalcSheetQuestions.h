#pragma once

// The questions the sheet's editing commands put through the message seam.
#include <vector>

#include <gtest/gtest.h>

#include "zemTestSupport.h"

// Whether the boxes are the one Yes/No question a change over Log Data or
// RW buffer access cells asks before it deletes their whole block.
inline testing::AssertionResult zemAskedToDeleteAccessBlock(const std::vector<zemMessageRecorder::Box>& boxes)
{
    const wxString question = "This action will overwrite some Log Data/RW Buffer Access Cells.\nThe Log Data Setup "
                              "these cells belong to will be deleted in its entirety.\nAre you sure you want to "
                              "continue?";
    if (boxes.size() != 1)
        return testing::AssertionFailure() << boxes.size() << " boxes, not one";
    if (boxes[0].caption != "Confirm..." || boxes[0].message != question || !(boxes[0].style & wxYES_NO))
        return testing::AssertionFailure() << "asked \"" << boxes[0].caption << "\": " << boxes[0].message
                                           << (boxes[0].style & wxYES_NO ? "" : " (no Yes/No)");
    return testing::AssertionSuccess();
}
