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
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "host/zemLogOnDialog.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/zemButtonFolderPage.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetHttpBlock.h"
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
// and in the blocks with fields of their own: "not set" and numbers far
// outside any range by turns, choice codes no list has, ids' texts of all
// 40 units without a terminator, names longer than their fields' typing
// limits, a watchdog timeout the page does not offer, a date format and a
// statistic's discard rule no list has, custom ids' first edit words other
// than the custom id page's own.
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
        const bool high = number % 2 == 0;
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
        // The ends of each integer's range, by turns.
        case ZEM_TYPE_UCHAR:
            value->SetUInt(high ? 0xFF : 0);
            break;
        case ZEM_TYPE_USHORT:
            value->SetUInt(high ? 0xFFFF : 0);
            break;
        case ZEM_TYPE_ULONG:
            value->SetUInt(high ? 0xFFFFFFFFu : 0);
            break;
        case ZEM_TYPE_SHORT:
            value->SetInt(high ? 32767 : -32768);
            break;
        case ZEM_TYPE_LONG:
            value->SetInt(high ? 2147483647 : -2147483647 - 1);
            break;
        default:
            break;
        }
        // A choice code no list holds, whatever the id's type.
        if (id.GetDisplayWords() && id.GetDisplayWords()->displayFormat == 14 && id.GetType() != ZEM_TYPE_STRING)
            value->SetUInt(201);
    }
    zemSetupData& data = *unit.GetSetupData();
    auto made = [&](uint32_t tag) {
        zemSetupBlock* block = data.FindBlock(tag);
        if (!block && (block = data.CreateBlock(tag)) != nullptr && !data.AddBlock(block))
        {
            delete block;
            block = nullptr;
        }
        return block;
    };
    // 31 characters: the image's 32 units are filled up by WithoutTerminators.
    if (auto* name = dynamic_cast<zemUnitNameBlock*>(made(zemMakeTag("NAME"))))
        name->m_unitName = wxString('N', 31);
    if (auto* watchdog = dynamic_cast<zemWatchDogBlock*>(made(zemMakeTag("WDOG"))))
    {
        watchdog->SetTimeout(45);
        watchdog->SetEnabled(1);
    }
    if (auto* time = dynamic_cast<zemDateTimeBlock*>(made(zemMakeTag("TIME"))))
        time->SetDateTimeFormat(99);
    if (auto* stats = dynamic_cast<zemCustomStatsBlock*>(made(zemMakeTag("STAT"))))
    {
        zemCustomStatItem item;
        item.input = zemIdReference(45, 0);
        item.discard = 9;
        item.outputs[zemCustomStatItem::OUTPUTS - 1] = zemIdReference(46, 0);
        stats->GetItems().push_back(item);
    }
    // First edit words of the custom ids other than the page's own 28.
    if (auto* custom = dynamic_cast<zemCustomIdsBlock*>(data.FindBlock(zemMakeTag("IDS "))))
    {
        uint32_t word = 0;
        for (zemCustomIdEntry& entry : custom->Entries())
            if (entry.IsPlain())
            {
                entry.id.SetEditWord(0, word);
                word = word ? 0 : 0x0102A55Au;
            }
    }
    for (int slot = 0; slot < data.GetMaxBlocks(); ++slot)
        if (auto* log = dynamic_cast<zemLogBlock*>(data.GetBlock(slot)))
            log->setupName = wxString('L', 64);
        else if (auto* port = dynamic_cast<zemEthernetBlock*>(data.GetBlock(slot)))
            if (auto* http = dynamic_cast<zemEthernetBlock::zemHttpBlock*>(port->FindInnerBlock("HTTP", 0)))
            {
                // Nine characters each: WithoutTerminators makes them ten.
                http->SetUserName(wxString('U', 9));
                http->SetPassword(wxString('P', 9));
                http->SetRealm(wxString('R', 9));
            }
}

