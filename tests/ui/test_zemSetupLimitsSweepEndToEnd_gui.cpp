// The real program with the real plug-in against the simulated unit over
// TCP, with a setup whose stored values stand at and beyond what the
// controls take: every page of a tab is shown, the focus moves through it
// with the real Tab key and the page is left by one road after another. The
// setup's image and file form stay as loaded, but for what the table below
// expects of a page.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include <wx/choicdlg.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "host/zemLogOnDialog.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/zemButtonFolderPage.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemTabFrameDialog.h"
#include "zemProgramFixture.h"
#include "zemSetupSweep.h"
#include "zemSetupWindowDriver.h"

namespace zemLimitsSweep
{
using namespace zemSetupWindowDriver;
using namespace zemSetupSweep;

// Cancels every dialog the fixture's user does not answer (print and file
// dialogs, the parts to save), so that no road waits for a user.
class CancelOtherDialogs : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxMessageDialog*>(dialog) || dynamic_cast<zemLogOnDialog*>(dialog) ||
            dynamic_cast<zemMeterRoutingDialog*>(dialog))
            return wxID_NONE;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Values at and beyond what the controls take, in the ids every page shows
// and in the blocks with texts of their own: "not set" and numbers far
// outside any range by turns, choice codes no list has, ids' texts of all
// 40 units without a terminator, names longer than their fields' typing
// limits.
void PushToTheLimits(zemFlowComputer& unit)
{
    zemFCIdManager& ids = *unit.GetIdManager();
    zemIdType* pool = ids.GetIdPool();
    for (size_t i = 0; i < ids.GetIdPoolCount(); ++i)
    {
        zemIdType& id = pool[i];
        if ((id.GetFlags() & 1) == 0 || id.GetElementIndex() != 0)
            continue;
        zemIdValue* value = id.GetValue();
        const uint16_t number = id.GetIdNumber();
        switch (id.GetType())
        {
        case ZEM_TYPE_DOUBLE:
        case ZEM_TYPE_FLOAT:
            value->SetDouble(number % 3 == 0 ? 1e38 : number % 3 == 1 ? 1e12 : -1e12);
            break;
        case ZEM_TYPE_STRING: {
            char16_t units[ZEM_ID_STRING_UNITS];
            for (size_t u = 0; u < ZEM_ID_STRING_UNITS; ++u)
                units[u] = char16_t('A' + u % 26);
            value->SetString(units);
            break;
        }
        default:
            break;
        }
        // A choice code no list holds.
        if (id.GetDisplayWords() && id.GetDisplayWords()->displayFormat == 14 && id.GetType() == ZEM_TYPE_UCHAR)
            value->SetUInt(201);
    }
    zemSetupData& data = *unit.GetSetupData();
    if (auto* name = dynamic_cast<zemUnitNameBlock*>(data.FindBlock(zemMakeTag("NAME"))))
        name->m_unitName = wxString('N', 39);
    for (int slot = 0; slot < data.GetMaxBlocks(); ++slot)
        if (auto* log = dynamic_cast<zemLogBlock*>(data.GetBlock(slot)))
            log->setupName = wxString('L', 64);
}

// The blocks of an image by tag and place, and the values of the preset ids.
using zemImageParts = std::map<wxString, std::vector<uint8_t>>;
zemImageParts PartsOf(zemSetupData& data)
{
    zemImageParts parts;
    uint32_t size = 0;
    uint8_t* image = data.BuildImage(&size);
    if (!image)
        return parts;
    auto be32 = [&](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
               uint32_t(image[at + 3]);
    };
    std::map<wxString, int> seen;
    for (int k = 0; k < zemSetupData::MAX_BLOCKS; ++k)
    {
        const size_t entry = zemSetupData::IMAGE_HEADER_SIZE + 8 * size_t(k);
        if (entry + 8 > size)
            break;
        const uint32_t tag = zemTagFromBytes(&image[entry]);
        if (tag == ZEM_TAG_END)
            break;
        if (tag == ZEM_TAG_NULL)
            continue;
        const uint32_t offset = be32(entry + 4);
        if (offset + zemSetupBlock::HEADER_SIZE > size)
            continue;
        const uint32_t length = be32(offset + 4);
        if (offset + length > size)
            continue;
        const wxString name = zemTagText(tag) + wxString::Format("#%d", seen[zemTagText(tag)]++);
        // The checksum follows the bytes; the bytes say what changed.
        parts[name].assign(image + offset + 12, image + offset + length);
    }
    free(image);
    return parts;
}

