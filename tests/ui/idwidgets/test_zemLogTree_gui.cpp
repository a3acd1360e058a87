/*
 * Builds log trees from a unit's setup and checks the rows they show and the pseudo ids they add
 * to the unit's id pool. The fixture fills the setup of an offline unit through AddLog, and Rows
 * flattens a finished tree into strings, so a whole tree is compared with one vector. The trees
 * are children of the fixture's frame and are built from its unit, so the frame has to go before
 * the unit is released.
 */
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemLogTree.h"
#include "unit/zemFlowComputer.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// An offline unit whose setup holds logs 3 ("Hourly", two columns and one
// that names no id), 5 ("Hourly", one column) and 6 (no columns).
class LogTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        unit = new zemFlowComputer();
        ids = unit->GetIdManager();
        first = ids->FindById(1, 0);
        second = ids->FindById(2, 0);
        // The lookups are judged by id number, not by null: both columns must be real ids, or the
        // row names compared later would mean nothing.
        ASSERT_NE(0, first->GetIdNumber());
        ASSERT_NE(0, second->GetIdNumber());
        AddLog(3, "Hourly", {first->GetReference(), zemIdReference(0xFFF0, 0), second->GetReference()});
        AddLog(5, "Hourly", {second->GetReference()});
        AddLog(6, "Empty", {});
        frame = new wxFrame(nullptr, wxID_ANY, "logs", wxPoint(0, 0), wxSize(400, 400));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion; idle processing carries it out.
        // Without this step the trees could outlive the unit released below.
        wxTheApp->ProcessIdle();
        if (unit)
            unit->Release();
    }
    void AddLog(uint16_t reference, const wxString& name, std::vector<zemIdReference> columns)
    {
        zemSetupData* setup = unit->GetSetupData();
        auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
        ASSERT_NE(nullptr, log);
        log->reference = reference;
        log->setupName = name;
        log->ids = std::move(columns);
        ASSERT_TRUE(setup->AddBlock(log));
    }
    // "text=value" per row, indented by depth; folders show only their text.
    static std::vector<wxString> Rows(zemLogTree* tree)
    {
        std::vector<wxString> out;
        for (wxTreeItemId i = tree->GetNext(tree->GetRootItem()); i.IsOk(); i = tree->GetNext(i))
        {
            // Only two depths are told apart: a row directly below the root gets no indent, any
            // deeper row gets one.
            const bool nested = tree->GetItemParent(i) != tree->GetRootItem();
            wxString row = (nested ? "  " : "") + tree->GetItemText(i, 0);
            // A row without zemIdTreeData fails the cast and gets no "=value", which is how
            // folders come out as bare text.
            if (auto* data = dynamic_cast<zemIdTreeData*>(tree->GetItemData(i)))
                row += wxString::Format("=%d", data->GetValue());
            out.push_back(row);
        }
        return out;
    }

    zemFakeMainCallback host;
    zemScopedMainCallback scoped{&host};
    zemFlowComputer* unit = nullptr;
    zemFCIdManager* ids = nullptr;
    zemIdType* first = nullptr;
    zemIdType* second = nullptr;
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(LogTreeTest, Rows_PerLogWithItsReferenceAndTheFixedLogs)
{
    auto* tree = new zemLogTree(unit, frame, wxID_ANY, true, true, true, true, true);
    const wxString a = first->GetFullName(), b = second->GetFullName();
    // Each value is the reference of the row's log, and 0 in the two fixed logs. Log 3 has three
    // columns but two column rows, as 0xFFF0 names no id. Log 6 has no columns and gets no folder,
    // even with all flags set.
    EXPECT_EQ(Rows(tree),
              (std::vector<wxString>{"Hourly", "  Time / Date=3", "  Ident=3", "  " + a + "=3", "  " + b + "=3",
                                     "Hourly", "  Time / Date=5", "  Ident=5", "  " + b + "=5", "Alarm Log",
                                     "  Time On=0", "  Time Off=0", "  Type=0", "  State=0", "  Description=0",
                                     "Audit Log", "  Time=0", "  Description=0"}));
    EXPECT_TRUE(tree->HasFlag(wxTR_HIDE_ROOT));

    auto* columnsOnly = new zemLogTree(unit, frame, wxID_ANY, false, false, true, false, false);
    EXPECT_EQ(Rows(columnsOnly),
              (std::vector<wxString>{"Hourly", "  " + a + "=3", "  " + b + "=3", "Hourly", "  " + b + "=5"}));
}

TEST_F(LogTreeTest, PseudoIds_TwoTreesAliveKeepTheirOwnAndThePoolReturns)
{
    const size_t pool = ids->GetIdPoolCount();
    auto* a = new zemLogTree(unit, frame, wxID_ANY, true, true, true, true, true);
    auto* b = new zemLogTree(unit, frame, wxID_ANY, true, true, true, true, true);
    EXPECT_EQ(pool + 2 * zemLogTree::PSEUDO_IDS, ids->GetIdPoolCount());
    const auto held = b->GetPseudoIds();

    // Removed by name, the first tree's pseudo ids took the second's.
    a->Destroy();
    // The order GetPseudoIds must keep: two ids for the setup's logs, five for the alarm log, two
    // for the audit log. The loop indexes this array up to PSEUDO_IDS, so both must grow together.
    const char* const names[] = {"log.date_time",     "log.ident",     "alarmlog.on_time",
                                 "alarmlog.off_time", "alarmlog.type", "alarmlog.state",
                                 "alarmlog.name",     "auditlog.time", "auditlog.name"};
    for (size_t i = 0; i < zemLogTree::PSEUDO_IDS; ++i)
    {
        EXPECT_EQ(names[i], held[i]->GetUniqueName()) << i;
        EXPECT_EQ(0, held[i]->GetIdNumber());
        EXPECT_EQ(0u, held[i]->GetFlags());
    }
    EXPECT_EQ(pool + 2 * zemLogTree::PSEUDO_IDS, ids->GetIdPoolCount()) << "the second tree's entries come after";
    // Destroying the first tree left the count at pool + 2 * PSEUDO_IDS; when the last tree goes,
    // both sets leave and the count is back at pool.
    b->Destroy();
    EXPECT_EQ(pool, ids->GetIdPoolCount());
}

TEST_F(LogTreeTest, Rows_ASetupWithoutLogsGivesAnEmptyTree)
{
    zemFlowComputer* bare = new zemFlowComputer();
    auto* empty = new zemLogTree(bare, frame, wxID_ANY, false, false, true, true, true);
    EXPECT_TRUE(Rows(empty).empty());
    empty->Destroy();
    bare->Release();
}