// The blocks' checksums, and the image's, made right after a change.
void FixChecksums(std::vector<uint8_t>& image)
{
    auto be32 = [&](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
               uint32_t(image[at + 3]);
    };
    for (int k = 0; k < zemSetupData::MAX_BLOCKS; ++k)
    {
        const size_t entry = zemSetupData::IMAGE_HEADER_SIZE + 8 * size_t(k);
        if (entry + 8 > image.size())
            break;
        const uint32_t tag = zemTagFromBytes(&image[entry]);
        if (tag == ZEM_TAG_END)
            break;
        const uint32_t offset = be32(entry + 4);
        if (tag == ZEM_TAG_NULL || offset + zemSetupBlock::HEADER_SIZE > image.size())
            continue;
        const uint32_t size = be32(offset + 4);
        if (size < zemSetupBlock::HEADER_SIZE || offset + size > image.size())
            continue;
        const uint32_t crc =
            zemSetupData::CalcCrc(&image[offset + zemSetupBlock::HEADER_SIZE], size - zemSetupBlock::HEADER_SIZE);
        for (int i = 0; i < 4; ++i)
            image[offset + 8 + i] = uint8_t(crc >> (24 - 8 * i));
    }
    // The image's own checksum, low byte first, over all but its last four bytes.
    const uint32_t total = be32(4);
    if (total >= 8 && total <= image.size())
    {
        const uint32_t crc = zemSetupData::CalcCrc(image.data(), total - 8);
        for (int i = 0; i < 4; ++i)
            image[total - 4 + i] = uint8_t(crc >> (8 * i));
    }
}

// Fields the block writers always end with a terminator, as another writer
// may leave them: the unit name's 32 wide units and the web logins' ten
// bytes filled to the end, written into the image itself.
void WithoutTerminators(std::vector<uint8_t>& image)
{
    auto fill = [&](std::vector<uint8_t> text, const std::vector<uint8_t>& last) {
        std::vector<uint8_t> filled = text;
        text.insert(text.end(), last.size(), 0);
        filled.insert(filled.end(), last.begin(), last.end());
        int found = 0;
        for (auto at = std::search(image.begin(), image.end(), text.begin(), text.end()); at != image.end();
             at = std::search(at + 1, image.end(), text.begin(), text.end()), ++found)
            std::copy(filled.begin(), filled.end(), at);
        EXPECT_GT(found, 0) << "no field to fill";
    };
    std::vector<uint8_t> name;
    for (int i = 0; i < 31; ++i)
        name.insert(name.end(), {0, 'N'});
    fill(name, {0, 'N'});
    for (char letter : {'U', 'P', 'R'})
        fill(std::vector<uint8_t>(9, uint8_t(letter)), {uint8_t(letter)});
    FixChecksums(image);
}

