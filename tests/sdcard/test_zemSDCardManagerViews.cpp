// The SD-card manager has no windows: it asks the views seam of the unit's
// window set to hand its data over to the views prepared for it, or to close
// them. Slots hold stand-in handles here, which only the seam would touch.
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemRWBuffer.h"
#include "sdcard/zemSDCardManager.h"
#include "setup/zemLogBlock.h"
#include "unit/zemFlowComputerWindows.h"
#include "zemCardTestUnit.h"
#include "zemTestSupport.h"

namespace
{
// Records what the manager asks. A hand-over copies the data offered and
// takes what `take` names, as a view would, emptying the slots.
class RecordingViews : public zemSDCardViews
{
public:
    // Keeps the address offered, not the data behind it, so a test can compare it with the address
    // of the manager's own member. A null pointer means nothing was offered for that view.
    struct Offer
    {
        wxString label;
        const void* data = nullptr;
    };
    // A snapshot of one hand-over, filled before any data is taken or a slot is emptied, so the
    // tests can still see what the manager passed in.
    struct HandOverCall
    {
        zemSDCardWindows windows;
        Offer audit, power;
        std::vector<Offer> dataLogs, rwBuffers, alarmDetails;
        std::vector<zemTabPageWnd*>* shown = nullptr;
        unsigned position = 0; // the manager's progress when it asked
    };

    void Close(zemSDCardWindows& windows) override
    {
        // The copy has to come first: the next line empties the manager's slots, and the tests
        // compare the recorded set with what they prepared.
        closed.push_back(windows);
        windows = zemSDCardWindows();
    }
    void HandOver(zemSDCardWindows& windows, zemSDCardViewData& data, std::vector<zemTabPageWnd*>* shown) override
    {
        HandOverCall call;
        call.windows = windows;
        call.audit = {data.auditLog.label, data.auditLog.records};
        call.power = {data.powerLog.label, data.powerLog.records};
        // Generic so that one lambda serves all three lists; an item needs just a label and a data
        // pointer that converts to const void*.
        auto offers = [](const auto& items) {
            std::vector<Offer> list;
            for (const auto& item : items)
                list.push_back({item.label, item.data});
            return list;
        };
        call.dataLogs = offers(data.dataLogs);
        call.rwBuffers = offers(data.rwBuffers);
        call.alarmDetails = offers(data.alarmDetails);
        call.shown = shown;
        // Stays 0 unless the test has set the manager pointer before PrepareData.
        call.position = manager ? manager->GetPos() : 0;
        handOvers.push_back(call);
        if (takeAudit && data.auditLog.records)
        {
            // The move goes through the manager's own records, and the clear that follows makes
            // them certainly empty instead of relying on what the move leaves behind.
            taken = std::move(*data.auditLog.records);
            data.auditLog.records->clear();
        }
        // The bounds check also serves as the off switch, as the default index is larger than any
        // list. The exchange nulls the manager's pointer before the log is released, so the
        // manager can't release it a second time.
        if (takeLog < data.dataLogs.size() && data.dataLogs[takeLog].data)
            std::exchange(*data.dataLogs[takeLog].data, nullptr)->Release();
        // Emptied slots tell the manager that no view is left for it to close when it is
        // destroyed.
        windows = zemSDCardWindows();
    }

    // Not owned, and read in HandOver alone, so it must point to a live manager whenever data is
    // prepared.
    zemSDCardManager* manager = nullptr;
    bool takeAudit = false;
    size_t takeLog = size_t(-1);
    zemAuditLogRecords taken;
    std::vector<zemSDCardWindows> closed;
    std::vector<HandOverCall> handOvers;
};

class zemSDCardManagerViewsTest : public ::testing::Test
{
protected:
    // The window set is installed for the whole program, so it must be in place before a test
    // prepares data; TearDown puts a default set back so the recorder doesn't leak into other
    // tests.
    void SetUp() override
    {
        zemFlowComputerWindows set;
        set.sdCardViews = views;
        zemSetFlowComputerWindows(set);
    }
    void TearDown() override { zemSetFlowComputerWindows(zemFlowComputerWindows()); }

