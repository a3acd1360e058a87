// The real program with the real plug-in against the simulated unit over
// TCP: pages shown in the setup window of a desktop-sized unit window show
// their texts whole.
#include <functional>

#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "common/threads/zemProgressWindow.h"

#include "pages/hardware/zemEthernetPanels.h"
#include "pages/hardware/zemEthernetSetup.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "ui/setupwindow/zemSetupSummaryPage.h"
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
        return zemSetupSweep::ShowPage(setupWnd, tab, title);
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

// The height of each progress window's bar as it opens, and of its window.
class GaugeHeights : public wxModalDialogHook
{
public:
    std::vector<std::pair<int, int>> drawnAndWindow;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* progress = dynamic_cast<zemProgressWindow*>(dialog))
            drawnAndWindow.emplace_back(progress->GetGauge()->GetBestSize().y, progress->GetGauge()->GetSize().y);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(zemPageLayoutEndToEnd, Gauges_DrawTheirBarsAsHighAsTheirWindows)
{
    // Regression: GTK drew every gauge's bar at its own height of a few
    // pixels: the progress window's bar and the usage bars of the summary
    // were lines 3 pixels high in windows of 12.
    GaugeHeights progress;
    progress.Register();
    setup->StoreImage(DefaultSetupImage());
    zemSetupTabWnd* setupWnd = ReadSetup();
    progress.Unregister();
    ASSERT_NE(nullptr, setupWnd);
    wxGetTopLevelParent(window)->SetSize(1600, 1000);
    Settle();
    auto* summary = static_cast<zemSetupSummaryPage*>(setupWnd->GetCurrentPage());
    ASSERT_NE(nullptr, summary);
    std::vector<std::pair<int, int>> gauges = progress.drawnAndWindow;
    ASSERT_FALSE(gauges.empty()) << "no progress window opened";
    for (wxGauge* gauge : {summary->GetSetupGauge(), summary->GetLogGauge()})
        gauges.emplace_back(gauge->GetBestSize().y, gauge->GetSize().y);
    // GTK draws the bar at the height it asks for, centred in the window.
    for (size_t i = 0; i < gauges.size(); ++i)
    {
        EXPECT_GE(gauges[i].first, 10) << "gauge " << i;
        EXPECT_GE(gauges[i].first, gauges[i].second) << "gauge " << i;
    }
}
} // namespace zemPageLayout