std::vector<uint8_t> FileForm(zemSetupData& data, const wxString& path)
{
    {
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        if (!out->Open(path, 1) || !data.WriteFile(*out) || !out->Close(false))
            return {};
    }
    wxFile file(path);
    std::vector<uint8_t> bytes(size_t(file.Length()));
    if (!bytes.empty())
        file.Read(bytes.data(), bytes.size());
    return bytes;
}

// The preset ids' values, to say which a page changed.
std::map<wxString, std::vector<uint8_t>> PresetValues(zemFlowComputer& unit)
{
    std::map<wxString, std::vector<uint8_t>> values;
    zemFCIdManager& ids = *unit.GetIdManager();
    zemIdType* pool = ids.GetIdPool();
    for (size_t i = 0; i < ids.GetIdPoolCount(); ++i)
        if (pool[i].GetFlags() & 1)
        {
            std::vector<uint8_t> bytes(64, 0);
            pool[i].GetValue()->Write(pool[i].GetType(), bytes.data(), bytes.size());
            values[pool[i].GetUniqueName()] = bytes;
        }
    return values;
}

// What differs between two sets of parts: tags of blocks changed, added or
// gone.
wxString Changed(const zemImageParts& was, const zemImageParts& now)
{
    std::set<wxString> tags;
    for (const auto& part : was)
    {
        const auto found = now.find(part.first);
        if (found == now.end())
            tags.insert("-" + part.first.BeforeFirst('#'));
        else if (found->second != part.second)
        {
            tags.insert(part.first.BeforeFirst('#'));
            if (getenv("ZEM_SWEEP_DEBUG"))
            {
                size_t at = 0;
                while (at < part.second.size() && at < found->second.size() && part.second[at] == found->second[at])
                    ++at;
                printf("  %s: %zu -> %zu bytes, first difference at %zu:", part.first.utf8_string().c_str(),
                       part.second.size(), found->second.size(), at);
                for (size_t i = at < 8 ? 0 : at - 8; i < at + 8 && i < part.second.size(); ++i)
                    printf(" %02x/%02x", part.second[i], i < found->second.size() ? found->second[i] : 0);
                printf("\n");
            }
        }
    }
    for (const auto& part : now)
        if (!was.count(part.first))
            tags.insert("+" + part.first.BeforeFirst('#'));
    wxString all;
    for (const wxString& tag : tags)
        all += (all.empty() ? "" : " ") + tag;
    return all;
}

// Where a page is left: the roads the user takes, in turn.
enum class Road
{
    PageTree,
    Tab,
    FolderButton,
    Upload,
    Save,
    Print,
};
const char* RoadName(Road road)
{
    switch (road)
    {
    case Road::PageTree:
        return "page tree";
    case Road::Tab:
        return "tab";
    case Road::FolderButton:
        return "folder button";
    case Road::Upload:
        return "Upload";
    case Road::Save:
        return "Save";
    case Road::Print:
        return "Print";
    }
    return "";
}
constexpr Road kRoads[] = {Road::PageTree, Road::Tab, Road::Upload, Road::FolderButton, Road::Save, Road::Print};

// What a page changes on purpose when it is only opened, tabbed through and
// left, by page: the blocks it changes. A page missing here must change
// nothing.
const std::map<wxString, wxString> kExpected = {
    // Blocks a page adds when it is shown.
    {"General / Watchdog", "+WDOG"},
    {"Hardware / Web Server", "+SILV"},
    {"Stream 1 / Preset Counters", "+ADDD"},
    // A choice list stores its first entry for a code no entry has: the meter
    // type 0 as the only type, 1; the line density's source as "None".
    {"Stream 1 / Ultrasonic", "PRST"},
    {"Stream 1 / Line Density", "PRST"},
    // The custom ids' editor gives every id its fixed first edit word (28),
    // which the block's reader does not take from the image.
    {"General / Custom IDs", "IDS "},
    // A custom statistic without an output id is warned of on leaving.
    {"General / Custom Stats", "says: Warning: Item(s) exist with no defined Output ID's. These it"},
    // An alarm details log with ids but no ticked alarm keeps no block.
    {"Logging / Alarm Details", "-ADET"},
    // Today: closing the window stores the sheet compiled (left to the
    // sheet's own work).
    {"Custom Calculations (closed)", "CCAL"},
    // Closing the window read again (with the web server's page shown)
    // keeps the unit's setup without the block that page added.
    {"Hardware (closed)", "-SILV"},
};