    // The drive is borrowed and itself refers to the card image. Tests therefore declare card,
    // drive and manager in that order, so that they are destroyed in reverse.
    std::unique_ptr<zemSDCardManager> Manager(zemDrive* drive)
    {
        zemSDCardJobArgs args;
        args.drive = drive;
        args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
        args.views = &shown;
        return std::unique_ptr<zemSDCardManager>(
            new zemSDCardManager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit))));
    }
    // Stand-ins for prepared windows: distinct, never dereferenced.
    wxWindow* Handle(size_t i) { return reinterpret_cast<wxWindow*>(&handles[i]); }
    // Shares its array with Handle: the same index gives the same address in both, so slots that
    // must differ need different indices.
    zemTabPageWnd* Page(size_t i) { return reinterpret_cast<zemTabPageWnd*>(&handles[i]); }
    // Every slot prepared.
    void PrepareAll(zemSDCardWindows& w)
    {
        // One running index over all slots: the audit log gets 0, the power log 1, the data logs
        // start at 2, and the last alarm details view gets the last byte of the array.
        size_t i = 0;
        w.auditLog = Page(i++);
        w.powerLog = Page(i++);
        for (wxWindow*& view : w.dataLogs)
            view = Handle(i++);
        for (wxWindow*& view : w.rwBuffers)
            view = Handle(i++);
        for (wxWindow*& view : w.alarmDetails)
            view = Handle(i++);
    }

    std::shared_ptr<RecordingViews> views = std::make_shared<RecordingViews>();
    // One byte per slot, two for the log windows plus the three view counts, so PrepareAll stays
    // within the array.
    std::array<char, 2 + zemSDCardWindows::DATA_LOG_VIEWS + zemSDCardWindows::RW_BUFFER_VIEWS +
                         zemSDCardWindows::ALARM_DETAILS_VIEWS>
        handles{};
    std::vector<zemTabPageWnd*> shown;
    // Must stay declared before cards, which is initialised from it.
    zemCardTestUnit unit;
    zemCardSetup cards{unit};
    zemMessageRecorder boxes;
};
} // namespace

TEST_F(zemSDCardManagerViewsTest, HandOver_OffersEachPreparedViewItsLabelAndWhereItsDataIsKept)
{
    const zemCardImage card = cards.MakeCard(2);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    views->manager = manager.get();
    PrepareAll(manager->GetWindows());
    // Copied before PrepareData, because the hand-over empties the slots that GetWindows refers
    // to.
    const zemSDCardWindows prepared = manager->GetWindows();
    ASSERT_TRUE(manager->ReadHeader()) << manager->GetErrorText();
    manager->PrepareData();

    ASSERT_EQ(1u, views->handOvers.size());
    const RecordingViews::HandOverCall& call = views->handOvers[0];
    EXPECT_EQ(prepared.dataLogs, call.windows.dataLogs);
    EXPECT_EQ(prepared.auditLog, call.windows.auditLog);
    EXPECT_EQ(&shown, call.shown) << "the host's list";
    EXPECT_EQ("Audit Log", call.audit.label);
    EXPECT_EQ(&manager->GetAuditRecords(), call.audit.data);
    EXPECT_EQ("Power Log", call.power.label);
    EXPECT_EQ(&manager->GetPowerRecords(), call.power.data);

    // Each offer names the manager's own place of the data: a view that takes it empties it there.
    ASSERT_EQ(2u, manager->GetDecodedLogs().size());
    // The card yields two decoded logs, so views 0 and 1 are matched with them and the remaining
    // ones must have been offered nothing.
    for (size_t v = 0; v < call.dataLogs.size(); ++v)
    {
        SCOPED_TRACE(v);
        if (v < 2)
        {
            EXPECT_EQ(manager->GetDecodedLogs()[v].definition->setupName, call.dataLogs[v].label);
            EXPECT_EQ(&manager->GetDecodedLogs()[v].log, call.dataLogs[v].data);
        }
        else
            EXPECT_EQ(nullptr, call.dataLogs[v].data) << "nothing read for this view";
    }
    EXPECT_EQ("Flow table", call.rwBuffers[0].label);
    EXPECT_EQ(&manager->GetBufferEntries()[0].buffer, call.rwBuffers[0].data);
    EXPECT_EQ(nullptr, call.rwBuffers[1].data) << "a buffer without definition is not shown";
    EXPECT_EQ(manager->GetAlarmDetailTitles()[0], call.alarmDetails[0].label);
    EXPECT_EQ(&manager->GetAlarmDetailLogs()[0], call.alarmDetails[0].data);
    for (size_t v = 1; v < call.alarmDetails.size(); ++v)
        EXPECT_EQ(nullptr, call.alarmDetails[v].data) << v << ": only its separator, nothing to show";

    // One step for each log window and each view with something to show.
    EXPECT_EQ(call.position + 2 + 2 + 1 + 1, manager->GetPos());
    // Destroyed here, not at the end of the scope, so that a Close call would be recorded before
    // the check.
    manager.reset();
    EXPECT_TRUE(views->closed.empty()) << "the hand-over left no view to close";
}

