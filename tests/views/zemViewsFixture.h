/*
 * Lets tests put windows on a scripted unit and check afterwards what those windows did to it. The
 * fixture starts a loopback server, then builds a unit whose info object makes a new channel to
 * that server's port each time one is asked for. Unit, info and channels share one counts struct
 * by reference; it belongs to the fixture, so totals can still be read after the objects have
 * deleted themselves. Tests steer the unit through its public fields and callbacks before or while
 * a window uses it, and read the traffic back from the simulated unit's request list.
 */
#pragma once

// A unit for the unit windows: answers from plain fields, counts its releases
// and the channels it hands out, which reach a simulated unit over TCP.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/toolbar.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitMenuEntry.h"
#include "common/plugin/zemUnitType.h"
#include "common/plugin/zemUserRights.h"
#include "comms/zemNetworkComms.h"
#include "report/zemTabPageWnd.h"
#include "zemRunningCallback.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemStubUnit.h"
#include "zemTestSupport.h"

// A toolbar's tools by id, separators as SEP.
const int SEP = -1;
// Walks the bar by position, so the result keeps the order shown: tool 5, a separator and tool 7
// give {5, -1, 7}.
inline std::vector<int> ToolIds(wxToolBar* bar)
{
    std::vector<int> ids;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos((int)i);
        ids.push_back(tool->IsSeparator() ? SEP : tool->GetId());
    }
    return ids;
}

// Held by reference in the unit, its info and every channel, so it has to outlive all of them.
struct zemViewsCounts
{
    int unitReleases = 0;
    int channelsMade = 0;
    int channelCloses = 0;
    int channelReleases = 0;
    int channelOpens = 0;
};

// The host's TCP channel, counting what is done with it.
class zemCountingChannel : public zemNetworkComms
{
public:
    zemCountingChannel(zemViewsCounts& counts, uint16_t port)
        : zemNetworkComms(Loopback(), "Sim", port), m_counts(counts)
    {
        ++m_counts.channelsMade;
    }
    bool Open() override
    {
        // Counts attempts, so an open that fails is included.
        ++m_counts.channelOpens;
        m_opening = true; // the base closes what it held first
        const bool ok = zemNetworkComms::Open();
        m_opening = false;
        return ok;
    }
    void Close() override
    {
        // Close is virtual, so the base's own call from within Open lands here too. The flag keeps
        // that one out of the count: one Open followed by one Close gives channelCloses 1,
        // although this method ran twice.
        if (!m_opening)
            ++m_counts.channelCloses;
        zemNetworkComms::Close();
    }
    void Release() override
    {
        // Counted before the base call, so nothing of this object is touched once it has been
        // released.
        ++m_counts.channelReleases;
        zemNetworkComms::Release();
    }

private:
    // Static because it runs while the base is being constructed, before this class's members
    // exist.
    static wxIPV4address Loopback()
    {
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        return address;
    }
    zemViewsCounts& m_counts;
    bool m_opening = false;
};

class zemViewsUnitInfo : public zemUnitInfo
{
public:
    zemViewsUnitInfo(zemViewsCounts& counts, zemUnitType* type, uint16_t port)
        : m_counts(counts), m_type(type), m_port(port)
    {
    }
    bool giveChannel = true;

    void Release() override { delete this; }
    // The copy shares the counts and the type, but giveChannel is not carried over: a clone made
    // while it is false hands out channels again.
    zemUnitInfo* Clone() override { return new zemViewsUnitInfo(m_counts, m_type, m_port); }
    zemConnectionMethod* GetConnectionMethod() override { return nullptr; }
    zemUnitType* GetUnitType() override { return m_type; }
    wxString GetName() override { return "Sim FC"; }
    wxString GetDescription() override { return wxString(); }
    zemVersionNumber GetVersion() override { return zemVersionNumber(0x00090002); }
    // Each call makes another channel and keeps no pointer to it, so the caller has to release
    // what it gets.
    zemComms* GetComms() override { return giveChannel ? new zemCountingChannel(m_counts, m_port) : nullptr; }
    bool IsAvailable() override { return true; }
    uint32_t GetFlag() override { return 0; }
    void SetComms(zemComms*) override {}

private:
    zemViewsCounts& m_counts;
    zemUnitType* m_type;
    uint16_t m_port;
};