class zemSetupLimitsSweepEndToEnd : public zemProgramEndToEnd, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        zemProgramEndToEnd::SetUp();
        others.Register();
    }
    void TearDown() override
    {
        others.Unregister();
        zemProgramEndToEnd::TearDown();
    }
    // Closes the setup window and reads the unit's setup into a new one.
    zemSetupTabWnd* ReadAgain()
    {
        if (SetupWindow(window))
        {
            Tool(window, zemID_TOOL_CLOSE_TAB);
            Settle();
        }
        Press(menu, zemID_OPS_READ_SETUP);
        Settle();
        return SetupWindow(window);
    }
    // Moves the focus through the page's controls with the real Tab key.
    void TabThrough(zemPage* page)
    {
        std::vector<wxWindow*> fields;
        FindFieldsInOrder(page, fields);
        if (fields.empty())
            return;
        fields.front()->SetFocus();
        Settle();
        wxUIActionSimulator keys;
        for (size_t i = 0; i < fields.size() + 2 && i < 60; ++i)
        {
            keys.Char(WXK_TAB);
            Settle();
        }
    }

    CancelOtherDialogs others;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};

TEST_P(zemSetupLimitsSweepEndToEnd, OpeningTabbingAndLeavingEveryPageStoresWhatWasStored)
{
    // Regression: pages stored what their controls could show of a stored
    // value (a name cut by its typing limit, 0 for "not set" tabbed through).
    const wxString tab = GetParam();
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        SeedEveryPage(unit);
        PushToTheLimits(unit);
    });
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    if (wxWindow* top = wxGetTopLevelParent(window))
        top->SetSize(1200, 900);
    zemSetupTabWnd* setupWnd = ReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    const wxString filePath = dir.Path() + "/form.zem";
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    zemImageParts loaded = PartsOf(*data);
    std::map<wxString, std::vector<uint8_t>> presets = PresetValues(*setupWnd->GetUnit());
    std::vector<uint8_t> loadedFile = FileForm(*data, filePath);
    ASSERT_FALSE(loaded.empty());
    ASSERT_FALSE(loadedFile.empty());

    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    if (!ClickTab(book, tab))
        GTEST_SKIP() << "no tab " << tab;
    Settle();
    std::vector<std::vector<wxString>> pages = PagePaths(setupWnd);
    if (pages.empty())
        pages.push_back({});
    const wxString otherTab = tab == "Summary" ? "General" : "Summary";

    std::map<wxString, wxString> found;
    std::vector<wxString> missing;
    size_t road = 0;
    for (const std::vector<wxString>& path : pages)
    {
        const wxString where = tab + (path.empty() ? wxString() : " / " + Joined(path));
        SCOPED_TRACE(where.utf8_string());
        setupWnd = SetupWindow(window);
        ASSERT_NE(nullptr, setupWnd);
        book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (book->GetPageText(size_t(book->GetSelection())) != tab)
            ClickTab(book, tab);
        Settle();
        zemPage* page = setupWnd->GetCurrentPage();
        if (!path.empty())
        {
            zemPageClassInfo* info = RecordAt(setupWnd, path);
            if (!info)
            {
                missing.push_back(where);
                continue;
            }
            setupWnd->SelectPage(info);
            Settle();
            page = ShownChild(setupWnd, tab);
        }
        if (!page)
        {
            missing.push_back(where);
            continue;
        }
        const size_t said = answers.messagesShown.size();
        TabThrough(page);
        const Road leave = kRoads[road++ % (sizeof(kRoads) / sizeof(kRoads[0]))];
        switch (leave)
        {
        case Road::PageTree:
        case Road::FolderButton:
            // Another record of the tab: its page tree's or its folder's.
            if (pages.size() > 1)
                if (zemPageClassInfo* other = RecordAt(setupWnd, pages[pages.front() == path ? 1 : 0]))
                    setupWnd->SelectPage(other);
            break;
        case Road::Tab:
            ClickTab(book, otherTab);
            Settle();
            ClickTab(book, tab);
            break;
        case Road::Upload:
            answers.messageAnswer = wxID_YES;
            Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
            answers.messageAnswer = wxID_OK;
            break;
        case Road::Save:
            Tool(window, zemID_TOOL_SAVE);
            break;
        case Road::Print:
            Tool(window, zemID_TOOL_PRINT);
            break;
        }
        Settle();
        setupWnd = SetupWindow(window);
        ASSERT_NE(nullptr, setupWnd);
        data = setupWnd->GetUnit()->GetSetupData();
        wxString changed = Changed(loaded, PartsOf(*data));
        if (changed.empty() && FileForm(*data, filePath) != loadedFile)
            changed = "file form";
        // A page that refuses to be left with what is stored, or warns, says
        // so; an upload that finds nothing changed says so too, as it should.
        for (size_t m = said; m < answers.messagesShown.size(); ++m)
            if (answers.messagesShown[m] != "Setup not changed, nothing to do!")
            {
                changed += (changed.empty() ? "" : " ") + wxString("says: ") + answers.messagesShown[m].Left(60);
                break;
            }
        if (!changed.empty())
        {
            found[where] = changed;
            if (getenv("ZEM_SWEEP_DEBUG"))
                for (const auto& value : PresetValues(*setupWnd->GetUnit()))
                    if (presets[value.first] != value.second)
                        printf("  id %s\n", value.first.utf8_string().c_str());
            printf("[ limits   ] %s (%s): %s\n", where.utf8_string().c_str(), RoadName(leave),
                   changed.utf8_string().c_str());
            // The unit's setup as loaded again, for the next page.
            setup->StoreImage(image);
            setupWnd = ReadAgain();
            ASSERT_NE(nullptr, setupWnd);
            data = setupWnd->GetUnit()->GetSetupData();
            // What reading again does not undo (the dictionary's own words
            // of custom ids) is what the next pages start from.
            wxString kept = Changed(loaded, PartsOf(*data));
            if (kept.empty() && FileForm(*data, filePath) != loadedFile)
                kept = "file form";
            if (!kept.empty())
            {
                printf("[ limits   ] %s: reading again keeps %s\n", where.utf8_string().c_str(),
                       kept.utf8_string().c_str());
                loaded = PartsOf(*data);
                presets = PresetValues(*setupWnd->GetUnit());
                loadedFile = FileForm(*data, filePath);
            }
        }
    }
    // Closing the window: the unit keeps the setup as loaded.
    {
        zemFlowComputer* unit = setupWnd->GetUnit();
        // The connection keeps the unit after its setup window closed.
        Tool(window, zemID_TOOL_CLOSE_TAB);
        Settle();
        const wxString changed = Changed(loaded, PartsOf(*unit->GetSetupData()));
        if (!changed.empty())
            found[tab + " (closed)"] = changed;
    }
    printf("[ limits   ] %s: %zu pages shown and left\n", tab.utf8_string().c_str(), pages.size() - missing.size());
    EXPECT_TRUE(missing.empty()) << Joined(missing, "; ");
    for (const auto& row : found)
    {
        const auto expected = kExpected.find(row.first);
        EXPECT_TRUE(expected != kExpected.end() && expected->second == row.second) << row.first << ": " << row.second;
    }
    for (const auto& row : kExpected)
        if (row.first.StartsWith(tab + " ") || row.first == tab)
            EXPECT_TRUE(found.count(row.first)) << row.first << " no longer changes " << row.second;
}

INSTANTIATE_TEST_SUITE_P(Tabs, zemSetupLimitsSweepEndToEnd,
                         testing::Values("Summary", "Hardware", "Logging", "Custom Calculations", "General",
                                         "Stream 1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             wxString name = info.param;
                             name.Replace(" ", "");
                             return name.utf8_string();
                         });
} // namespace zemLimitsSweep
