// The real program with the real plug-in against the simulated unit over
// TCP: pages shown in the setup window of a desktop-sized unit window show
// their texts whole.
#include <functional>

#include <wx/notebook.h>
#include <wx/stattext.h>

#include "pages/hardware/zemEthernetPanels.h"
#include "pages/hardware/zemEthernetSetup.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupSweep.h"

namespace zemPageLayout
{
using namespace zemSetupWindowDriver;

class zemPageLayoutEndToEnd : public zemReadSetupEndToEnd
{
protected:
    // The page at that title of the tab, shown in a unit window as large as a desktop's.
    zemPage* Show(const wxString& tab, const wxString& title)
    {
        setup->StoreImage(DefaultSetupImage());
        zemSetupTabWnd* setupWnd = ReadSetup();
        if (!setupWnd)
            return nullptr;
        wxGetTopLevelParent(window)->SetSize(1600, 1000);
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || !ClickTab(book, tab))
            return nullptr;
        Settle();
        zemPageClassInfo* info = zemSetupSweep::RecordAt(setupWnd, {title});
        if (!info)
            return nullptr;
        setupWnd->SelectPage(info);
        Settle();
        return zemSetupSweep::ShownChild(setupWnd, tab);
    }
};

TEST_F(zemPageLayoutEndToEnd, ConfigSecurity_HeadingsAreWhole)
{
    // Regression: the headings kept the height of the page's font, measured
    // before GTK styled them in their larger one, and were cut off below.
    zemPage* page = Show("General", "Config Security");
    ASSERT_NE(nullptr, page);
    std::vector<wxStaticText*> headings;
    std::function<void(wxWindow*)> find = [&](wxWindow* window) {
        if (auto* text = dynamic_cast<wxStaticText*>(window))
            if (text->GetLabel() == "Standard" || text->GetLabel() == "General")
                headings.push_back(text);
        for (wxWindow* child : window->GetChildren())
            find(child);
    };
    find(page);
    ASSERT_EQ(2u, headings.size());
    for (wxStaticText* heading : headings)
    {
        EXPECT_GE(heading->GetSize().y, heading->GetTextExtent(heading->GetLabel()).y) << heading->GetLabel();
        EXPECT_GE(heading->GetSize().y, heading->GetBestSize().y) << heading->GetLabel();
    }
}

TEST_F(zemPageLayoutEndToEnd, WebAccess_TheFieldsHoldNineCharactersAndNineBullets)
{
    // Regression: the password field showed seven and a half of the nine
    // bullets a password may have.
    auto* ethernet = static_cast<zemEthernetSetup*>(Show("Hardware", "Ethernet Port 1"));
    ASSERT_NE(nullptr, ethernet);
    const wxTreeItemId item = ethernet->FindItem("Web Access", ethernet->FindItem("Ethernet"));
    ASSERT_TRUE(item.IsOk());
    ethernet->GetTree()->SelectItem(item);
    ethernet->ShowItem(item);
    Settle();
    auto* http = dynamic_cast<zemEthernetHTTPPanel*>(ethernet->GetCurrentPanel());
    ASSERT_NE(nullptr, http);
    const struct
    {
        zemLimitedTextCtrl* field;
        wxString widest;
    } fields[] = {{http->GetUserName(), wxString('W', 9)},
                  {http->GetPassword(), wxString(wxUniChar(0x25CF), 9)},
                  {http->GetRealm(), wxString('W', 9)}};
    for (const auto& f : fields)
        EXPECT_GE(f.field->GetSize().x, f.field->GetSizeFromTextSize(f.field->GetTextExtent(f.widest).x).x) << f.widest;
}
} // namespace zemPageLayout
