/*
 * Tests zemUnitManager: its static registries of connection methods and unit types, and the
 * discovery that asks the methods for units and owns what they return. Fake methods invent units
 * whose names tell the method, the class and a running number, so a list of names shows both
 * content and order. The fakes delete themselves on release and count it in a Counters object held
 * by the fixture, which is how ownership is checked. The registries outlive a manager and are
 * emptied by Shutdown, while results belong to the single manager and last until its next
 * discovery, ClearResults or its end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressMonitor.h"
#include "comms/zemConnectionMethod.h"
#include "comms/zemUnitManager.h"
#include "zemStubConnectionMethod.h"
#include "zemStubUnit.h"
#include "zemTestSupport.h"

namespace
{
// Kept outside the fakes because these delete themselves in Release; a count stored in the object
// would be gone by the time a test reads it.
struct Counters
{
    int infoReleases = 0;
    int methodReleases = 0;
    int creatorReleases = 0;
};

// Must be created with new, since Release deletes it. The answers other than name, description,
// version and availability are empty, as the discovery tests need no more.
class FakeUnitInfo : public zemUnitInfo
{
public:
    FakeUnitInfo(wxString name, Counters* counters) : m_name(std::move(name)), m_counters(counters) {}
    void Release() override
    {
        ++m_counters->infoReleases;
        delete this;
    }
    // The copy shares the counters, so its release is counted together with those of the
    // originals.
    zemUnitInfo* Clone() override { return new FakeUnitInfo(m_name, m_counters); }
    zemConnectionMethod* GetConnectionMethod() override { return nullptr; }
    zemUnitType* GetUnitType() override { return nullptr; }
    wxString GetName() override { return m_name; }
    wxString GetDescription() override { return "Version: 0.9.0.0"; }
    zemVersionNumber GetVersion() override { return zemVersionNumber(0x00090000); }
    zemComms* GetComms() override { return nullptr; }
    bool IsAvailable() override { return true; }
    uint32_t GetFlag() override { return 0; }
    void SetComms(zemComms*) override {}

private:
    wxString m_name;
    Counters* m_counters;
};

// Finds one unit per unit type it is asked about, named after itself.
class FakeMethod : public zemStubConnectionMethod
{
public:
    // The name is passed on to the base class and also kept here, because it becomes the first
    // part of the found units' names.
    FakeMethod(wxString name, bool direct, int unitsPerType, Counters* counters)
        : zemStubConnectionMethod(name, direct), m_name(std::move(name)), m_unitsPerType(unitsPerType),
          m_counters(counters)
    {
    }
    void Release() override
    {
        ++m_counters->methodReleases;
        delete this;
    }
    // Types form the outer loop and units the inner one. A method called USB with two units per
    // type, asked about class zemT, returns \"USB zemT #1\" and \"USB zemT #2\". The caller takes
    // over the objects.
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*> unitTypes) override
    {
        ++findCalls;
        std::vector<zemUnitInfo*> found;
        for (zemUnitType* type : unitTypes)
            for (int i = 0; i < m_unitsPerType; ++i)
                found.push_back(
                    new FakeUnitInfo(wxString::Format("%s %s #%d", m_name, type->GetClassName(), i + 1), m_counters));
        return found;
    }

    // Separates a method that was not asked from one that was asked and found nothing.
    int findCalls = 0;

private:
    wxString m_name;
    int m_unitsPerType;
    Counters* m_counters;
};

// Handed to a unit type through AddVersion; its release count shows whether the type let go of its
// creators.
class CountingCreator : public zemStubCreator
{
public:
    explicit CountingCreator(Counters* counters) : m_counters(counters) {}
    void Release() override
    {
        ++m_counters->creatorReleases;
        delete this;
    }

private:
    Counters* m_counters;
};

// Only IsOffline matters to a discovery.
class FakeUnit : public zemStubUnit
{
public:
    explicit FakeUnit(bool offline) : m_offline(offline) {}
    bool IsOffline() override { return m_offline; }
    bool ReadSDCardData(zemDrive*, zemVersionNumber, bool, bool, wxString, wxString, bool, bool, bool, bool, bool, bool,
                        std::vector<zemTabPageWnd*>&) override
    {
        return false;
    }

private:
    bool m_offline;
};

// Records what a discovery reports, one line per call.
class RecordingMonitor : public zemProgressMonitor
{
public:
    void SetRange(unsigned int total, bool reset) override
    {
        range = total;
        if (reset)
            pos = 0;
    }
    void SetPos(unsigned int p) override { pos = p; }
    void AddPos(int delta) override { pos += delta; }
    void SetStatus(wxString text, bool log) override
    {
        // The log flag becomes part of the line, so a comparison of lines checks it along with the
        // text.
        lines.push_back("status " + text.ToStdString() + (log ? " (log)" : ""));
    }
    // The message type leads the line as a number: type 2 with the text \"Connection method USB\"
    // is stored as \"2 Connection method USB\".
    void AddMessage(int type, wxString text) override
    {
        lines.push_back(std::to_string(type) + " " + text.ToStdString());
    }
    void SetError(wxString) override {}
    void EnableAbort(bool) override {}
    bool IsAbortEnabled() override { return true; }
    bool IsCancelled() override { return false; }
    bool HasError() override { return false; }
    wxString GetErrorText() override { return wxString(); }
    void NoteSent(wxString) override {}

    // Starting at 99 makes a missing reset visible: two steps forward from there would end at 101,
    // not at the expected 2.
    unsigned int range = 99, pos = 99;
    std::vector<std::string> lines;
};

// Every test starts and ends with empty registries.
class zemUnitManagerTest : public ::testing::Test
{
protected:
    // Registrations made by static initialisers would otherwise mix with those of the test. The
    // call in TearDown frees what the test registered while the counters, members of the fixture,
    // still exist.
    void SetUp() override { zemUnitManager::Shutdown(); }
    void TearDown() override { zemUnitManager::Shutdown(); }

    // The host's order: Ethernet first, then USB.
    void RegisterBothMethods(int ethernetUnits = 1, int usbUnits = 1)
    {
        // The registry owns both objects once they are registered. The fixture's pointers are
        // borrowed and dangle after Shutdown, so findCalls must be read before that.
        ethernet = new FakeMethod("Ethernet", false, ethernetUnits, &counters);
        usb = new FakeMethod("USB", true, usbUnits, &counters);
        zemUnitManager::RegisterConnectionMethod(ethernet);
        zemUnitManager::RegisterConnectionMethod(usb);
    }

    // Copies the names out, because the infos themselves are released by the next discovery.
    static std::vector<std::string> Names(const std::vector<zemUnitInfo*>& infos)
    {
        std::vector<std::string> names;
        for (zemUnitInfo* info : infos)
            names.push_back(info->GetName().ToStdString());
        return names;
    }

    Counters counters;
    FakeMethod* ethernet = nullptr;
    FakeMethod* usb = nullptr;
};
} // namespace

TEST_F(zemUnitManagerTest, RegisterUnitType_SameIdAndClassGiveTheSameObject)
{
    zemUnitType* first = zemUnitManager::RegisterUnitType("VELTRANOX T36", "zemFlowComputer", 0xA512);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "VELTRANOX T36");
    EXPECT_EQ(first->GetClassName(), "zemFlowComputer");
    EXPECT_EQ(first->GetProductId(), 0xA512);
    // The display name plays no part in the match.
    EXPECT_EQ(zemUnitManager::RegisterUnitType("other name", "zemFlowComputer", 0xA512), first);
    EXPECT_EQ(zemUnitManager::GetUnitTypes(), std::vector<zemUnitType*>{first});

    zemUnitType* otherClass = zemUnitManager::RegisterUnitType("T", "zemOther", 0xA512);
    // Differs from the first class name in upper and lower case alone and still gets an entry of
    // its own, so the match is case-sensitive.
    zemUnitType* otherCase = zemUnitManager::RegisterUnitType("T", "zemflowcomputer", 0xA512);
    zemUnitType* otherId = zemUnitManager::RegisterUnitType("T", "zemFlowComputer", 0xA513);
    EXPECT_EQ(zemUnitManager::GetUnitTypes(), (std::vector<zemUnitType*>{first, otherClass, otherCase, otherId}));
}

TEST_F(zemUnitManagerTest, Registries_EmptyUntilRegisteredAndKeepOrder)
{
    EXPECT_TRUE(zemUnitManager::GetConnectionMethods().empty());
    EXPECT_TRUE(zemUnitManager::GetUnitTypes().empty());
    RegisterBothMethods();
    EXPECT_EQ(zemUnitManager::GetConnectionMethods(), (std::vector<zemConnectionMethod*>{ethernet, usb}));
    // A copy: changing it leaves the registry alone.
    std::vector<zemConnectionMethod*> copy = zemUnitManager::GetConnectionMethods();
    copy.clear();
    EXPECT_EQ(zemUnitManager::GetConnectionMethods().size(), 2u);
}

TEST_F(zemUnitManagerTest, Shutdown_ReleasesMethodsTypesAndTheirCreators)
{
    RegisterBothMethods();
    zemUnitType* a = zemUnitManager::RegisterUnitType("A", "zemA", 1);
    zemUnitType* b = zemUnitManager::RegisterUnitType("B", "zemB", 2);
    // Two creators on one type and one on the other: a total of 3 shows that the release reaches
    // each version of both types.
    a->AddVersion("1", zemVersionNumber(0x01000000), new CountingCreator(&counters));
    a->AddVersion("2", zemVersionNumber(0x02000000), new CountingCreator(&counters));
    b->AddVersion("1", zemVersionNumber(0x01000000), new CountingCreator(&counters));

    zemUnitManager::Shutdown();
    EXPECT_EQ(counters.methodReleases, 2);
    EXPECT_EQ(counters.creatorReleases, 3);
    EXPECT_TRUE(zemUnitManager::GetConnectionMethods().empty());
    EXPECT_TRUE(zemUnitManager::GetUnitTypes().empty());

    // A second shutdown has nothing left to release.
    zemUnitManager::Shutdown();
    EXPECT_EQ(counters.methodReleases, 2);
    EXPECT_EQ(counters.creatorReleases, 3);
}

TEST_F(zemUnitManagerTest, DoDiscover_ReportsEveryMethodAndAdvancesOncePerMethod)
{
    // No units for Ethernet and two for USB, so one run covers both the report of an empty search
    // and that of several finds.
    RegisterBothMethods(0, 2);
    zemUnitManager::RegisterUnitType("T", "zemT", 1);
    zemUnitManager manager;
    RecordingMonitor monitor;
    // Called directly with a monitor, which needs neither a window nor a thread.
    manager.DoDiscover(&monitor);

    // The range counts methods, not units: two methods make 2, although one of them finds nothing
    // and the other finds two units.
    EXPECT_EQ(monitor.range, 2u);
    EXPECT_EQ(monitor.pos, 2u);
    EXPECT_EQ(monitor.lines, (std::vector<std::string>{
                                 "status Ethernet (log)",
                                 "2 Connection method Ethernet",
                                 "2  -> None found",
                                 "status USB (log)",
                                 "2 Connection method USB",
                                 "2  -> Found: USB zemT #1 - Version: 0.9.0.0",
                                 "2  -> Found: USB zemT #2 - Version: 0.9.0.0",
                             }));
}

TEST_F(zemUnitManagerTest, Discover_ResultsInMethodOrderOwnedUntilTheNextDiscovery)
{
    RegisterBothMethods(1, 1);
    zemUnitManager::RegisterUnitType("A", "zemA", 1);
    zemUnitManager::RegisterUnitType("B", "zemB", 2);
    {
        zemUnitManager manager;
        std::vector<zemUnitInfo*> first = manager.Discover(nullptr, nullptr);
        EXPECT_EQ(Names(first),
                  (std::vector<std::string>{"Ethernet zemA #1", "Ethernet zemB #1", "USB zemA #1", "USB zemB #1"}));
        // Taken before the second discovery, since that call releases the object it is copied
        // from. The clone belongs to the test and not to the manager.
        zemUnitInfo* kept = first[2]->Clone();
        EXPECT_EQ(counters.infoReleases, 0);

        // A second discovery releases every object of the first.
        std::vector<zemUnitInfo*> second = manager.Discover(nullptr, nullptr);
        // Two methods times two types gave four objects, and the clone is not among the released
        // ones.
        EXPECT_EQ(counters.infoReleases, 4);
        EXPECT_EQ(second.size(), 4u);
        EXPECT_EQ(kept->GetName(), "USB zemA #1");
        kept->Release();
        EXPECT_EQ(counters.infoReleases, 5);
    }
    // The manager's end releases the last results and leaves the registries.
    EXPECT_EQ(counters.infoReleases, 9);
    // The 9 releases are the first four results, the clone and the four results of the second
    // discovery. The methods stay registered because they belong to the static registry, not to
    // the manager.
    EXPECT_EQ(counters.methodReleases, 0);
    EXPECT_EQ(zemUnitManager::GetConnectionMethods().size(), 2u);
}

TEST_F(zemUnitManagerTest, Discover_OfflineTargetSearchesDirectMethodsOnly)
{
    RegisterBothMethods();
    zemUnitManager::RegisterUnitType("T", "zemT", 1);
    zemUnitManager manager;
    FakeUnit offline(true), connected(false);

    // The names are taken at once, as the next call to Discover invalidates these infos.
    EXPECT_EQ(Names(manager.Discover(nullptr, &offline)), std::vector<std::string>{"USB zemT #1"});
    EXPECT_EQ(ethernet->findCalls, 0);
    // The offline unit still lets USB be searched, because the fixture registers it as direct.
    EXPECT_EQ(usb->findCalls, 1);

    EXPECT_EQ(Names(manager.Discover(nullptr, &connected)),
              (std::vector<std::string>{"Ethernet zemT #1", "USB zemT #1"}));
    EXPECT_EQ(ethernet->findCalls, 1);

    // The target lasts for one call only.
    EXPECT_EQ(manager.Discover(nullptr, nullptr).size(), 2u);
    // Goes from 1 to 2 even though an offline unit was passed earlier, so that filter did not
    // stick.
    EXPECT_EQ(ethernet->findCalls, 2);
}

TEST_F(zemUnitManagerTest, Discover_NothingRegisteredFindsNothing)
{
    zemUnitManager manager;
    // Neither methods nor types exist yet; the second half adds the methods and still leaves the
    // types empty.
    EXPECT_TRUE(manager.Discover(nullptr, nullptr).empty());

    // Methods without any unit type are never asked.
    RegisterBothMethods();
    EXPECT_TRUE(manager.Discover(nullptr, nullptr).empty());
    EXPECT_EQ(ethernet->findCalls, 0);
    EXPECT_EQ(usb->findCalls, 0);
}

TEST_F(zemUnitManagerTest, ClearResults_ReleasesAndEmpties)
{
    RegisterBothMethods();
    zemUnitManager::RegisterUnitType("T", "zemT", 1);
    zemUnitManager manager;
    EXPECT_EQ(manager.Discover(nullptr, nullptr).size(), 2u);
    manager.ClearResults();
    EXPECT_EQ(counters.infoReleases, 2);
    // Clearing an already empty list must not release the same objects again, so the count stays
    // at 2.
    manager.ClearResults();
    EXPECT_EQ(counters.infoReleases, 2);
}

TEST_F(zemUnitManagerTest, Discover_WithAParentRunsUnderTheProgressWindow)
{
    // Comes first because the wxFrame below cannot be created without a GUI.
    ZEM_REQUIRE_GUI();
    RegisterBothMethods(1, 2);
    zemUnitManager::RegisterUnitType("A", "zemA", 1);
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    zemUnitManager manager;
    // The vector is a copy of pointers the manager still owns; they stay valid for the check below
    // because no further discovery runs.
    const std::vector<zemUnitInfo*> found = manager.Discover(parent, nullptr);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Ethernet zemA #1", "USB zemA #1", "USB zemA #2"}));
    // Destroy is the wx way to end a top-level window: it defers the deletion until pending events
    // are handled, where a plain delete could leave events for a dead window.
    parent->Destroy();
}
