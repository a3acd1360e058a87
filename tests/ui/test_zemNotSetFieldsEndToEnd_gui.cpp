// The real program against the simulated unit: a number field that holds
// "not set" (a Z table's cell "no value") shows the teal checkerboard on the
// screen, read back from the display's own pixels.
#include <dlfcn.h>

#include <functional>

#include <wx/notebook.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemHugeTablePage.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemGenericPageRules.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupSweep.h"

// Last: the display's headers define macros (None, Bool) the others use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zemNotSetFields
{
using namespace zemSetupWindowDriver;
using Page = zemGenericPage;

// The colours of the display's pixels in a rectangle of the screen, read
// from the display server (what the user sees), 0xRRGGBB each row by row.
std::vector<std::vector<uint32_t>> ScreenPixels(const wxRect& area)
{
    std::vector<std::vector<uint32_t>> rows;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11)
        return rows;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    auto image = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(x11, "XGetImage"));
    auto root = reinterpret_cast<Window (*)(Display*)>(dlsym(x11, "XDefaultRootWindow"));
    Display* display = open && close && image && root ? open(nullptr) : nullptr;
    if (!display)
        return rows;
    if (XImage* shot =
            image(display, root(display), area.x, area.y, unsigned(area.width), unsigned(area.height), ~0UL, ZPixmap))
    {
        for (int y = 0; y < area.height; ++y)
        {
            rows.emplace_back();
            for (int x = 0; x < area.width; ++x)
                rows.back().push_back(uint32_t(shot->f.get_pixel(shot, x, y) & 0xFFFFFF));
        }
        shot->f.destroy_image(shot);
    }
    close(display);
    return rows;
}

// What the field shows inside its frame, in words: "checkerboard" for the
// teal and light cyan squares of two pixels, aligned on the field;
// "no teal" when none of its pixels is teal; else "something else".
std::string Shown(wxWindow* field)
{
    field->Refresh();
    field->Update();
    for (int i = 0; i < 5; ++i)
        wxYield();
    const wxRect outer = field->GetScreenRect();
    // Inside the frame and the padding, a whole number of squares.
    const wxRect inner(outer.x + 6, outer.y + 6, std::min(32, outer.width - 12), std::min(12, outer.height - 12));
    const std::vector<std::vector<uint32_t>> pixels = ScreenPixels(inner);
    if (pixels.empty() || inner.width < 8 || inner.height < 4)
        return "no pixels";
    constexpr uint32_t teal = 0x008080, cyan = 0xC0FFFF;
    bool anyTeal = false, board = true;
    for (int y = 0; y < inner.height; ++y)
        for (int x = 0; x < inner.width; ++x)
        {
            const uint32_t pixel = pixels[size_t(y)][size_t(x)];
            anyTeal = anyTeal || pixel == teal;
            // Teal where the two-pixel column and row have the same parity,
            // counted from the field's own corner.
            const int column = (inner.x + x - outer.x) / 2, row = (inner.y + y - outer.y) / 2;
            board = board && pixel == ((column + row) % 2 == 0 ? teal : cyan);
        }
    return board ? "checkerboard" : anyTeal ? "something else" : "no teal";
}

class zemNotSetFieldsEndToEnd : public zemReadSetupEndToEnd
{
};

TEST_F(zemNotSetFieldsEndToEnd, NotSetFields_ShowTheCheckerboardOnTheScreen)
{
    // Regression: "not set" showed "--------" in black on white: the
    // checkerboard was painted in a handler GTK's own entry never calls.
    setup->StoreImage(DefaultSetupImage([](zemFlowComputer& unit) {
        zemFCIdManager& ids = *unit.GetIdManager();
        // Line density calculated with a Z table: the Z Table page is shown.
        ids.FindByName("id_spv_line_density_select0", false)->GetValue()->SetUInt(2);
        ids.FindByName("id_spv_line_density_z_factor_select", false)->GetValue()->SetUInt(8);
    }));
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    wxGetTopLevelParent(window)->SetSize(1280, 1000);
    Settle();

    std::map<std::string, std::string> found;
    // The generic pages' number fields: one the setup holds "not set", one
    // set "not set" with Invalidate, and that one set back to its number.
    auto* page = static_cast<zemGenericPage*>(zemSetupSweep::ShowPage(setupWnd, "Stream 1", "Relative Density"));
    ASSERT_NE(nullptr, page);
    Page::zemGenericNumEdit *notSet = nullptr, *mayInvalidate = nullptr;
    for (GenericPageRow* row : page->GetRows())
        if (auto* field = dynamic_cast<Page::zemGenericNumEdit*>(row->valueControl); field && field->IsShownOnScreen())
        {
            if (field->IsInvalid() && !notSet)
                notSet = field;
            else if (!field->IsInvalid() && field->MayInvalidate() && !mayInvalidate)
                mayInvalidate = field;
        }
    ASSERT_NE(nullptr, notSet);
    ASSERT_NE(nullptr, mayInvalidate);
    found["field stored not set"] = Shown(notSet);
    wxCommandEvent invalidate(wxEVT_MENU, Page::zemGenericNumEdit::ID_INVALIDATE);
    mayInvalidate->OnInvalidate(invalidate);
    found["field set not set with Invalidate"] = Shown(mayInvalidate);
    wxCommandEvent back(wxEVT_MENU, Page::zemGenericNumEdit::ID_SET_TO_DEFAULT);
    mayInvalidate->OnSetToDefault(back);
    found["field set to default again"] = Shown(mayInvalidate);

    // A Z table cell set "no value" with Invalidate.
    zemPage* table = zemSetupSweep::ShowPage(setupWnd, "Stream 1", "Z Table");
    ASSERT_NE(nullptr, table);
    zemHugeTablePage::zemNumEditInvalid* cell = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* window) {
        if (auto* field = dynamic_cast<zemHugeTablePage::zemNumEditInvalid*>(window))
            if (!cell && field->IsShownOnScreen() && field->CanInvalidate() && !field->IsInvalid())
                cell = field;
        for (wxWindow* child : window->GetChildren())
            find(child);
    };
    find(table);
    ASSERT_NE(nullptr, cell);
    wxCommandEvent noValue(wxEVT_MENU, zemHugeTablePage::zemNumEditInvalid::ID_INVALIDATE);
    cell->OnInvalidate(noValue);
    ASSERT_TRUE(cell->IsInvalid());
    found["Z table cell set no value with Invalidate"] = Shown(cell);

    const std::map<std::string, std::string> expected = {
        {"field stored not set", "checkerboard"},
        {"field set not set with Invalidate", "checkerboard"},
        {"field set to default again", "no teal"},
        {"Z table cell set no value with Invalidate", "checkerboard"},
    };
    EXPECT_EQ(expected, found);
}
} // namespace zemNotSetFields
