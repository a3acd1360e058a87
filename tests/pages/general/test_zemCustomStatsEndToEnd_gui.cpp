// The real program with the real plug-in against the simulated unit over
// TCP: a statistics item made on the "Custom Stats" page, uploaded and read
// again.
#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include "../../ui/zemSetupWindowDriver.h"
#include "../../views/zemProgramFixture.h"
#include "../../setup/zemCustomIdSeed.h"
#include "pages/general/zemCustomStatsPage.h"
#include "setup/zemSetupData.h"
#include "ui/zemIDComboBox.h"
#include "ui/zemPageList.h"
#include "ui/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"

namespace
{
constexpr uint32_t kCustomStatsPage = 104;
using zemCustomStatsEndToEnd = zemProgramEndToEnd;
using namespace zemSetupWindowDriver;

zemCustomStatsPage* ShowCustomStats(zemSetupTabWnd* setup)
{
    // The steps depend on each other: the "General" tab is opened, the page is selected in it, and
    // the child of the current page is read. Null comes back if one of them finds nothing or the
    // child is another page.
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !ClickTab(book, "General"))
        return nullptr;
    zemPageClassInfo* info = setup->FindPageInfo(kCustomStatsPage);
    if (!info)
        return nullptr;
    setup->SelectPage(info);
    auto* general = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
    return general ? dynamic_cast<zemCustomStatsPage*>(general->GetChildPage()) : nullptr;
}

void Choose(zemCustomStatsPage* page, zemIDComboBox* chooser, zemIdType* id)
{
    // The event is sent by hand after the id is set, and its handler has finished when Choose
    // returns.
    chooser->SetSelectedId(id);
    wxCommandEvent event(wxEVT_COMBOBOX, chooser->GetId());
    event.SetEventObject(chooser);
    page->GetEventHandler()->ProcessEvent(event);
}

bool Holds(const std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes)
{
    // The search is by content at whatever offset, so it does not tell which field the bytes
    // belong to.
    return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
}
} // namespace

// The test drives the connection window itself: it reads the setup through the menu, edits and
// uploads, closes the setup tab and reads once more.
TEST_F(zemCustomStatsEndToEnd, Upload_AnItemWhoseHourlyMinimumGoesToACustomIdComesBackOnTheNextRead)
{
    // The unit's setup holds two custom ids, 6102 and 6103 "Hour min".
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemSeedCustomIds(*unit.GetSetupData(), *unit.GetIdManager(), {"spare", "hour_min"});
    });
    ASSERT_FALSE(image.empty());
    // High byte first: 0x17 * 256 + 0xD7 = 5888 + 215 = 6103.
    const std::vector<uint8_t> output{0x17, 0xD7, 0x00, 0x00}; // 6103, element 0
    setup->StoreImage(image);

    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = SetupWindow(window);
    // The message is built only on failure. It shows the last text reported, or nothing if there
    // was none, since back() must not be called on an empty list.
    ASSERT_NE(nullptr, setupWnd) << (Texts().empty() ? "" : Texts().back().utf8_string());
    Settle();

    zemCustomStatsPage* page = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, page);
    Settle();
    zemFCIdManager& ids = *page->GetUnit()->GetIdManager();
    ASSERT_EQ(ids.FindById(6103, 0)->GetUniqueName(), "cust_id_hour_min") << "the read registered the custom ids";
    EXPECT_TRUE(page->GetItems().empty());
    wxCommandEvent add(wxEVT_BUTTON, zemCustomStatsPage::ID_ADD);
    page->AddItem(add);
    Choose(page, page->GetInputChooser(), ids.FindById(64, 0));
    Choose(page, page->GetOutputChooser(2, 0), ids.FindById(6103, 0));
    ASSERT_EQ(page->GetItems().size(), 1u);
    // A copy is kept because closing the tab ends the page that owns the item.
    const zemIdReference input = page->GetItems()[0].input;
    // A nonzero number makes the later comparison meaningful: two unset inputs would be equal as
    // well.
    ASSERT_NE(input.GetIdNumber(), 0);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(Holds(setup->StoredImage(), output)) << "the unit stored the item's output";

    Tool(window, zemID_TOOL_CLOSE_TAB);
    // The old setup window must be gone first, or the lookup after the second read could return it
    // and the test would compare the page with itself.
    ASSERT_EQ(nullptr, SetupWindow(window));
    Press(menu, zemID_OPS_READ_SETUP);
    setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd);
    Settle();
    page = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(page->GetItems().size(), 1u);
    EXPECT_EQ(page->GetItems()[0].input, input);
    EXPECT_EQ(page->GetItems()[0].outputs[size_t(zemCustomStatItem::OutputIndex(2, 0))], zemIdReference(6103, 0));
    // This goes beyond the stored number: the chooser has to find the id by that number in the
    // newly read dictionary.
    EXPECT_EQ(page->GetOutputChooser(2, 0)->GetSelectedId()->GetUniqueName(), "cust_id_hour_min");
    EXPECT_TRUE(Texts().empty());
}
