/*
 * Runs a flow computer against a simulated unit over a local TCP connection and checks its log
 * reading, its tools menu and the answers it draws from its setup. Most fixture tests store an
 * empty setup image, connect, and then compare the message boxes shown and the request codes the
 * simulator received. Windows the tools would open are replaced by test doubles for a limited
 * scope. The last two tests need no connection and add setup blocks to a unit directly.
 */
#include "zemRecordFixture.h"

#include "common/logs/CLog.h"
#include "common/plugin/zemUnitMenuEntry.h"

#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemUnitNameBlock.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "unit/zemFlowComputerUnitInfo.h"
#include "zemSimSetup.h"
#include "zemWindowDoubles.h"

namespace
{
// A flow computer connected over TCP to the simulated unit, which holds an
// empty setup.
class FlowComputerRecordsTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first; the channel below then takes its port from server. That
        // channel is a local, so the unit goes on working through the copy kept in its information
        // record.
        zemRecordFixture::SetUp();
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim", server.Port());
        unit.reset(new zemFlowComputer());
        unit->SetUnitType(nullptr);
        unit->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, &channel, zemVersionNumber(0x00090000), 0));
    }
    // Releases the unit while the simulator and the other fixture members still exist.
    void TearDown() override { unit.reset(); }

    struct Releaser
    {
        void operator()(zemFlowComputer* u) const { u->Release(); }
    };
    zemSimSetup setup{sim};
    zemFlowComputerCreator creator;
    std::unique_ptr<zemFlowComputer, Releaser> unit;
};
} // namespace

TEST_F(FlowComputerRecordsTest, ConnectsReadsTheSetupAndThenItsAlarmLog)
{
    // The image has to be in place before Connect, which reads the setup.
    setup.StoreImage(zemSimSetup::EmptyImage());
    ASSERT_TRUE(unit->Connect()) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().message.utf8_string());

    // One log record built by hand in big-endian order; the bytes not set below stay zero.
    std::vector<uint8_t> record(kAlarmLogRecordSize, 0);
    PutBe32(record, 0, 1);  // text id
    PutBe16(record, 4, 1);  // active
    PutBe32(record, 8, 42); // number
    PutDate(record, 24, 1, 2, 26, 0);
    {
        // The simulator's state is changed under its lock, and the block gives the lock back
        // before the unit asks for the log.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().alarmLogInfo[1] = 1;
        // A two-byte word holding 1 comes first and the record follows it directly, so record
        // offsets move by 2: the number, at 8 in the record, lies at bytes 10 to 13 of the log.
        sim.GetState().alarmLog.assign(2, 0);
        PutBe16(sim.GetState().alarmLog, 0, 1);
        sim.GetState().alarmLog.insert(sim.GetState().alarmLog.end(), record.begin(), record.end());
    }
    std::vector<zemAlarmItem*> items;
    ASSERT_TRUE(unit->ReadAlarmLog(items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(42u, items[0]->GetNumber());
    EXPECT_EQ(1u, items[0]->GetState());
    // The record carries a text id and no wording, so the expected text comes from the unit's own
    // lookup of id 1.
    EXPECT_EQ(unit->GetTranslatedText(1), items[0]->GetText());
    // The items are the caller's to release.
    items[0]->Release();
}

TEST_F(FlowComputerRecordsTest, RecordReadsNeedTheSetupAndLogsNeedDefinitions)
{
    setup.StoreImage(zemSimSetup::EmptyImage());
    ASSERT_TRUE(unit->Connect());
    // The lambda captures nothing and so converts to the plain function pointer that the
    // unique_ptr type names; the log is released even when an assertion leaves the test early.
    std::unique_ptr<zemLog, void (*)(zemLog*)> log(CLog::Create(0), [](zemLog* l) { l->Release(); });
    int selection = -1;
    wxString title;
    EXPECT_FALSE(unit->ReadLogData(log.get(), selection, title, nullptr));
    EXPECT_EQ("No logs setup!", boxes.Boxes().back().message);
    wxArrayString names;
    std::vector<uint16_t> numbers;
    unit->GetRWBufferList(names, numbers);
    EXPECT_EQ("No RW Buffers setup!", boxes.Boxes().back().message);
}

TEST_F(FlowComputerRecordsTest, ToolsMenuRunsTheBatteryCheck)
{
    // With no rights at all the menu still has its 7 entries and the battery check still runs.
    host.rights = 0;
    std::vector<zemUnitMenuEntry*> menu = unit->GetToolsMenu();
    ASSERT_EQ(7u, menu.size());
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().battery = 1;
    }
    EXPECT_EQ("Battery Status", menu[3]->GetLabel());
    // Null is not a failure here: the tool reports through a message box.
    EXPECT_EQ(nullptr, menu[3]->Run(nullptr));
    EXPECT_EQ("Battery status is GOOD!", boxes.Boxes().back().message);
    // GetToolsMenu hands its entries over, so the caller deletes them.
    for (zemUnitMenuEntry* entry : menu)
        delete entry;
}