class zemViewsUnit : public zemStubUnit, public zemUnitWriteLevels
{
public:
    explicit zemViewsUnit(zemViewsCounts& counts) : m_counts(counts) {}
    ~zemViewsUnit() override
    {
        // The info deletes itself in Release, so it must come from new and must not be released by
        // anyone else while the unit holds it.
        if (info)
            info->Release();
    }

    zemViewsUnitInfo* info = nullptr; // owned
    uint32_t capabilities = 0;
    std::vector<wxString> tools;
    std::function<zemTabPageWnd*(wxWindow*)> toolPage;
    std::function<zemTabPageWnd*(int mode, wxWindow* parent)> setupMaker;
    zemTabPageWnd* setupWindow = nullptr;
    int setupReads = 0;
    // Buffers offered for clearing, and which of them the user keeps; what
    // happens while the user chooses; the level each buffer needs.
    wxArrayString bufferNames;
    std::vector<uint16_t> bufferNumbers;
    // Positions in the offered lists, not buffer numbers; each must be below the length of both
    // lists.
    std::vector<size_t> chosen;
    std::function<void()> whileChoosing;
    std::map<uint16_t, unsigned int> writeLevels;
    std::function<std::vector<zemLog*>()> alarmDetails;

    void Release() override
    {
        ++m_counts.unitReleases;
        delete this;
    }
    bool Connect() override { return true; }
    bool NewOffline(zemVersionNumber) override { return true; }
    // Follows from info alone: a unit that was given none counts as offline.
    bool IsOffline() override { return info == nullptr; }
    zemUnitInfo* GetUnitInfo() override { return info; }
    zemTabPageWnd* GetSetupWindow() override { return setupWindow; }
    void SetSetupWindow(zemTabPageWnd* window) override { setupWindow = window; }
    zemTabPageWnd* CreateSetupWindow(int mode, wxWindow* parent) override
    {
        return setupMaker ? setupMaker(mode, parent) : nullptr;
    }
    uint32_t GetCapabilities() override { return capabilities; }
    bool ReadAlarmDetails(std::vector<zemLog*>& logs, wxArrayString& titles) override
    {
        // Without a maker the read fails and leaves both output lists as they were.
        if (!alarmDetails)
            return false;
        logs = alarmDetails();
        // One title per log, so the two lists pair up: two logs add "Details 1" and "Details 2".
        for (size_t i = 0; i < logs.size(); ++i)
            titles.Add(wxString::Format("Details %u", unsigned(i + 1)));
        return true;
    }
    bool ReadSetup() override
    {
        ++setupReads;
        return true;
    }
    void GetRWBufferList(wxArrayString& names, std::vector<uint16_t>& numbers) override
    {
        names = bufferNames;
        numbers = bufferNumbers;
    }
    unsigned int GetRWBufferWriteAccess(uint16_t number) override
    {
        auto it = writeLevels.find(number);
        // A buffer the test gave no level needs level 0.
        return it == writeLevels.end() ? 0 : it->second;
    }
    bool SelectRWBuffersToClear(wxWindow*, wxArrayString& names, std::vector<uint16_t>& numbers) override
    {
        // Runs before chosen is read, so the callback may still change the choice.
        if (whileChoosing)
            whileChoosing();
        // Gathered in separate lists because the originals are still being indexed. With numbers
        // {10, 20, 30} and chosen {2, 0} the caller gets {30, 10}, names in the same order. An
        // empty choice empties both lists and still returns true.
        wxArrayString keptNames;
        std::vector<uint16_t> keptNumbers;
        for (size_t i : chosen)
        {
            keptNames.Add(names[i]);
            keptNumbers.push_back(numbers[i]);
        }
        names = keptNames;
        numbers = keptNumbers;
        return true;
    }
    std::vector<zemUnitMenuEntry*> GetToolsMenu() override
    {
        std::vector<zemUnitMenuEntry*> entries;
        // New entries on every call, with no pointer kept here; all of them open their page
        // through the same toolPage.
        for (const wxString& label : tools)
            entries.push_back(new zemUnitMenuEntry(label, label, 0, toolPage));
        return entries;
    }
    wxString GetSerialNumberText() override { return "0012-3456"; }
    const unsigned char* ReadSerialNumber(zemComms*) override { return m_serial; }
    const unsigned char* GetStoredSerialNumber() override { return m_serial; }
    const unsigned char* GetSerialNumber(zemComms*) override { return m_serial; }
    wxString GetUnitName() override { return "Sim FC"; }

private:
    zemViewsCounts& m_counts;
    // All three serial number getters return this buffer, so the pointer is good only as long as
    // the unit lives.
    unsigned char m_serial[8] = {};
};

