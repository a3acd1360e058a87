/*
 * Checks zemReadDataReports, which offers the setup's id reports, and the two whole-area lists to
 * users with the service right, then opens and loads a window for the chosen row. The window
 * makers are replaced by lambdas that note their arguments in `made` and return a fake page, and
 * zemChoiceAnswer stands in for the choice dialog. Most tests script the rights and the row and
 * call Read; the last one runs the flow computer's own menu tool against a setup image stored in
 * the simulated unit.
 */
#include "zemRecordFixture.h"

#include <wx/frame.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "common/plugin/zemUserRights.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemSetupData.h"
#include "unit/zemDataReports.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "zemSimSetup.h"
#include "zemWindowDoubles.h"

namespace
{
// Hands out whatever list the test has put in, so one case can have reports and the next none.
class Reports : public zemDataReportSource
{
public:
    std::vector<zemDataReportDefinition> GetDataReports() override { return reports; }
    std::vector<zemDataReportDefinition> reports;
};

// What the id list window makers were asked to make.
struct Made
{
    zemFlowComputer* unit;
    wxWindow* parent;
    int kind; // 0 for a report
    wxString name;
    std::vector<zemIdType*> ids;
    zemTabPageWnd* window;
};

class DataReportsTest : public zemRecordFixture
{
protected:
    // The ids that SetUp puts into the reports are looked up in this flow computer, so it has to
    // outlive the tests that use them.
    static void SetUpTestSuite() { owner = new zemFlowComputer(); }
    static void TearDownTestSuite()
    {
        owner->Release();
        owner = nullptr;
    }

