/*
 * Opens tool pages against a simulated unit, first through zemOpenRecordPage and then through the
 * entries of a flow computer's tools menu. Page factories installed with
 * zemScopedFlowComputerWindows hand out fake pages and note what they were asked for. The tests
 * then compare the factory calls, the pages' reloads and deletions, the requests that reached the
 * unit and the message boxes. The fake pages count into members of the fixture, so they have to be
 * destroyed before it.
 */
#include "zemRecordFixture.h"

#include <memory>

#include <wx/frame.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "common/plugin/zemUserRights.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "unit/zemUnitTools.h"
#include "zemSimSetup.h"
#include "zemWindowDoubles.h"

namespace
{
class ToolPagesTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemRecordFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "pages");
    }
    void TearDown() override
    {
        // frame is still null when SetUp stopped before creating it, and GoogleTest runs TearDown
        // even then.
        if (frame)
        {
            // The pages count into this fixture: they go now, not at idle time.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    // A flow computer whose channel reaches the simulated unit over TCP.
    zemFlowComputer* Connected()
    {
        fc.reset(zemSimConnectedUnit<zemFlowComputer>(creator, channel, server.Port()));
        return fc.get();
    }
    // Runs the entry with this label on a newly built menu and deletes the whole menu, which
    // belongs to the caller. A tool that opens no page returns null just as a missing label does,
    // so found tells the two apart.
    zemTabPageWnd* RunTool(const char* label)
    {
        zemTabPageWnd* page = nullptr;
        bool found = false;
        for (zemUnitMenuEntry* entry : fc->GetToolsMenu())
        {
            if (entry->GetLabel() == label)
            {
                found = true;
                page = entry->Run(frame);
            }
            delete entry;
        }
        EXPECT_TRUE(found) << label;
        return page;
    }

    wxFrame* frame = nullptr;
    int deleted = 0;
    int made = 0;
    zemFlowComputerCreator creator;
    // Declared before fc so that it outlives it: members are destroyed in reverse order.
    std::unique_ptr<zemNetworkComms> channel;
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> fc{nullptr, [](zemFlowComputer* u) { u->Release(); }};
};
} // namespace

// With a readable setup and a failing load the page is made and deleted again (made 1, deleted 1).
// With an unreadable setup the factory is not even called (0, 0).
TEST_F(ToolPagesTest, RecordPage_NeedsTheSetupAndAFirstLoad)
{
    struct Case
    {
        bool setupReadable, loads, opened;
        int made, deleted;
    } cases[] = {
        {true, true, true, 1, 0},
        {true, false, false, 1, 1},
        {false, true, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        made = deleted = 0;
        unit->setupReadable = c.setupReadable;
        zemTabPageWnd* page = zemOpenRecordPage(*unit, [&]() -> zemTabPageWnd* {
            ++made;
            return new zemFakePage(frame, c.loads, &deleted);
        });
        EXPECT_EQ(c.opened, page != nullptr) << c.setupReadable << c.loads;
        EXPECT_EQ(c.made, made) << c.setupReadable << c.loads;
        EXPECT_EQ(c.deleted, deleted) << c.setupReadable << c.loads;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // An empty factory is the one case here that brings a box; the failures above stayed silent.
    EXPECT_EQ(nullptr, zemOpenRecordPage(*unit, {}));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
}

TEST_F(ToolPagesTest, AuditAndPowerLog_OpenPagesOverTheConnectedUnit)
{
    zemSimSetup setup{sim};
    setup.StoreImage(zemSimSetup::EmptyImage());
    Connected();

    struct Asked
    {
        const char* kind;
        zemFlowComputer* unit;
        wxWindow* parent;
        int source;
    };
    std::vector<Asked> asked;
    auto maker = [&](const char* kind) {
        // kind is copied because it is a parameter of maker: a reference to it would dangle once
        // maker returned, long before the factory is called.
        return [&, kind](zemFlowComputer* u, wxWindow* parent, int source) -> zemTabPageWnd* {
            asked.push_back({kind, u, parent, source});
            return new zemFakePage(frame, true, nullptr);
        };
    };
    zemFlowComputerWindows windows;
    windows.auditLog = maker("audit");
    windows.powerLog = maker("power");
    zemScopedFlowComputerWindows installed(windows);

    host.rights = 0;
    std::vector<zemUnitMenuEntry*> menu = fc->GetToolsMenu();
    for (size_t i = 0; i < 2; ++i)
    {
        // Cleared for each tool, so a "WG" found below belongs to this page and not to the one
        // before.
        sim.ClearRequests();
        zemTabPageWnd* page = menu[i]->Run(frame);
        ASSERT_NE(nullptr, page) << menu[i]->GetLabel();
        EXPECT_EQ(1, static_cast<zemFakePage*>(page)->reloads);
        const std::vector<std::string> sent = Codes();
        EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "WG")) << "the setup is read first";
    }
    ASSERT_EQ(2u, asked.size());
    EXPECT_STREQ("audit", asked[0].kind);
    EXPECT_STREQ("power", asked[1].kind);
    for (const Asked& a : asked)
    {
        EXPECT_EQ(fc.get(), a.unit);
        EXPECT_EQ(frame, a.parent);
        EXPECT_EQ(0, a.source) << "read from the connected unit";
    }
    for (zemUnitMenuEntry* entry : menu)
        delete entry;
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ToolPagesTest, DebugPages_LoadWithoutTheSetupAndTheMonitorWaits)
{
    Connected();
    std::vector<std::string> made;
    auto maker = [&](const char* kind, bool loads) {
        return [&, kind, loads](zemFlowComputer* u, wxWindow* parent) -> zemTabPageWnd* {
            EXPECT_EQ(fc.get(), u);
            EXPECT_EQ(frame, parent);
            made.push_back(kind);
            return new zemFakePage(frame, loads, &deleted);
        };
    };
    zemFlowComputerWindows windows;
    windows.scriptDebug = maker("script", false);
    windows.threadDebug = maker("threads", true);
    windows.memoryDebug = maker("memory", true);
    windows.processMonitor = maker("monitor", true);
    zemScopedFlowComputerWindows installed(windows);
    // Of the four tools run here, Script Debug alone depends on a right.
    host.rights = ZEM_RIGHT_EDIT_SCRIPTS;

    sim.ClearRequests();
    EXPECT_EQ(nullptr, RunTool("Script Debug")) << "a failing first load gives no page";
    EXPECT_EQ(1, deleted);
    for (const char* label : {"Check Threads", "Check Memory Pools"})
    {
        auto* page = static_cast<zemFakePage*>(RunTool(label));
        ASSERT_NE(nullptr, page) << label;
        EXPECT_EQ(1, page->reloads) << label;
    }
    auto* monitor = static_cast<zemFakePage*>(RunTool("Process Monitor"));
    ASSERT_NE(nullptr, monitor);
    EXPECT_EQ(0, monitor->reloads) << "nothing loads before profiling starts";
    // The monitor is in the list, so its page was made although it was not reloaded; the script
    // page that failed to load counts as made too.
    EXPECT_EQ((std::vector<std::string>{"script", "threads", "memory", "monitor"}), made);
    EXPECT_TRUE(Codes().empty()) << "no setup read";
    EXPECT_TRUE(boxes.Boxes().empty());
}