// A page whose every use reaches its unit, as views that repaint, save or
// write do; counts what it was asked.
class zemUnitUsingPage : public zemTabPageWnd
{
public:
    zemUnitUsingPage(zemUnit* unit, wxWindow* parent, int* destroyed = nullptr)
        : zemTabPageWnd(unit, parent), m_destroyed(destroyed)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            // A paint handler has to create this even when it draws nothing; otherwise the area
            // can stay invalid and paint events keep coming.
            wxPaintDC dc(this);
            names.push_back(UnitName());
        });
    }
    ~zemUnitUsingPage() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void CreateToolBar(wxToolBar* toolBar, wxWindow*) override
    {
        toolBar->AddTool(zemID_TOOL_RELOAD, "Reload", wxBitmap(24, 24));
    }
    wxString ChooseSavePath() override
    {
        names.push_back(UnitName());
        return wxString();
    }
    // The fallback lets a test tell, from names, a use that reached a unit from one made with no
    // data source.
    wxString UnitName() { return GetDataSource() ? GetDataSource()->GetUnitName() : wxString("(none)"); }

    std::vector<wxString> names;

private:
    int* m_destroyed;
};

// The display, host services that run workers at once, a simulated unit on
// loopback and a unit over it.
class zemViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        // Must come before the info is built below, which takes the server's port. If it fails,
        // SetUp returns and unit stays null.
        ASSERT_TRUE(server.Start());
        host.rights = ZEM_ROLE_SUPER_USER; // the user may do everything unless a test takes a right away
        unit = new zemViewsUnit(counts);
        unit->info = new zemViewsUnitInfo(counts, &type, server.Port());
    }
    void TearDown() override
    {
        server.Stop();
        // Frames closed by a test go at idle time.
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.message);
        return texts;
    }
    // Requests the simulated unit got, as their two code letters and bytes.
    std::vector<std::vector<uint8_t>> Requests(const std::string& code)
    {
        std::vector<std::vector<uint8_t>> found;
        // The length is checked first, so a request shorter than two bytes is skipped instead of
        // being read past its end.
        for (const auto& request : sim.Requests())
            if (request.size() >= 2 && std::string(request.begin(), request.begin() + 2) == code)
                found.push_back(request);
        return found;
    }

    zemRunningCallback host;
    zemScopedMainCallback scoped{&host};
    zemMessageRecorder boxes;
    zemSimUnit sim;
    // Declared after sim, which it refers to, so it is destroyed first.
    zemSimTcpServer server{sim};
    zemUnitType type{"Flow computer", "zemFlowComputer", 0xA512};
    zemViewsCounts counts;
    // TearDown does not release it, so a test that gives it to no window has to do so itself.
    zemViewsUnit* unit = nullptr; // released by the windows under test
};
