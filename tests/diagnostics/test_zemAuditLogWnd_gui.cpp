/*
 * Runs the log window, its grid and its renderer inside a real frame, with a fake host that
 * supplies the pictures. The fixture's Window function decodes a generated log into a new window
 * and fills the grid; the tests then send clicks, draw cells into a bitmap or resize. Records
 * alternate, so even rows have nothing to expand and odd rows do. Pictures are told apart by their
 * red value, which lets a drawn pixel show which icon was used.
 */
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/rawbmp.h>
#include <wx/toolbar.h>

#include "diagnostics/zemAuditLogCellRenderer.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "zemAuditTestUnit.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

using namespace zemSimAudit;

namespace
{
// Every named picture a colour of its own, so a test can tell them apart.
class PictureHost : public zemFakeMainCallback
{
public:
    // Makes a picture the first time its name is asked for and returns the same one afterwards.
    // The red value grows by 30 per name: 40, 70, 100 and so on. The ninth name gives 280, which
    // wraps to 24 and still differs from the others. The map owns the bitmaps, so callers must not
    // delete them.
    wxBitmap* GetResourceBitmap(wxString name) override
    {
        auto it = pictures.find(name);
        if (it == pictures.end())
        {
            wxImage image(16, 16);
            const unsigned char shade = (unsigned char)(40 + 30 * pictures.size());
            image.SetRGB(wxRect(0, 0, 16, 16), shade, 0, 0);
            it = pictures.emplace(name, std::make_unique<wxBitmap>(image)).first;
        }
        return it->second.get();
    }
    unsigned char RedOf(const wxString& name) { return GetResourceBitmap(name)->ConvertToImage().GetRed(0, 0); }
    std::map<wxString, std::unique_ptr<wxBitmap>> pictures;
};

class AuditLogWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "audit", wxDefaultPosition, wxSize(800, 600));
    }
    void TearDown() override
    {
        // TearDown runs even if SetUp ended early, and then there is no frame yet.
        if (frame)
        {
            // Destroy only queues a top-level window for deletion, so the children are destroyed
            // at once, while the host and the unit they may use still exist.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    // A window of `count` records, alternately a plain event and a user text.
    zemAuditLogWnd* Window(int count, int flags = 0)
    {
        // The null first argument means that no unit is connected; the records are put in by hand
        // below.
        auto* window = new zemAuditLogWnd(nullptr, frame, flags);
        std::vector<uint8_t> log;
        for (int i = 0; i < count; ++i)
        {
            const std::vector<uint8_t> r = i % 2 ? Record(5, 0, TextPayload(u"Ann", u"changed")) : Record(1, 1, {});
            log.insert(log.end(), r.begin(), r.end());
        }
        window->GetRecords() = u.Decode(log);
        window->SetSize(400, 300);
        window->Show();
        frame->Show();
        // Called after the window has its size, because the text column's width is worked out from
        // the grid's client width.
        window->UpdateGrid();
        return window;
    }
    // CellToRect gives positions in the unscrolled grid, whereas a mouse event carries positions
    // in the visible window, so the corner is converted before the offset is added. ProcessEvent
    // runs the handlers before it returns, so the result can be checked right away.
    static void Click(zemAuditLogWnd* window, int row, int col, wxPoint offset)
    {
        wxGrid* grid = window->GetGrid();
        const wxPoint at = grid->CalcScrolledPosition(grid->CellToRect(row, col).GetPosition()) + offset;
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col, at.x, at.y);
        grid->GetEventHandler()->ProcessEvent(click);
    }

    PictureHost host;
    // Declared after the host it points to, so it is destroyed first.
    zemScopedMainCallback scoped{&host};
    zemAuditTestUnit u;
    wxFrame* frame = nullptr;
};

std::vector<int> ToolIds(wxToolBar* bar)
{
    std::vector<int> ids;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        if (!bar->GetToolByPos(int(i))->IsSeparator())
            ids.push_back(bar->GetToolByPos(int(i))->GetId());
    return ids;
}
} // namespace

