/*
 * Gives id widget tests a small dictionary, a fake main callback and helpers to show a control,
 * send it mouse events and read its rows. The constructor fills the dictionary; a test calls
 * MakeFrame, puts its control into the sizer and then calls ShowFrame. TearDown removes the
 * windows while the dictionary they show still exists.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "ids/zemFCIdManager.h"
#include "zemFakeMainCallback.h"
#include "zemIdFormatFixture.h"
#include "zemTestSupport.h"

// A small dictionary of our own for the id widgets:
//   Flow:    Flow rate (1), Pressure (2, write icon, "bar", 4 bytes)
//   Hidden:  Hidden (3, flags 0x4 only)
//   Station: Inner: Temperature (4); Level (5)
class zemIdWidgetFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t SHOWN = 0x2;
    static constexpr uint32_t WRITE_HIGH = 0x80000000u;

    zemIdWidgetFixture() : scoped(&host)
    {
        unit.texts = {{1, "Flow rate"}, {2, "Pressure"}, {3, "Hidden"}, {4, "Temperature"}, {5, "Level"}, {100, "bar"}};
        m.AddGroup("Flow");
        Add(1, "id_flow", SHOWN);
        // Built by hand because Add sets only the low flags, while the write icon needs flagsHigh.
        // The unit text id 100 leads to "bar" in the texts above.
        zemIdDefinition press = rows.Row(2, "id_press", ZEM_TYPE_FLOAT, 24);
        press.flagsHigh = WRITE_HIGH;
        press.unitTextId = 100;
        m.AddId(press);
        m.EndGroup();
        m.AddGroup("Hidden");
        Add(3, "id_hidden", 0x4);
        m.EndGroup();
        m.AddGroup("Station");
        m.AddGroup("Inner");
        Add(4, "id_temp", SHOWN);
        // EndGroup closes the innermost open group, so Level, added next, lands in Station and not
        // in Inner.
        m.EndGroup();
        Add(5, "id_level", SHOWN | 0x4);
        m.EndGroup();
    }
    void Add(uint32_t number, const std::string& name, uint32_t flags)
    {
        zemIdDefinition d = rows.Row(number, name);
        d.flagsLow = flags;
        m.AddId(d);
    }
    zemIdType* Id(const char* name) { return m.FindByName(name, false); }

    void MakeFrame()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "ids", wxPoint(0, 0), wxSize(640, 480));
        sizer = new wxBoxSizer(wxHORIZONTAL);
        frame->SetSizer(sizer);
    }
    void ShowFrame()
    {
        frame->Show();
        frame->Layout();
        frame->SendSizeEvent();
        // Showing and sizing queue further events; several rounds let those raised by earlier ones
        // run too, so row rectangles are settled before a test asks for them.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
    }
    void TearDown() override
    {
        // The windows show ids of this test's dictionary: they go before it.
        if (frame)
        {
            frame->Hide();
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
        frame = nullptr;
    }

    // Mouse events as the control's item area gets them; points in the
    // control's client coordinates.
    static void Mouse(zemTreeListCtrl* ctrl, wxEventType type, const wxPoint& point, bool leftDown)
    {
        wxWindow* main = ctrl->GetMainWindow();
        wxMouseEvent event(type);
        // The event needs coordinates of the inner window: with that window at (0, 20), the
        // control's point (100, 50) becomes (100, 30).
        event.SetPosition(point - main->GetPosition());
        event.m_leftDown = leftDown;
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    static wxPoint RowPoint(zemTreeListCtrl* ctrl, const wxTreeItemId& item)
    {
        wxRect rect;
        EXPECT_TRUE(ctrl->GetBoundingRect(item, rect));
        return wxPoint(rect.x + 60, rect.y + rect.height / 2);
    }
    // The row texts of a control, indented by depth: "  Flow rate".
    static std::vector<wxString> Rows(zemTreeListCtrl* ctrl)
    {
        std::vector<wxString> out;
        for (wxTreeItemId i = ctrl->GetNext(ctrl->GetRootItem()); i.IsOk(); i = ctrl->GetNext(i))
        {
            wxString indent;
            // Climbs to the root and adds one step per ancestor in between, so Temperature, below
            // Station and Inner, gets four spaces.
            for (wxTreeItemId p = ctrl->GetItemParent(i); p != ctrl->GetRootItem(); p = ctrl->GetItemParent(p))
                indent += "  ";
            out.push_back(indent + ctrl->GetItemText(i, 0));
        }
        return out;
    }

    zemIdRows rows;
    zemTextUnit unit;
    // Takes the address of unit and so is declared after it; members are destroyed in reverse
    // order, so the dictionary goes before its unit.
    zemFCIdManager m{&unit};
    zemFakeMainCallback host;
    zemScopedMainCallback scoped;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};
