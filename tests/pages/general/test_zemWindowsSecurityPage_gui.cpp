#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include "pages/general/zemWindowsSecurityPage.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "zemGeneralPagesFixture.h"
#include "zemRecordFixture.h"

namespace
{
using Page = zemWindowsSecurityPage;

class zemWindowsSecurityPageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        if (IsSkipped())
            return;
        t->unit->SetStreamConfiguration(0x010101, 0); // three gas streams
        ASSERT_EQ(t->unit->GetStreamCount(), 3);
        if (zemSetupBlock* old = Current().FindBlock(zemMakeTag("SECU")))
        {
            Current().RemoveBlock(old);
            delete old;
        }
    }
    Page* Open() { return Host<Page>(27, "zemWindowsSecurityPage", "Config Security"); }
    zemWindowsSecuityBlock* Block() { return Find<zemWindowsSecuityBlock>("SECU"); }
    static size_t RowOf(Page* page, const wxString& label)
    {
        for (size_t i = 0; i < page->GetRows().size(); ++i)
            if (page->GetRows()[i].label == label)
                return i;
        return size_t(-1);
    }
};

TEST_F(zemWindowsSecurityPageTest, Extract_AddsAnEmptyBlockAndStoreWritesEveryListedPage)
{
    auto* page = Open();
    ASSERT_NE(Block(), nullptr); // added on loading
    ASSERT_EQ(page->GetRows().size(), 2u + 16u + 3u * 17u);
    for (const Page::Row& row : page->GetRows())
        EXPECT_EQ(row.choice->GetValue(), "Editable") << row.label;

    const size_t units2 = RowOf(page, "Units (stream 2):");
    ASSERT_LT(units2, page->GetRows().size());
    EXPECT_EQ(page->GetRows()[units2].pageId, 0x0200000Cu);
    page->SelectLevel(units2, 2);
    ASSERT_TRUE(page->Validate());
    page->Store();
    for (const Page::Row& row : page->GetRows())
    {
        const std::unique_ptr<zemSetupBlock> copy(Block()->Clone());
        EXPECT_EQ(dynamic_cast<zemWindowsSecuityBlock*>(copy.get())->GetPageAccess(row.pageId),
                  row.pageId == 0x0200000Cu ? 2u : 0u)
            << row.label;
    }
    // Entries for every listed page: 68 distinct ids, Settings and Meter Stats sharing one.
    EXPECT_EQ(Block()->GetCachedSize(), 16u + 4u + 8u * 68u);
}

TEST_F(zemWindowsSecurityPageTest, Levels_ColourTheRowAtOnce)
{
    auto* page = Open();
    const size_t row = RowOf(page, "FAT Check:");
    ASSERT_LT(row, page->GetRows().size());
    page->SelectLevel(row, 2);
    EXPECT_EQ(page->GetRows()[row].panel->GetBackgroundColour(), Page::HIDDEN_COLOUR);
    page->SelectLevel(row, 1);
    EXPECT_EQ(page->GetRows()[row].panel->GetBackgroundColour(), Page::READ_ONLY_COLOUR);
    page->SelectLevel(row, 0);
    EXPECT_FALSE(page->GetRows()[row].panel->UseBgCol()); // back to the default colour
}

// Settings and Meter Stats share page id 10; the Settings row used to show no
// level and a choice made in it was lost on Store.
TEST_F(zemWindowsSecurityPageTest, SharedPageId_BothRowsShowAndStoreTheSameLevel)
{
    zemFindOrAddBlock(&Current(), zemMakeTag("SECU"));
    Block()->SetPageAccess(10, 1);
    auto* page = Open();
    const size_t settings = RowOf(page, "Settings:");
    const size_t stats = RowOf(page, "Meter Stats<br>variable frequency:");
    ASSERT_LT(settings, page->GetRows().size());
    ASSERT_LT(stats, page->GetRows().size());
    EXPECT_EQ(page->GetRows()[settings].choice->GetValue(), "Read only");
    EXPECT_EQ(page->GetRows()[stats].choice->GetValue(), "Read only");

    page->SelectLevel(settings, 2);
    EXPECT_EQ(page->GetRows()[stats].choice->GetSelection(), 2);
    page->Store();
    EXPECT_EQ(Block()->GetPageAccess(10), 2u);
}

