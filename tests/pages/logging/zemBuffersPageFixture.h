/*
 * Fills the current setup with buffer blocks and drives the page by synthetic wx events. Setting a
 * wx control's value from code sends no event, so the helpers change the control first and then
 * send the event a user's action would cause. ProcessEvent runs the handlers before it returns, so
 * a test can check the result at once.
 */
#pragma once

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "pages/logging/zemBuffersPage.h"
#include "zemLoggingPagesFixture.h"

// The R/W Buffers page hosted on the offline unit, and the clicks and
// choices a user makes on it.
class zemBuffersPageFixture : public zemLoggingPagesFixture
{
protected:
    zemBuffersPage* Page() { return Host<zemBuffersPage>(3, "zemBuffersPage", "R/W Buffers"); }
    std::vector<zemBuffersBlock*> Buffers()
    {
        std::vector<zemBuffersBlock*> blocks;
        // Blocks keep the order FindBlocks gives; one of another class would stand as null.
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("RWBF")}))
            blocks.push_back(dynamic_cast<zemBuffersBlock*>(block));
        return blocks;
    }
    zemBuffersBlock* AddBuffer(uint16_t number, const wxString& name)
    {
        auto* block = dynamic_cast<zemBuffersBlock*>(Current().CreateBlock(zemMakeTag("RWBF")));
        block->SetBufferNumber(number);
        block->SetBufferName(name);
        // A refused block fails the test without stopping it, and is still returned.
        EXPECT_TRUE(Current().AddBlock(block));
        return block;
    }
    static void Check(wxCheckBox* box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        // The event's IsChecked() reads this int, not the box.
        click.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(click);
    }
    static void Choose(wxComboBox* list, int index)
    {
        list->SetSelection(index);
        wxCommandEvent choice(wxEVT_COMBOBOX, list->GetId());
        choice.SetEventObject(list);
        choice.SetInt(index);
        list->GetEventHandler()->ProcessEvent(choice);
    }
    static void Press(zemBuffersPage* page, int id)
    {
        // Sent to the page itself, so the id alone picks the handler and a disabled button would
        // not hold it back.
        wxCommandEvent press(wxEVT_BUTTON, id);
        page->GetEventHandler()->ProcessEvent(press);
    }
    static void Click(zemBuffersPage* page, int row, int col)
    {
        wxGrid* grid = page->GetGrid();
        // Only the event is sent; the grid's own cursor does not move as on a real click.
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col);
        grid->GetEventHandler()->ProcessEvent(click);
    }
};
