/*
 * Checks the debug pages on their own, in a bare frame and without a unit: columns, styles,
 * toolbar tools, and that their commands stay quiet when there is nothing to talk to. Each page is
 * built with a null unit, then asked to fill a fresh toolbar, whose tools are read back and
 * compared as a list. Tool presses are simulated by sending events to the frame, while a recorder
 * watches for message boxes. Tools() has to run first in each case, since it creates the toolbar.
 */
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "diagnostics/zemDebugListWnd.h"
#include "diagnostics/zemScriptDebugWnd.h"
#include "zemTestSupport.h"

namespace
{
struct ToolShown
{
    int id;
    wxString label, help;
    bool operator==(const ToolShown& o) const { return id == o.id && label == o.label && help == o.help; }
};

// Lets the test framework print a tool readably when a comparison fails; it is found because it
// shares the namespace of ToolShown.
std::ostream& operator<<(std::ostream& out, const ToolShown& t)
{
    return out << t.id << " " << t.label.utf8_string() << " / " << t.help.utf8_string();
}

class zemDebugWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "debug", wxDefaultPosition, wxSize(800, 600));
    }
    void TearDown() override
    {
        // The framework calls TearDown even when SetUp ended early, and then no frame was made.
        if (frame)
        {
            // The children are destroyed at once, while Destroy on a top-level window only
            // schedules its deletion. This way no page outlives its test.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    // The tools the page adds; every one has its 24-pixel image.
    std::vector<ToolShown> Tools(zemTabPageWnd* page)
    {
        // Each call makes a new toolbar and overwrites bar, so a caller that loops over pages
        // destroys the old one first.
        bar = new wxToolBar(frame, wxID_ANY);
        page->CreateToolBar(bar, frame);
        std::vector<ToolShown> tools;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        {
            const wxToolBarToolBase* tool = bar->GetToolByPos(int(i));
            tools.push_back({tool->GetId(), tool->GetLabel(), tool->GetShortHelp()});
            EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << tool->GetId();
            EXPECT_EQ(24, tool->GetNormalBitmap().GetWidth()) << tool->GetId();
        }
        return tools;
    }
    // Also checks on the way that every column is left-aligned, shown and not editable, so callers
    // compare only titles and widths.
    static std::vector<std::pair<wxString, int>> Columns(zemDebugListWnd* page)
    {
        std::vector<std::pair<wxString, int>> columns;
        zemTreeListCtrl* list = page->GetList();
        for (int c = 0; c < list->GetColumnCount(); ++c)
        {
            columns.emplace_back(list->GetColumnText(c), list->GetColumnWidth(c));
            EXPECT_EQ(wxALIGN_LEFT, list->GetColumnAlignment(c));
            EXPECT_TRUE(list->IsColumnShown(c));
            EXPECT_FALSE(list->IsColumnEditable(c));
        }
        return columns;
    }
    // The event is handled before this returns, so its effects can be checked on the next line.
    void Press(int id)
    {
        wxCommandEvent tool(wxEVT_TOOL, id);
        tool.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(tool);
    }

    wxFrame* frame = nullptr;
    wxToolBar* bar = nullptr;
};
} // namespace

TEST_F(zemDebugWindowsTest, Lists_ColumnsStyleAndTools)
{
    const struct
    {
        zemDebugListWnd* page;
        std::vector<std::pair<wxString, int>> columns;
    } cases[] = {
        {new zemDebugMemoryWnd(nullptr, frame),
         {{"Name", 100},
          {"Total", 100},
          {"Used", 100},
          {"Available", 100},
          {"Percentage Used", 100},
          {"Fragments", 100}}},
        {new zemDebugThreadWnd(nullptr, frame),
         {{"Name", 100}, {"Stack Total", 100}, {"Stack Used", 100}, {"Stack %", 100}}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.columns, Columns(c.page));
        const long style = c.page->GetList()->GetWindowStyleFlag();
        // The mask includes wxTR_HAS_BUTTONS but the expected value does not, so that flag must be
        // absent. Style bits outside the mask are ignored.
        EXPECT_EQ(long(wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT),
                  style & (wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_HAS_BUTTONS));
        // The ids are written as numbers, so a changed constant fails here. The order matters too,
        // as tools are read by position.
        EXPECT_EQ((std::vector<ToolShown>{{5123, "Reload", "Reload Data"}, {5009, "Help", "Help"}}), Tools(c.page));
        // Help has nothing to show here; without a unit a reload reads nothing.
        zemMessageRecorder boxes;
        Press(5009);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_FALSE(c.page->Reload());
        EXPECT_TRUE(boxes.Boxes().empty());
        bar->Destroy();
    }
}

TEST_F(zemDebugWindowsTest, ScriptDebug_UnwrappedMonospaceReadOnlyViewAndTools)
{
    auto* page = new zemScriptDebugWnd(nullptr, frame);
    wxTextCtrl* view = page->GetView();
    EXPECT_TRUE(view->IsMultiLine());
    EXPECT_FALSE(view->IsEditable());
    EXPECT_TRUE(view->HasFlag(wxTE_DONTWRAP)) << "long lines scroll sideways";
    EXPECT_EQ(wxFONTFAMILY_TELETYPE, view->GetFont().GetFamily());
    EXPECT_EQ("", view->GetValue()) << "nothing is read when built";
    // Unlike the list pages, this one has Clear in second place and no Help.
    EXPECT_EQ((std::vector<ToolShown>{{5123, "Reload", "Reload Data"}, {5034, "Clear", "Clear the script debug"}}),
              Tools(page));
    zemMessageRecorder boxes;
    Press(5034);
    EXPECT_FALSE(page->Reload());
    EXPECT_TRUE(boxes.Boxes().empty()) << "without a unit there is nothing to tell";
}
