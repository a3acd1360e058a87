/*
 * Gives tests of small controls a fresh parent frame and a way to list a combo box's rows in
 * order.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>

#include "zemTestSupport.h"

// A frame that stands for the page a small control sits on.
class zemPageFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(0, 0), wxSize(500, 400));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when the frame is still null.
        if (frame)
            frame->Destroy();
        // Destroy puts off deleting a frame until idle time.
        wxTheApp->ProcessIdle();
    }
    static std::vector<wxString> Items(wxComboBox* choice)
    {
        std::vector<wxString> out;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            out.push_back(choice->GetString(i));
        return out;
    }
    wxFrame* frame = nullptr;
};