TEST_F(zemWindowsSecurityPageTest, Print_ListsOneRowPerPageIdWithItsLevel)
{
    auto* page = Open();
    page->SelectLevel(RowOf(page, "Watchdog:"), 1);
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 2u + 68u);
    EXPECT_EQ(rows[0], (std::vector<wxString>{"Page Name:", "State:"}));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2], (std::vector<wxString>{"Hardware:", "Editable"})); // by page id: 2 comes first
    const auto watchdog = std::find(rows.begin(), rows.end(), std::vector<wxString>{"Watchdog:", "Read only"});
    EXPECT_NE(watchdog, rows.end());
    // The title's line break prints as a space ("Meter Statsvariable frequency" before).
    const auto stats = std::find_if(rows.begin(), rows.end(), [](const std::vector<wxString>& row) {
        return !row.empty() && row[0].Contains("Meter Stats");
    });
    ASSERT_NE(stats, rows.end());
    EXPECT_EQ("Meter Stats variable frequency:", (*stats)[0]);
}

TEST_F(zemWindowsSecurityPageTest, Import_CopiesListedLevelsAndZeroesThoseTheSourceLacks)
{
    zemFindOrAddBlock(&Current(), zemMakeTag("SECU"));
    Block()->SetPageAccess(0x0300000C, 2);
    Block()->SetPageAccess(25, 1);

    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    other.host.rights = 0xFFFFFFFFu & ~0x2000u; // the services now in place; no Calculation Code row
    auto* theirs =
        dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(other.unit->GetSetupData(), zemMakeTag("SECU")));
    theirs->SetPageAccess(50, 1);
    theirs->SetPageAccess(25, 2);

    Page target, source;
    target.SetUnit(t->unit);
    target.SetTargetSetup(&Current());
    source.SetTargetSetup(other.unit->GetSetupData());
    ASSERT_TRUE(target.AttachSource(&source, nullptr));
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Block()->GetPageAccess(50), 1u);
    EXPECT_EQ(Block()->GetPageAccess(0x0300000C), 0u); // the source has no stream-3 entry
    EXPECT_EQ(Block()->GetPageAccess(25), 1u);         // not listed for this user: left alone
}
} // namespace

TEST_F(zemWindowsSecurityPageTest, Layout_HeadingsAreWholeAndALineBreakInATitleIsDrawn)
{
    // Regression: "Meter Stats<br>variable frequency" showed raw, and the
    // large headings were clipped at the height of the normal font.
    auto* page = Open();
    int headings = 0;
    for (wxWindow* child : page->GetChildren())
    {
        auto* heading = dynamic_cast<wxStaticText*>(child);
        if (!heading || heading->GetFont().GetWeight() != wxFONTWEIGHT_BOLD)
            continue;
        ++headings;
        EXPECT_GE(heading->GetEffectiveMinSize().y, heading->GetTextExtent(heading->GetLabel()).y)
            << heading->GetLabel();
    }
    EXPECT_GE(headings, 2);

    const size_t stats = RowOf(page, "Meter Stats<br>variable frequency:");
    ASSERT_LT(stats, page->GetRows().size());
    wxWindow* label = nullptr;
    for (wxWindow* child : page->GetRows()[stats].panel->GetChildren())
        if (child->GetLabel().Contains("Meter Stats"))
            label = child;
    ASSERT_NE(nullptr, label);
    const int line = label->GetTextExtent("Meter Stats").y;
    EXPECT_GE(2 * label->GetBestSize().y, 3 * line) << "drawn on two lines";
    EXPECT_LT(label->GetBestSize().x, label->GetTextExtent("Meter Stats<br>variable frequency:").x)
        << "the markup is not drawn";
}

