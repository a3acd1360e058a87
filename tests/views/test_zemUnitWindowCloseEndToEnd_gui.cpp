// The real program with the real plug-in against the simulated unit: every
// way a unit window or one of its pages goes runs the page's own close step
// while the page still has its unit. The Process Monitor gives the block its
// unit records into back; an R/W buffer view with unwritten cells asks once.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>

#include "diagnostics/zemProcessMonitorWnd.h"
#include "views/zemRWBufferView.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSimRecords.h"

namespace
{

class zemUnitWindowCloseEndToEnd : public zemProgramEndToEnd
{
protected:
    // The program started (anew once a road ended it) and connected to the unit.
    zemConnectedDialog* Start()
    {
        if (!program)
        {
            boxes.reset();
            program.reset(new zemTestProgram(dir));
            app = program->Get();
            boxes.reset(new zemMessageRecorder);
        }
        return StartAndConnect();
    }
    // The program's end after a road closed its main window.
    void End()
    {
        program.reset();
        app = nullptr;
    }
    static zemConnectionMenu* Menu(zemConnectedDialog* window)
    {
        return dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    }
    // The newest tab's page, of this type.
    template <class Page> static Page* Newest(zemConnectedDialog* window)
    {
        return dynamic_cast<Page*>(window->GetRecords().back()->page);
    }
    // Every text the user was shown in a box since the last call.
    std::vector<wxString> Asked()
    {
        std::vector<wxString> texts;
        const std::vector<wxString> host = Texts();
        texts.insert(texts.end(), host.begin() + long(m_hostSeen), host.end());
        texts.insert(texts.end(), answers.messagesShown.begin() + long(m_pluginSeen), answers.messagesShown.end());
        m_hostSeen = host.size();
        m_pluginSeen = answers.messagesShown.size();
        return texts;
    }
    void ForgetAsked()
    {
        m_hostSeen = Texts().size();
        m_pluginSeen = answers.messagesShown.size();
    }
    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const auto& request : sim.Requests())
            codes.emplace_back(request.begin(), request.begin() + 2);
        return codes;
    }

private:
    size_t m_hostSeen = 0, m_pluginSeen = 0;
};

enum class Page
{
    MONITOR,          // the Process Monitor, profiling
    MONITOR_UNDOCKED, // ... in a frame of its own
    RW_BUFFER,        // an R/W buffer view with a cell not written
};

enum class Road
{
    CLOSE_TAB,
    CLOSE_BOX,          // the unit window's, its tab selected
    LOG_OFF,            // "Log off and close"
    EXIT,               // the main window's Exit
    FRAME_CLOSE,        // the undocked frame's close box
    LOG_OFF_FRAME,      // "Log off and close", then the frame's close box
    LOG_OFF_MAIN_CLOSE, // "Log off and close", then the main window's close box
};
} // namespace