TEST_F(AuditLogWndTest, ToolBar_ReloadOnlyForAUnitsLog)
{
    for (int flags : {0, 1})
    {
        zemAuditLogWnd* window = Window(0, flags);
        wxToolBar* bar = new wxToolBar(frame, wxID_ANY);
        window->CreateToolBar(bar, frame);
        const std::vector<int> expected =
            flags ? std::vector<int>{5003, 5010, 5013, 5009} : std::vector<int>{5003, 5010, 5013, 5123, 5009};
        EXPECT_EQ(expected, ToolIds(bar)) << flags;
        // With flags set there is no reload tool to look up; the text is then compared with itself
        // and the check passes.
        EXPECT_EQ("Reload Data", flags ? wxString("Reload Data") : bar->FindById(5123)->GetShortHelp());
        bar->Destroy();
    }
}

TEST_F(AuditLogWndTest, UpdateGrid_OneRowPerRecordColumnsSizedNothingSelected)
{
    zemAuditLogWnd* window = Window(5);
    wxGrid* grid = window->GetGrid();
    EXPECT_EQ(5, grid->GetNumberRows());
    EXPECT_EQ(3, grid->GetNumberCols());
    EXPECT_EQ(-1, window->GetSelectedRow());
    EXPECT_GE(window->GetTimeColumnWidth(), 150);
    EXPECT_EQ(window->GetTimeColumnWidth(), grid->GetColSize(0));
    EXPECT_EQ(20, grid->GetColSize(2));
    // Uses the measured time column, not the minimum of 150, as a wide font may need more.
    EXPECT_EQ(zemAuditLogWnd::TextColumnWidth(grid->GetClientSize().x, window->GetTimeColumnWidth()),
              grid->GetColSize(1));
    EXPECT_EQ(window->GetLineHeight(), grid->GetDefaultRowSize());
    EXPECT_GE(window->GetLineHeight(), 16);
    EXPECT_GE(window->GetValueRowHeight(), 16);
}

TEST_F(AuditLogWndTest, Click_IconZoneTogglesElsewhereSelectsAlsoScrolled)
{
    zemAuditLogWnd* window = Window(200);
    wxGrid* grid = window->GetGrid();
    const int row = 151; // a user text
    window->ToggleRow(row);
    ASSERT_EQ(1, window->GetRowStates()[row].expanded);
    EXPECT_EQ(window->GetExpandedRowHeight(row), grid->GetRowSize(row));
    grid->MakeCellVisible(row, 0);
    // Without real scrolling the clicks below would prove nothing about converting positions.
    ASSERT_GT(grid->GetScrollPos(wxVERTICAL), 0);

    // Offset 30 lies below the icon zone but still inside the row, which is tall enough because it
    // was expanded first.
    Click(window, row, 0, wxPoint(5, 30));
    EXPECT_EQ(row, window->GetSelectedRow());
    EXPECT_EQ(1, window->GetRowStates()[row].expanded) << "below the icon: selected, not toggled";
    EXPECT_EQ(1, window->GetRowStates()[row].selected);

    Click(window, row, 0, wxPoint(5, 5));
    EXPECT_EQ(0, window->GetRowStates()[row].expanded);
    EXPECT_EQ(grid->GetDefaultRowSize(), grid->GetRowSize(row));

    // A plain event has nothing to expand: the click selects it only.
    Click(window, row - 1, 2, wxPoint(15, 5));
    EXPECT_EQ(row - 1, window->GetSelectedRow());
    EXPECT_EQ(0, window->GetRowStates()[row].selected);
    EXPECT_EQ(0, window->GetRowStates()[row - 1].expanded);
    EXPECT_EQ(grid->GetDefaultRowSize(), grid->GetRowSize(row - 1));
}