// What only a setup file brings (reading from the unit sets the clock's
// source to "don't send", and the image cuts names): set on the setup as
// it is loaded.
enum class FileOnly
{
    None,
    // Names as long as the file form keeps and a clock source no list has.
    Limits,
    // A date of its own, in a year the page does not take.
    CustomYear,
};
void PushFileOnly(zemSetupData& data, FileOnly what)
{
    auto* time = dynamic_cast<zemDateTimeBlock*>(data.FindBlock(zemMakeTag("TIME")));
    switch (what)
    {
    case FileOnly::None:
        break;
    case FileOnly::Limits:
        if (auto* name = dynamic_cast<zemUnitNameBlock*>(data.FindBlock(zemMakeTag("NAME"))))
            name->m_unitName = wxString('M', 300);
        for (int slot = 0; slot < data.GetMaxBlocks(); ++slot)
            if (auto* log = dynamic_cast<zemLogBlock*>(data.GetBlock(slot)))
                log->setupName = wxString('K', 300);
        if (time)
            time->SetDateTime(time->GetDateTime(), 7);
        break;
    case FileOnly::CustomYear:
        if (time)
            time->SetDateTime(wxDateTime(29, wxDateTime::Feb, 2152, 13, 5, 7), zemDateTimeBlock::SOURCE_CUSTOM);
        break;
    }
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

// Each block's section of the typed file form, by tag and place.
zemImageParts FileSections(zemSetupData& data, const wxString& path)
{
    zemImageParts sections;
    std::map<wxString, int> seen;
    for (int slot = 0; slot < data.GetSlotCount(); ++slot)
    {
        zemSetupBlock* block = data.GetBlock(slot);
        if (!block)
            continue;
        {
            zemFileOutPtr out(CFileOut::Create());
            out->SetTyped(true);
            if (!out->Open(path, 1))
                return {};
            block->WriteFileSection(*out);
            if (!out->Close(false))
                return {};
        }
        wxFile file(path);
        std::vector<uint8_t> bytes(size_t(file.Length()));
        if (!bytes.empty())
            file.Read(bytes.data(), bytes.size());
        const wxString tag = zemTagText(block->GetType());
        sections[tag + wxString::Format("#%d", seen[tag]++)] = bytes;
    }
    return sections;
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

// The setups swept: the one at the limits, and setups for the rows that
// need a setup of their own.
enum class Sweep
{
    Limits,
    // Without the blocks the General pages add when shown.
    Bare,
    // A custom date in a year the page does not take.
    CustomYear,
};
struct SweepCase
{
    const char* tab;
    Sweep setup;
};
void PrintTo(const SweepCase& sweep, std::ostream* out)
{
    *out << sweep.tab << " " << int(sweep.setup);
}
wxString SetupName(Sweep setup)
{
    switch (setup)
    {
    case Sweep::Limits:
        return "";
    case Sweep::Bare:
        return "without NAME WDOG TIME STAT: ";
    case Sweep::CustomYear:
        return "custom year: ";
    }
    return "";
}

// What a page changes on purpose when it is only opened, tabbed through and
// left, by setup and page: the blocks it changes ("file" where only the file
// form changes) and what it says. A page missing here must change nothing.
// "(read again)" is what a new connection's read of the unit's setup changes.
const std::map<wxString, wxString> kExpected = {
    // The date block is made anew by a read: its date, which the image does
    // not hold, is the time of the reading.
    {"(read again)", "file TIME"},
    // Blocks a page adds when it is shown (the statistics page: when left).
    {"Hardware / Web Server", "+SILV"},
    {"Stream 1 / Preset Counters", "+ADDD"},
    {"without NAME WDOG TIME STAT: General / Unit Identification", "+NAME"},
    {"without NAME WDOG TIME STAT: General / Date / Time", "+TIME"},
    {"without NAME WDOG TIME STAT: General / Custom Stats", "+STAT"},
    {"without NAME WDOG TIME STAT: General / Watchdog", "+WDOG"},
    {"custom year: General / Watchdog", "+WDOG"},
    // A custom date in a year the page does not take: it refuses to be left.
    {"custom year: General / Date / Time", "says: The custom date is not a valid date: please enter a year fro"},
    // A custom statistic without an output id is warned of on leaving.
    {"General / Custom Stats", "says: Warning: Item(s) exist with no defined Output ID's. These it"},
    {"custom year: General / Custom Stats", "says: Warning: Item(s) exist with no defined Output ID's. These it"},
    // An alarm details log with ids but no ticked alarm keeps no block.
    {"Logging / Alarm Details", "-ADET"},
    // Today: closing the window stores the sheet compiled (left to the
    // sheet's own work).
    {"Custom Calculations (closed)", "CCAL"},
    // Closing the window read again keeps the unit's setup without the
    // block the tab's first page added to the one read before.
    {"without NAME WDOG TIME STAT: General (closed)", "-NAME"},
};

class zemSetupLimitsSweepEndToEnd : public zemProgramEndToEnd, public testing::WithParamInterface<SweepCase>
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
    // Closes the unit's window, connects anew and reads the unit's setup
    // into a new setup window, with what only a file brings. (A unit kept
    // connected keeps, at a read, every block whose bytes the unit still
    // holds as it read them, edited or not.) The page shown goes unstored:
    // it may refuse to be left.
    zemSetupTabWnd* ReadAgain(FileOnly fileOnly)
    {
        if (window)
        {
            if (zemSetupTabWnd* shown = SetupWindow(window))
                if (zemPage* root = shown->GetCurrentPage())
                {
                    auto* book = dynamic_cast<wxNotebook*>(shown->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
                    const wxString tab = book ? book->GetPageText(size_t(book->GetSelection())) : wxString();
                    if (tab == "Hardware" || tab == "Logging")
                        static_cast<zemButtonFolderPage*>(root)->StoreAndDestroy(false);
                    else if (tab != "Summary" && tab != "Custom Calculations")
                        static_cast<zemSetupWindowPage*>(root)->StoreAndDestroy(false);
                }
            answers.messageAnswer = wxID_YES; // discard what the page stored
            wxGetTopLevelParent(window)->Close();
            Settle();
            wxTheApp->ProcessIdle();
            answers.messageAnswer = wxID_OK;
            window = ConnectToSimUnit();
            if (!window)
                return nullptr;
        }
        else
            window = StartAndConnect();
        if (!window)
            return nullptr;
        menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        if (wxWindow* top = wxGetTopLevelParent(window))
            top->SetSize(1200, 900);
        Press(menu, zemID_OPS_READ_SETUP);
        Settle();
        zemSetupTabWnd* setupWnd = SetupWindow(window);
        if (setupWnd)
            PushFileOnly(*setupWnd->GetUnit()->GetSetupData(), fileOnly);
        return setupWnd;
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
    // Clicks the button of a button folder with the mouse; false when the
    // folder has no such button or the click showed another page.
    static bool ClickFolderButton(zemSetupTabWnd* setupWnd, const wxString& title)
    {
        auto* folder = static_cast<zemButtonFolderPage*>(setupWnd->GetCurrentPage());
        for (wxToggleButton* button : folder->GetButtons())
            if (button->GetLabel() == title)
            {
                const wxRect place = button->GetScreenRect();
                wxUIActionSimulator mouse;
                mouse.MouseMove(place.GetPosition() + wxPoint(place.width / 2, place.height / 2));
                Settle();
                mouse.MouseClick();
                Settle();
                return folder->GetChildRecord() && folder->GetChildRecord()->GetTitle() == title;
            }
        return false;
    }

    CancelOtherDialogs others;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};

TEST_P(zemSetupLimitsSweepEndToEnd, OpeningTabbingAndLeavingEveryPageStoresWhatWasStored)
{
    // Regression: pages stored what their controls could show of a stored
    // value (a name cut by its typing limit, 0 for "not set" tabbed through).
    const wxString tab = GetParam().tab;
    const Sweep kind = GetParam().setup;
    const wxString setupName = SetupName(kind);
    const FileOnly fileOnly = kind == Sweep::Limits       ? FileOnly::Limits
                              : kind == Sweep::CustomYear ? FileOnly::CustomYear
                                                          : FileOnly::None;
    std::vector<uint8_t> image = DefaultSetupImage([&](zemFlowComputer& unit) {
        SeedEveryPage(unit);
        if (kind == Sweep::Limits)
            PushToTheLimits(unit);
        if (kind == Sweep::Bare)
            for (uint32_t tag : {zemMakeTag("NAME"), zemMakeTag("WDOG"), zemMakeTag("TIME"), zemMakeTag("STAT")})
                while (zemSetupBlock* block = unit.GetSetupData()->FindBlock(tag))
                {
                    unit.GetSetupData()->RemoveBlock(block);
                    delete block;
                }
    });
    ASSERT_FALSE(image.empty());
    if (kind == Sweep::Limits)
        WithoutTerminators(image);
    setup->StoreImage(image);
    zemSetupTabWnd* setupWnd = ReadAgain(fileOnly);
    ASSERT_NE(nullptr, setupWnd);
    const wxString filePath = dir.Path() + "/form.zem";
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    zemImageParts loaded = PartsOf(*data);
    std::map<wxString, std::vector<uint8_t>> presets = PresetValues(*setupWnd->GetUnit());
    zemImageParts loadedFile = FileSections(*data, filePath);
    ASSERT_FALSE(loaded.empty());
    ASSERT_FALSE(loadedFile.empty());
    if (kind == Sweep::Bare)
        for (const char* tag : {"NAME#0", "WDOG#0", "TIME#0", "STAT#0"})
            ASSERT_FALSE(loaded.count(tag)) << tag;
    // What changed since loading: blocks of the image, else sections of the
    // file form alone.
    auto changes = [&](zemSetupData& now) {
        wxString changed = Changed(loaded, PartsOf(now));
        if (changed.empty())
        {
            changed = Changed(loadedFile, FileSections(now, filePath));
            if (!changed.empty())
                changed = "file " + changed;
        }
        return changed;
    };

    std::map<wxString, wxString> found;
    // Read again before any page is shown: what reading changes by itself.
    {
        setupWnd = ReadAgain(fileOnly);
        ASSERT_NE(nullptr, setupWnd);
        data = setupWnd->GetUnit()->GetSetupData();
        const wxString kept = changes(*data);
        if (!kept.empty())
        {
            found[setupName + "(read again)"] = kept;
            printf("[ limits   ] %s(read again): %s\n", setupName.utf8_string().c_str(), kept.utf8_string().c_str());
            loaded = PartsOf(*data);
            presets = PresetValues(*setupWnd->GetUnit());
            loadedFile = FileSections(*data, filePath);
        }
    }

    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    if (!ClickTab(book, tab))
        GTEST_SKIP() << "no tab " << tab;
    Settle();
    std::vector<std::vector<wxString>> pages = PagePaths(setupWnd);
    if (pages.empty())
        pages.push_back({});
    // Without the blocks: the pages that add them, each left by a road that
    // shows no other page (one that would add its own block).
    const std::vector<wxString> adding = {"Unit Identification", "Date / Time", "Custom Stats", "Watchdog"};
    if (kind == Sweep::Bare)
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                                   [&](const std::vector<wxString>& path) {
                                       return path.size() != 1 ||
                                              std::find(adding.begin(), adding.end(), path[0]) == adding.end();
                                   }),
                    pages.end());
    const wxString otherTab = tab == "Summary" ? "General" : "Summary";
    const bool buttonFolder = tab == "Hardware" || tab == "Logging";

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
        constexpr Road kStaying[] = {Road::Save, Road::Print, Road::Upload};
        const Road leave =
            kind == Sweep::Bare ? kStaying[road++ % 3] : kRoads[road++ % (sizeof(kRoads) / sizeof(kRoads[0]))];
        switch (leave)
        {
        case Road::PageTree:
        case Road::FolderButton:
            // Another record of the tab: its page tree's, or its folder's
            // button clicked.
            if (pages.size() > 1)
            {
                const std::vector<wxString>& other = pages[pages.front() == path ? 1 : 0];
                if (leave == Road::FolderButton && buttonFolder)
                    EXPECT_TRUE(ClickFolderButton(setupWnd, other.front()) || answers.messagesShown.size() > said)
                        << "the button of " << other.front() << " showed nothing";
                else if (zemPageClassInfo* info = RecordAt(setupWnd, other))
                    setupWnd->SelectPage(info);
            }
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
        // An upload sends what only the file brought, and the setup is then
        // what the unit's image holds: the file form of those blocks changes,
        // and the upload says that the logs changed and that the tag name
        // goes shortened.
        const bool sentFileOnly = leave == Road::Upload && fileOnly != FileOnly::None;
        wxString changed = sentFileOnly ? Changed(loaded, PartsOf(*data)) : changes(*data);
        // A page that refuses to be left with what is stored, or warns, says
        // so; an upload that finds nothing changed says so too, as it should.
        for (size_t m = said; m < answers.messagesShown.size(); ++m)
            if (answers.messagesShown[m] != "Setup not changed, nothing to do!" &&
                !(sentFileOnly && (answers.messagesShown[m].StartsWith("WARNING: The following Log Data module(s)") ||
                                   answers.messagesShown[m].StartsWith("WARNING: The tag name"))))
            {
                changed += (changed.empty() ? "" : " ") + wxString("says: ") + answers.messagesShown[m].Left(60);
                break;
            }
        if (sentFileOnly && changed.empty())
        {
            // What the next pages start from: the setup as the unit holds it,
            // with what only the file brings once more.
            PushFileOnly(*data, fileOnly);
            loadedFile = FileSections(*data, filePath);
        }
        if (!changed.empty())
        {
            found[setupName + where] = changed;
            if (getenv("ZEM_SWEEP_DEBUG"))
                for (const auto& value : PresetValues(*setupWnd->GetUnit()))
                    if (presets[value.first] != value.second)
                    {
                        zemIdType* id = setupWnd->GetUnit()->GetIdManager()->FindByName(value.first, false);
                        printf("  id %s type %d format %d: %02x%02x%02x%02x -> %02x%02x%02x%02x\n",
                               value.first.utf8_string().c_str(), id ? id->GetType() : -1,
                               id && id->GetDisplayWords() ? int(id->GetDisplayWords()->displayFormat) : -1,
                               presets[value.first][0], presets[value.first][1], presets[value.first][2],
                               presets[value.first][3], value.second[0], value.second[1], value.second[2],
                               value.second[3]);
                    }
            printf("[ limits   ] %s%s (%s): %s\n", setupName.utf8_string().c_str(), where.utf8_string().c_str(),
                   RoadName(leave), changed.utf8_string().c_str());
            // The unit's setup as loaded again, for the next page.
            setup->StoreImage(image);
            setupWnd = ReadAgain(fileOnly);
            ASSERT_NE(nullptr, setupWnd) << "the setup window stayed open";
            data = setupWnd->GetUnit()->GetSetupData();
            // Shown again, the tab shows its first page, which may add a block.
            book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
            ClickTab(book, tab);
            Settle();
            // What reading again does not undo is what the next pages start from.
            const wxString kept = changes(*data);
            if (!kept.empty())
            {
                printf("[ limits   ] %s: reading again keeps %s\n", where.utf8_string().c_str(),
                       kept.utf8_string().c_str());
                loaded = PartsOf(*data);
                presets = PresetValues(*setupWnd->GetUnit());
                loadedFile = FileSections(*data, filePath);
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
            found[setupName + tab + " (closed)"] = changed;
    }
    printf("[ limits   ] %s%s: %zu pages shown and left\n", setupName.utf8_string().c_str(), tab.utf8_string().c_str(),
           pages.size() - missing.size());
    EXPECT_TRUE(missing.empty()) << Joined(missing, "; ");
    for (const auto& row : found)
    {
        const auto expected = kExpected.find(row.first);
        EXPECT_TRUE(expected != kExpected.end() && expected->second == row.second) << row.first << ": " << row.second;
    }
    for (const auto& row : kExpected)
        if (row.first.StartsWith(setupName + tab + " ") || row.first == setupName + tab)
            EXPECT_TRUE(found.count(row.first)) << row.first << " no longer changes " << row.second;
}

INSTANTIATE_TEST_SUITE_P(Tabs, zemSetupLimitsSweepEndToEnd,
                         testing::Values(SweepCase{"Summary", Sweep::Limits}, SweepCase{"Hardware", Sweep::Limits},
                                         SweepCase{"Logging", Sweep::Limits},
                                         SweepCase{"Custom Calculations", Sweep::Limits},
                                         SweepCase{"General", Sweep::Limits}, SweepCase{"Stream 1", Sweep::Limits},
                                         SweepCase{"General", Sweep::Bare}, SweepCase{"General", Sweep::CustomYear}),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                             wxString name = info.param.tab;
                             name.Replace(" ", "");
                             if (info.param.setup == Sweep::Bare)
                                 name += "_WithoutTheBlocksPagesAdd";
                             if (info.param.setup == Sweep::CustomYear)
                                 name += "_CustomYear";
                             return name.utf8_string();
                         });
} // namespace zemLimitsSweep