TEST_F(FlowComputerRecordsTest, ClearDataToolTicksThroughTheMultiSelectList)
{
    setup.StoreImage(zemSimSetup::EmptyImage());
    ASSERT_TRUE(unit->Connect());
    host.rights = 0x100;
    auto chooser = std::make_shared<zemTickingChooser>();
    chooser->tick = {10001};
    // Finds an entry by its label, so the test does not depend on its position. Null means no
    // entry has that label, and the assertion below stops the test before it is used.
    auto labelled = [](std::vector<zemUnitMenuEntry*>& menu, const wxString& label) {
        for (zemUnitMenuEntry* e : menu)
            if (e->GetLabel() == label)
                return e;
        return static_cast<zemUnitMenuEntry*>(nullptr);
    };
    std::vector<zemUnitMenuEntry*> menu = unit->GetToolsMenu();
    zemUnitMenuEntry* clear = labelled(menu, "Clear Data");
    ASSERT_NE(nullptr, clear);

    // Without the list the tool says so and sends nothing.
    sim.ClearRequests();
    EXPECT_EQ(nullptr, clear->Run(nullptr));
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes().back().message);
    EXPECT_TRUE(Codes().empty());

    zemFlowComputerWindows windows;
    windows.multiSelect = chooser;
    // The menu was built before these windows were installed, yet its entry now finds the list:
    // the tool looks for the windows when it runs. They stay installed until the test ends.
    zemScopedFlowComputerWindows installed(windows);
    EXPECT_EQ(nullptr, clear->Run(nullptr));
    EXPECT_EQ("Select Data to Clear...", chooser->title);
    EXPECT_EQ(4u, chooser->offered.size()) << "a setup without logs offers the fixed entries";
    const std::vector<std::string> sent = Codes();
    // One ticked entry leads to exactly one EC request.
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "EC"));
    EXPECT_EQ("Data Cleared Successfully.", boxes.Boxes().back().message);

    // The R/W buffers to clear are ticked in the same list.
    chooser->tick = {5};
    wxArrayString names;
    names.Add("3 : Third");
    names.Add("6 : Sixth");
    // The numbers are one lower than those in the labels: 2 belongs to "3 : Third" and 5 to "6 :
    // Sixth". The tick of 5 therefore means the number and not the label or list position, and the
    // call cuts this vector down to what was ticked.
    std::vector<uint16_t> numbers = {2, 5};
    EXPECT_TRUE(unit->SelectRWBuffersToClear(nullptr, names, numbers));
    EXPECT_EQ("Select RW Buffers to Clear...", chooser->title);
    EXPECT_EQ((std::vector<uint16_t>{5}), numbers);
    for (zemUnitMenuEntry* entry : menu)
        delete entry;
}