    void SetUp() override
    {
        // If this ends SetUp early, frame is still null, which is why TearDown tests it.
        ZEM_REQUIRE_GUI();
        zemRecordFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "reports");
        zemFlowComputerWindows windows;
        // Only the kind tells the two area lists apart, so the name and the ids are noted as
        // empty.
        windows.idListOverArea = [this](zemFlowComputer* unit, wxWindow* parent, int kind) -> zemTabPageWnd* {
            auto* page = new zemFakePage(frame, reloads, &deleted);
            made.push_back({unit, parent, kind, wxString(), {}, page});
            return page;
        };
        // Kind 0 is noted here, so a test can tell a report window from an area window by its
        // entry in `made`.
        windows.idListOverReport = [this](zemFlowComputer* unit, wxWindow* parent, const wxString& name,
                                          const std::vector<zemIdType*>& ids) -> zemTabPageWnd* {
            auto* page = new zemFakePage(frame, reloads, &deleted);
            made.push_back({unit, parent, 0, name, ids, page});
            return page;
        };
        installed.reset(new zemScopedFlowComputerWindows(windows));
        zemIdType* a = owner->GetIdManager()->FindById(1, 0);
        zemIdType* b = owner->GetIdManager()->FindById(2, 0);
        // The reports share id b but differ in length, so a window opened with the other report's
        // ids is noticed.
        setup.reports = {{"Hourly", {a, b}}, {"Daily", {b}}};
    }
    void TearDown() override
    {
        // The makers capture this fixture, so they are taken out before it goes.
        installed.reset();
        if (frame)
        {
            // The pages count into this fixture: they go now, not at idle time.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }

    // The setup is read through the base fixture's unit, while owner and frame are what the window
    // makers must be handed.
    zemTabPageWnd* Read() { return zemReadDataReports(*unit, setup, owner, frame); }

    static zemFlowComputer* owner;
    wxFrame* frame = nullptr;
    std::unique_ptr<zemScopedFlowComputerWindows> installed;
    Reports setup;
    // Its row is the answer given to the next dialog, with -1 for Cancel, and asked collects what
    // each dialog offered.
    zemChoiceAnswer choice;
    std::vector<Made> made;
    bool reloads = true;
    int deleted = 0;
};
zemFlowComputer* DataReportsTest::owner = nullptr;
} // namespace

// The area rows depend on ZEM_RIGHT_HIDDEN_SERVICE alone: the super user role neither adds nor
// removes them. With that right and no reports the dialog still has two rows; with neither there
// is nothing to choose, and a message takes the dialog's place.
TEST_F(DataReportsTest, ChoiceList_FollowsTheServiceRight)
{
    struct Case
    {
        unsigned rights;
        bool withReports;
        std::vector<wxString> offered; // empty: no dialog
    } cases[] = {
        {0, true, {"Hourly", "Daily"}},
        {ZEM_RIGHT_HIDDEN_SERVICE, true, {"All Active data", "All Battery data", "Hourly", "Daily"}},
        {ZEM_RIGHT_HIDDEN_SERVICE | ZEM_ROLE_SUPER_USER, false, {"All Active data", "All Battery data"}},
        {ZEM_ROLE_SUPER_USER, false, {}},
    };
    // The loop overwrites setup.reports, so the full list is kept here for the cases that need it
    // again.
    const std::vector<zemDataReportDefinition> reports = setup.reports;
    for (const Case& c : cases)
    {
        host.rights = c.rights;
        setup.reports = c.withReports ? reports : std::vector<zemDataReportDefinition>();
        choice.asked.clear();
        choice.row = -1;
        // Made anew for each case, so the box counts below start from zero.
        zemMessageRecorder box;
        EXPECT_EQ(nullptr, Read());
        if (c.offered.empty())
        {
            EXPECT_TRUE(choice.asked.empty()) << c.rights;
            ASSERT_EQ(1u, box.Boxes().size()) << c.rights;
            EXPECT_EQ("No ID Reports setup!", box.Boxes()[0].message);
            continue;
        }
        EXPECT_TRUE(box.Boxes().empty()) << c.rights;
        ASSERT_EQ(1u, choice.asked.size()) << c.rights;
        const zemChoiceAnswer::Asked& asked = choice.asked[0];
        EXPECT_EQ("Select a setup", asked.caption);
        EXPECT_EQ("Please select a setup:", asked.message);
        EXPECT_EQ(0, asked.preselected);
        EXPECT_EQ(c.offered, std::vector<wxString>(asked.choices.begin(), asked.choices.end())) << c.rights;
    }
    EXPECT_TRUE(made.empty()) << "a cancelled choice opens nothing";
}

// The row counts through the whole list offered, area rows first. With the service right row 3 is
// report 3 - 2 = 1, "Daily"; without it row 0 is already the first report, "Hourly".
TEST_F(DataReportsTest, ChosenRow_OpensItsWindowWithTheValuesRead)
{
    struct Case
    {
        unsigned rights;
        int row;
        int kind;
        const char* name;
    } cases[] = {
        {ZEM_RIGHT_HIDDEN_SERVICE, 0, ZEM_DATA_REPORT_ACTIVE, ""},
        {ZEM_RIGHT_HIDDEN_SERVICE, 1, ZEM_DATA_REPORT_BATTERY, ""},
        {ZEM_RIGHT_HIDDEN_SERVICE, 3, 0, "Daily"},
        {0, 0, 0, "Hourly"},
    };
    for (const Case& c : cases)
    {
        host.rights = c.rights;
        choice.row = c.row;
        made.clear();
        zemTabPageWnd* window = Read();
        ASSERT_EQ(1u, made.size()) << c.row;
        EXPECT_EQ(made[0].window, window);
        EXPECT_EQ(owner, made[0].unit);
        EXPECT_EQ(frame, made[0].parent);
        EXPECT_EQ(c.kind, made[0].kind) << c.row;
        EXPECT_EQ(c.name, made[0].name) << c.row;
        EXPECT_EQ(1, static_cast<zemFakePage*>(window)->reloads) << "the values are read before the page is shown";
        if (c.kind == 0)
        {
            // The ids are compared with the definition of the same name, as the row alone does not
            // give the report's index.
            for (const zemDataReportDefinition& d : setup.reports)
            {
                if (d.name == c.name)
                {
                    EXPECT_EQ(d.ids, made[0].ids);
                }
            }
        }
    }
    EXPECT_EQ(0, deleted);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Two failures at different depths. A failed first load comes after the page was made, so the page
// has to be deleted again; a failed setup read comes before the choice, so there is neither a
// dialog nor a page.
TEST_F(DataReportsTest, FailedLoadOrSetup_OpensNothing)
{
    host.rights = 0;
    reloads = false;
    EXPECT_EQ(nullptr, Read());
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(1, deleted) << "a page whose first load fails is deleted";

    // The first half left one entry in each list, which would hide whether the second half adds
    // any.
    made.clear();
    choice.asked.clear();
    unit->setupReadable = false;
    EXPECT_EQ(nullptr, Read());
    EXPECT_TRUE(choice.asked.empty());
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << "the setup read shows its own failure";
}

TEST_F(DataReportsTest, WithoutTheIdListWindow_SaysSo)
{
    // Takes out the makers that SetUp installed, which leaves no id list window to open.
    installed.reset();
    // With this right and the two reports there would be rows to offer, so it is the lack of a
    // window that ends the read, and it does so before asking.
    host.rights = ZEM_RIGHT_HIDDEN_SERVICE;
    EXPECT_EQ(nullptr, Read());
    EXPECT_TRUE(choice.asked.empty());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
}

// Follows the whole path: a setup built in fc is turned into an image, stored in the simulated
// unit and read back by the tool.
TEST_F(DataReportsTest, Tool_OpensAReportOfTheSetupReadFromTheUnit)
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    zemNetworkComms channel(address, "Sim", server.Port());
    zemFlowComputerCreator creator;
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> fc(new zemFlowComputer(),
                                                                    [](zemFlowComputer* u) { u->Release(); });
    fc->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, &channel, zemVersionNumber(0x00090000), 0));

    // The unit holds a setup with two id reports.
    zemIdType* a = fc->GetIdManager()->FindById(1, 0);
    zemIdType* b = fc->GetIdManager()->FindById(2, 0);
    for (const auto& content :
         {std::make_pair("Hourly", std::vector<zemIdType*>{a, b}), std::make_pair("Daily", std::vector<zemIdType*>{b})})
    {
        auto* report = new zemActiveDataReportBlock(fc->GetSetupData());
        report->setupName = content.first;
        for (zemIdType* id : content.second)
            report->ids.push_back(zemIdReference(id));
        ASSERT_TRUE(fc->GetSetupData()->AddBlock(report));
    }
    uint32_t size = 0;
    uint8_t* raw = fc->GetSetupData()->BuildImage(&size);
    ASSERT_NE(nullptr, raw);
    zemSimSetup stored{sim};
    stored.StoreImage(std::vector<uint8_t>(raw, raw + size));
    // BuildImage hands over memory that is released with free, here after the vector has taken its
    // copy of the bytes.
    free(raw);
    // With fc's own blocks gone, the names and ids checked below can only come from the unit.
    fc->GetSetupData()->DeleteAllBlocks();

    host.rights = 0;
    // No service right means no area rows, so row 1 is the second report, "Daily".
    choice.row = 1;
    std::vector<zemUnitMenuEntry*> menu = fc->GetToolsMenu();
    // The tool is taken by its place in the menu; the label check stops the test if another entry
    // stands there.
    ASSERT_EQ("Read Data Reports", menu[2]->GetLabel());
    zemTabPageWnd* page = menu[2]->Run(frame);
    // The menu entries belong to the caller. The page that Run returned does not depend on them.
    for (zemUnitMenuEntry* entry : menu)
        delete entry;
    ASSERT_EQ(1u, choice.asked.size()) << (boxes.Boxes().empty() ? "" : boxes.Boxes()[0].message.utf8_string());
    EXPECT_EQ((std::vector<wxString>{"Hourly", "Daily"}),
              std::vector<wxString>(choice.asked[0].choices.begin(), choice.asked[0].choices.end()));
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(made[0].window, page) << "the tool hands the page to the host";
    EXPECT_EQ(fc.get(), made[0].unit);
    EXPECT_EQ("Daily", made[0].name);
    EXPECT_EQ(std::vector<zemIdType*>{b}, made[0].ids);
}