TEST_F(zemSDCardManagerViewsTest, HandOver_WhatAViewTakesIsNoLongerTheManagers)
{
    const zemCardImage card = cards.MakeCard(2);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    views->takeAudit = true;
    // The second log is taken and the first left, which shows that taking one doesn't affect its
    // neighbour.
    views->takeLog = 1;
    PrepareAll(manager->GetWindows());
    ASSERT_TRUE(manager->ReadHeader()) << manager->GetErrorText();
    manager->PrepareData();

    EXPECT_EQ(3u, views->taken.size()) << "the audit log's records";
    EXPECT_TRUE(manager->GetAuditRecords().empty());
    EXPECT_NE(nullptr, manager->GetDecodedLogs()[0].log) << "not taken: still the manager's";
    EXPECT_EQ(nullptr, manager->GetDecodedLogs()[1].log);
    manager.reset(); // releases what it kept, and only that
}

TEST_F(zemSDCardManagerViewsTest, ViewsLeftInTheSlotsAreClosedWhenTheManagerGoes)
{
    struct Case
    {
        const char* what;
        bool prepare;
        // Counts calls, not windows: two slots are filled below, yet one Close receives the whole
        // set.
        size_t closes;
    };
    for (const Case& c : {Case{"prepared, never handed over", true, 1}, Case{"none prepared", false, 0}})
    {
        SCOPED_TRACE(c.what);
        // The recorder lives across both cases, so without this the second would still see the
        // first one's Close.
        views->closed.clear();
        const zemCardImage card = cards.MakeCard(1);
        zemImageDrive drive(card);
        auto manager = Manager(&drive);
        zemSDCardWindows prepared;
        if (c.prepare)
        {
            prepared.powerLog = Page(1);
            prepared.rwBuffers[39] = Handle(7);
            manager->GetWindows() = prepared;
        }
        // Neither ReadHeader nor PrepareData has run, so the Close can come from nothing but the
        // manager's destruction.
        manager.reset();
        ASSERT_EQ(c.closes, views->closed.size());
        if (c.closes)
        {
            EXPECT_EQ(prepared.powerLog, views->closed[0].powerLog);
            // Compares the whole array, so the slots left empty are checked along with slot 39.
            EXPECT_EQ(prepared.rwBuffers, views->closed[0].rwBuffers);
        }
        EXPECT_TRUE(views->handOvers.empty());
    }
}

TEST_F(zemSDCardManagerViewsTest, WithoutPreparedViewsTheSeamIsNotAskedAndTheDataStays)
{
    const zemCardImage card = cards.MakeCard(1);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(manager->ReadHeader());
    // The slots were left at their defaults, so this runs the full preparation with no view to
    // receive the result.
    manager->PrepareData();
    EXPECT_TRUE(views->handOvers.empty());
    EXPECT_FALSE(manager->GetAuditRecords().empty());
    EXPECT_NE(nullptr, manager->GetDecodedLogs()[0].log);
}