TEST_F(FlowComputerRecordsTest, DataReportsToolNeedsReportsOrTheServiceRight)
{
    setup.StoreImage(zemSimSetup::EmptyImage());
    ASSERT_TRUE(unit->Connect());
    host.rights = 0;
    std::vector<zemUnitMenuEntry*> menu = unit->GetToolsMenu();
    ASSERT_EQ("Read Data Reports", menu[2]->GetLabel());
    EXPECT_EQ(nullptr, menu[2]->Run(nullptr));
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes().back().message);

    // Counts the windows asked for. Both factories return null and show nothing, so a final 0
    // proves that the tool stopped before it reached either of them.
    int made = 0;
    zemFlowComputerWindows windows;
    windows.idListOverArea = [&](zemFlowComputer*, wxWindow*, int) -> zemTabPageWnd* {
        ++made;
        return nullptr;
    };
    windows.idListOverReport = [&](zemFlowComputer*, wxWindow*, const wxString&,
                                   const std::vector<zemIdType*>&) -> zemTabPageWnd* {
        ++made;
        return nullptr;
    };
    zemScopedFlowComputerWindows installed(windows);
    // Makes sure that the WG request found below belongs to this second run and not to Connect.
    sim.ClearRequests();
    EXPECT_EQ(nullptr, menu[2]->Run(nullptr));
    EXPECT_EQ("No ID Reports setup!", boxes.Boxes().back().message);
    EXPECT_EQ(0, made);
    const std::vector<std::string> sent = Codes();
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "WG")) << "the setup is read first";
    for (zemUnitMenuEntry* entry : menu)
        delete entry;
}

TEST(FlowComputerBlocks, UnitAnswersFromItsSetupBlocks)
{
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> unit(new zemFlowComputer(),
                                                                      [](zemFlowComputer* u) { u->Release(); });
    auto* name = new zemUnitNameBlock(unit->GetSetupData());
    name->m_unitName = "Station 7";
    // Once added, the block is left to the setup data; the test does not release it.
    ASSERT_TRUE(unit->GetSetupData()->AddBlock(name));
    auto* time = new zemDateTimeBlock(unit->GetSetupData());
    time->SetDateTimeFormat(2);
    ASSERT_TRUE(unit->GetSetupData()->AddBlock(time));
    EXPECT_EQ("Station 7", unit->GetUnitName());
    EXPECT_EQ(2, unit->GetDateTimeFormat());
}

TEST(FlowComputerBlocks, IdReportsComeFromTheActiveDataReportBlocks)
{
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> unit(new zemFlowComputer(),
                                                                      [](zemFlowComputer* u) { u->Release(); });
    // A new unit has no reports, which gives the later checks a starting point.
    EXPECT_TRUE(unit->GetDataReports().empty());
    zemIdType* a = unit->GetIdManager()->FindById(1, 0);
    zemIdType* b = unit->GetIdManager()->FindById(2, 0);
    for (const auto& content :
         {std::make_pair("Hourly", std::vector<zemIdType*>{a, b}), std::make_pair("Daily", std::vector<zemIdType*>{b})})
    {
        auto* report = new zemActiveDataReportBlock(unit->GetSetupData());
        report->setupName = content.first;
        for (zemIdType* id : content.second)
            report->ids.push_back(zemIdReference(id));
        ASSERT_TRUE(unit->GetSetupData()->AddBlock(report));
    }
    // Reports not yet on the unit are not its.
    EXPECT_TRUE(unit->GetDataReports().empty());
    // The unit took the setup: its reports are these.
    unit->GetSetupData()->RefreshReference();
    const std::vector<zemDataReportDefinition> reports = unit->GetDataReports();
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ("Hourly", reports[0].name);
    // Reports come in the order their blocks were added, and the ids keep their order within each.
    // The id b is in both reports, so sharing an id is allowed.
    EXPECT_EQ((std::vector<zemIdType*>{a, b}), reports[0].ids);
    EXPECT_EQ("Daily", reports[1].name);
    EXPECT_EQ(std::vector<zemIdType*>{b}, reports[1].ids);
}