// "Log off and close", Exit and the main window's close destroyed the unit
// window, and a frame undocked from it, without closing their pages: the page
// lost its unit first, so the Process Monitor's block stayed on the unit,
// recording, with nothing left to free it.
TEST_F(zemUnitWindowCloseEndToEnd, EveryCloseRoadByPage_TheUnitsBlocksGoBackAndTheUserIsAskedOnce)
{
    const wxString sure = "Are you sure you wish to close this view?";
    const wxString exit = "Are you sure you want to exit?";
    const wxString discard = zemRWBufferView::DiscardQuestion();
    const Page monitor = Page::MONITOR, undocked = Page::MONITOR_UNDOCKED, rw = Page::RW_BUFFER;
    struct Row
    {
        const char* name;
        std::vector<Page> pages; // opened in this order, the last one's tab selected
        Road road;
        bool lost;                   // the unit stops answering before the road
        bool blocksHeld;             // the monitors' blocks still on the unit at the end
        std::vector<wxString> asked; // every box, in order
    };
    // Every road gives the monitors' blocks back.
    const Row rows[] = {
        {"Close Tab", {monitor}, Road::CLOSE_TAB, false, false, {}},
        {"the window's close box", {monitor}, Road::CLOSE_BOX, false, false, {sure}},
        {"Log off and close", {rw, monitor}, Road::LOG_OFF, false, false, {discard}},
        {"the frame's close box", {undocked}, Road::FRAME_CLOSE, false, false, {sure}},
        {"Log off and close, then the frame's close box", {undocked}, Road::LOG_OFF_FRAME, false, false, {sure}},
        {"Close Tab, R/W buffer", {rw}, Road::CLOSE_TAB, false, false, {discard}},
        {"the window's close box, R/W buffer", {rw}, Road::CLOSE_BOX, false, false, {discard}},
        {"Exit", {undocked, rw, monitor}, Road::EXIT, false, false, {exit, discard}},
        // The frame stays when its window goes, and goes with the program.
        {"Log off and close, then the main window's close box",
         {undocked, rw, monitor},
         Road::LOG_OFF_MAIN_CLOSE,
         false,
         false,
         {discard}},
        // The unit gone: its blocks cannot come back, and nobody is told.
        {"the unit lost, Close Tab", {monitor}, Road::CLOSE_TAB, true, true, {}},
        {"the unit lost, Exit", {undocked, monitor}, Road::EXIT, true, true, {exit}},
        {"the unit lost, Log off and close", {monitor}, Road::LOG_OFF, true, true, {}},
    };
    zemSimRecords::StoreAll(sim, *setup);
    uint32_t next = 0x20000000;
    bool running = false;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        zemConnectedDialog* window = running ? UnitWindow() : Start();
        if (!window)
            window = ConnectToSimUnit();
        running = true;
        ASSERT_NE(nullptr, window);
        zemConnectionMenu* menu = Menu(window);
        ASSERT_NE(nullptr, menu);
        std::vector<uint32_t> blocks;
        zemUndockedFrame* frame = nullptr;
        for (Page page : row.pages)
        {
            if (page == rw)
            {
                PressLabel(menu, "Read R/W Buffers");
                auto* view = Newest<zemRWBufferView>(window);
                ASSERT_NE(nullptr, view);
                view->GetGrid()->GetTable()->SetValue(0, 0, "77");
                ASSERT_TRUE(view->AnyCellChanged());
                continue;
            }
            next += 0x200000; // a block of its own for each monitor
            sim.SetNextAddress(next);
            PressLabel(menu, "Process Monitor");
            auto* started = Newest<zemProcessMonitorWnd>(window);
            ASSERT_NE(nullptr, started);
            Press(started, zemProcessMonitorWnd::ID_START);
            ASSERT_TRUE(sim.HasBlock(next)) << "recording";
            blocks.push_back(next);
            if (page == undocked)
            {
                zemSetupWindowDriver::Tool(window, zemID_TOOL_UNDOCK);
                for (zemUndockedFrame* each : window->GetUndockedFrames())
                    if (each->GetPage() == started)
                        frame = each;
                ASSERT_NE(nullptr, frame);
            }
        }
        ForgetAsked();
        sim.ClearRequests();
        if (row.lost)
            server.Stop();
        boxes->SetAnswer(wxYES);
        answers.messageAnswer = wxID_YES;
        zemConfigDialog* main = app->GetMainWindow();
        switch (row.road)
        {
        case Road::CLOSE_TAB:
            zemSetupWindowDriver::Tool(window, zemID_TOOL_CLOSE_TAB);
            break;
        case Road::CLOSE_BOX:
            window->Close(false);
            break;
        case Road::LOG_OFF:
            Press(menu, zemID_OPS_LOG_OFF);
            break;
        case Road::EXIT:
            Press(main, zemConfigDialog::ID_EXIT);
            break;
        case Road::FRAME_CLOSE:
            frame->Close(false);
            break;
        case Road::LOG_OFF_FRAME:
        case Road::LOG_OFF_MAIN_CLOSE:
            Press(menu, zemID_OPS_LOG_OFF);
            wxTheApp->ProcessIdle();
            EXPECT_TRUE(sim.HasBlock(blocks[0])) << "the frame goes on profiling on its own";
            if (row.road == Road::LOG_OFF_FRAME)
                frame->Close(false);
            else
                main->Close(false);
            break;
        }
        if (row.road == Road::EXIT || row.road == Road::LOG_OFF_MAIN_CLOSE)
        {
            ASSERT_TRUE(wxPendingDelete.Member(main)) << "the program ends";
            End();
            running = false;
        }
        wxTheApp->ProcessIdle();
        EXPECT_EQ(row.asked, Asked());
        boxes->SetAnswer(wxOK);
        answers.messageAnswer = wxID_OK;
        for (uint32_t block : blocks)
            EXPECT_EQ(row.blocksHeld, sim.HasBlock(block)) << std::hex << block;
        if (!blocks.empty())
        {
            const std::vector<std::string> codes = Codes();
            EXPECT_EQ(size_t(row.lost || row.blocksHeld ? 0 : blocks.size()),
                      size_t(std::count(codes.begin(), codes.end(), "PF")))
                << "each recording stopped";
        }
        if (row.lost)
            ASSERT_TRUE(server.Start(server.Port())) << "the unit back";
    }
    if (!program)
        program.reset(new zemTestProgram(dir)); // for the fixture's end
}