TEST_F(AuditLogWndTest, Renderer_IconsByRowStateAndTallCellsDrawnDirectly)
{
    zemAuditLogWnd* window = Window(2);
    // The first argument stands for a selected row and picks normal or disabled; the second stands
    // for expanded and picks minus or plus.
    EXPECT_EQ(host.RedOf("png_16/disabled/Plus16.png"), window->GetIcon(false, false).ConvertToImage().GetRed(0, 0));
    EXPECT_EQ(host.RedOf("png_16/normal/Plus16.png"), window->GetIcon(true, false).ConvertToImage().GetRed(0, 0));
    EXPECT_EQ(host.RedOf("png_16/normal/Minus16.png"), window->GetIcon(true, true).ConvertToImage().GetRed(0, 0));
    EXPECT_EQ(host.RedOf("png_16/disabled/Minus16.png"), window->GetIcon(false, true).ConvertToImage().GetRed(0, 0));

    zemAuditLogCellRenderer* renderer = window->GetRenderer();
    ASSERT_NE(nullptr, renderer);
    wxBitmap target(300, 800);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxGridCellAttr* attr = window->GetGrid()->GetOrCreateCellAttr(1, 0);
    // Row 1, a user text, collapsed and not selected: the disabled plus at (x + 3, y + 1).
    renderer->Draw(*window->GetGrid(), *attr, dc, wxRect(10, 20, 150, 40), 1, 0, false);
    EXPECT_FALSE(renderer->LastCellWasDirect());
    // A 700 pixel cell has to be drawn straight to the target, the 40 pixel one before it not.
    // Both must show the same icon.
    renderer->Draw(*window->GetGrid(), *attr, dc, wxRect(10, 70, 150, 700), 1, 0, false);
    EXPECT_TRUE(renderer->LastCellWasDirect());
    // GetOrCreateCellAttr hands over a reference that the caller has to release.
    attr->DecRef();
    // The bitmap has to leave the device context before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage drawn = target.ConvertToImage();
    // Samples a point four pixels inside the icon: x is 10 + 3 + 4 = 17 and y is 20 + 1 + 4 = 25.
    EXPECT_EQ(host.RedOf("png_16/disabled/Plus16.png"), drawn.GetRed(10 + 3 + 4, 20 + 1 + 4));
    EXPECT_EQ(host.RedOf("png_16/disabled/Plus16.png"), drawn.GetRed(10 + 3 + 4, 70 + 1 + 4));
    // The top line in the line colour, the rest of the cell in the odd row's grey.
    EXPECT_EQ(150, drawn.GetGreen(100, 20));
    // Green tells the parts apart: 150 for the line, 230 for an odd row, 0 for the pictures and
    // 255 for the untouched background.
    EXPECT_EQ(230, drawn.GetGreen(100, 55));
}

TEST_F(AuditLogWndTest, Reload_WithoutAUnitFailsAndKeepsTheRows)
{
    zemAuditLogWnd* window = Window(3);
    EXPECT_FALSE(window->Reload());
    EXPECT_EQ(3u, window->GetRecords().size());
    EXPECT_EQ(3, window->GetGrid()->GetNumberRows());
}

TEST_F(AuditLogWndTest, Resize_ToAnySizeGivesTheGridsScrollBarsRoom)
{
    // Regression: squeezed to a few pixels, as a tab is while it opens, the
    // grid handed its scroll bars a negative size and GTK printed a critical.
    zemAuditLogWnd* window = Window(60);
    // Squeezes height and width separately, then both, down to nothing. The list ends with the
    // roomy size again, which the last check needs.
    for (const wxSize& size : {wxSize(400, 300), wxSize(400, 12), wxSize(12, 300), wxSize(1, 1), wxSize(30, 30),
                               wxSize(0, 0), wxSize(400, 300)})
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        window->SetSize(size);
        window->Refresh();
        window->Update();
        // Several rounds, since handling one layout or scroll bar event can queue another.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
    }
    EXPECT_EQ(window->GetClientSize(), window->GetGrid()->GetSize()) << "a roomy window's grid fills it";
}