// The page was offered by the right and the switches of the moment it was
// built and stored whatever they became; then it judged the switches of the
// last setup read. Both ways that change the levels, leaving the page and
// importing the part, now take the right as it is then and a connected
// unit's switches as the unit reads them then.
TEST_F(zemWindowsSecurityPageTest, StoreAndImport_AskForTheRightAndTheSwitchesWhenTheyChangeTheLevels)
{
    const wxString noRight = "You are not allowed to change the configuration security: the right \"Edit "
                             "Configuration Security\" is missing.";
    const wxString secure = "Flow computer is fully or partially secure, the configuration security cannot be changed.";
    zemSimUnit sim;
    zemSimTcpServer server(sim);
    ASSERT_TRUE(server.Start());
    zemRunningCallback host; // runs the read of the switches
    zemScopedMainCallback scoped(&host);
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    auto* theirs =
        dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(other.unit->GetSetupData(), zemMakeTag("SECU")));
    theirs->SetPageAccess(84, 1);
    zemSetMainCallback(&host);

    struct Case
    {
        const char* change;
        bool connected;
        unsigned int rightsLeft;
        uint8_t unitSwitches;   // what the unit has when the levels change
        uint8_t storedSwitches; // what the last setup read found
        wxString refusal;       // empty: changed
    } const cases[] = {
        // Offline first: the unit is connected once, for the rest.
        {"the right taken away", false, 0xFFFFFFFFu & ~0x20u, 0x00, 0x00, noRight},
        {"switches of an offline unit", false, 0xFFFFFFFFu, 0x0C, 0x0C, ""},
        {"one switch set since the read", true, 0xFFFFFFFFu, 0x04, 0x00, secure},
        {"the other switch set since the read", true, 0xFFFFFFFFu, 0x08, 0x00, secure},
        {"both switches set since the read", true, 0xFFFFFFFFu, 0x0C, 0x00, secure},
        {"the right taken away, connected", true, 0xFFFFFFFFu & ~0x20u, 0x00, 0x00, noRight},
        {"switches cleared since the read", true, 0xFFFFFFFFu, 0x00, 0x04, ""},
        {"nothing", true, 0xFFFFFFFFu, 0x00, 0x00, ""},
    };
    zemMessageRecorder boxes;
    for (const Case& c : cases)
        for (const char* way : {"Store", "Import"})
        {
            SCOPED_TRACE(std::string(way) + ": " + c.change);
            if (c.connected && t->unit->IsOffline())
            {
                zemMessageRecorder quiet; // no channel to read the setup through
                t->unit->Connect();
                t->unit->SetUnitInfo(new zemSimUnitInfo(server.Port()));
            }
            host.rights = 0xFFFFFFFFu;
            t->unit->SetSecuritySwitches(0);
            auto* page = Open();
            ASSERT_NE(nullptr, Block());
            Block()->SetPageAccess(84, 0);
            const size_t row = RowOf(page, "Watchdog:");
            ASSERT_LT(row, page->GetRows().size());
            page->SelectLevel(row, 1);
            host.rights = c.rightsLeft;
            t->unit->SetSecuritySwitches(c.storedSwitches);
            {
                std::lock_guard<std::recursive_mutex> lock(sim.Lock());
                sim.GetState().securitySwitches = c.unitSwitches;
            }
            sim.ClearRequests();
            const size_t before = boxes.Boxes().size();
            if (std::string(way) == "Store")
                page->Store();
            else
            {
                Page source;
                source.SetTargetSetup(other.unit->GetSetupData());
                Page target;
                target.SetUnit(t->unit);
                target.SetTargetSetup(&Current());
                ASSERT_TRUE(target.AttachSource(&source, nullptr));
                EXPECT_TRUE(target.Import()) << "a refused part leaves the rest of the import";
            }
            EXPECT_EQ(c.refusal.empty() ? 1u : 0u, Block()->GetPageAccess(84));
            if (c.refusal.empty())
            {
                EXPECT_EQ(before, boxes.Boxes().size());
            }
            else
            {
                ASSERT_EQ(before + 1, boxes.Boxes().size());
                EXPECT_EQ(c.refusal, boxes.Boxes().back().message);
            }
            // A connected unit is asked once; an offline one, or a user without the right, not at all.
            EXPECT_EQ(c.connected && c.rightsLeft == 0xFFFFFFFFu ? 1u : 0u, sim.Requests().size());
        }
    // An unchanged page stores nothing and says nothing, whatever the rights.
    host.rights = 0xFFFFFFFFu;
    auto* unchanged = Open();
    host.rights = 0;
    const size_t before = boxes.Boxes().size();
    unchanged->Store();
    EXPECT_EQ(before, boxes.Boxes().size());
}
