// The real program with the real plug-in against the simulated unit over
// TCP, with a setup whose stored values stand at and beyond what the
// controls take, in every element of every id: every page of a tab is shown
// in each of its states (its own tabs, its closed panels opened), walked
// field by field with the real Tab and Shift+Tab keys in reading order, and
// left by every road in turn; the window is closed at the end. The setup's
// image and file form stay as loaded, but for the ids, values and blocks the
// tables below name; a saved file reads back as the setup saved.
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
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "host/zemLogOnDialog.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/zemButtonFolderPage.h"
#include "setup/zemBuffersBlock.h"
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
#include "zemFileDialogPath.h"
#include "zemProgramFixture.h"
#include "zemSetupSweep.h"
#include "zemSetupSweepFocus.h"
#include "zemSetupWindowDriver.h"

namespace zemLimitsSweep
{
using namespace zemSetupWindowDriver;
using namespace zemSetupSweep;

// Answers every dialog the fixture's user does not: a save dialog with the
// sweep's file, every other (print dialogs, the parts to save) cancelled,
// so that no road waits for a user.
class AnswerOtherDialogs : public wxModalDialogHook
{
public:
    wxString savePath;
    int saves = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxMessageDialog*>(dialog) || dynamic_cast<zemLogOnDialog*>(dialog) ||
            dynamic_cast<zemMeterRoutingDialog*>(dialog))
            return wxID_NONE;
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && files->HasFlag(wxFD_SAVE))
        {
            zemFillFileDialog(*files, savePath);
            ++saves;
            return wxID_OK;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Values at and beyond what the controls take, in every element of the ids
// the pages show and in the blocks with fields of their own: "not set" and
// numbers far outside any range by turns, choice codes no list has, ids'
// texts of all 40 units without a terminator, names longer than their
// fields' typing limits, a watchdog timeout the page does not offer, a date
// format and a statistic's discard rule no list has, custom ids' first edit
// words other than the custom id page's own, a buffer whose name is empty,
// and id references the dictionary cannot name. Stream 1's selections show
// the pages they switch on (Z table, line density table, GPA 2145).
void PushToTheLimits(zemFlowComputer& unit)
{
    zemFCIdManager& ids = *unit.GetIdManager();
    zemIdType* pool = ids.GetIdPool();
    for (size_t i = 0; i < ids.GetIdPoolCount(); ++i)
    {
        zemIdType& id = pool[i];
        if ((id.GetFlags() & 1) == 0)
            continue;
        zemIdValue* value = id.GetValue();
        // Each element stands at another end than the one before.
        const uint32_t turn = uint32_t(id.GetIdNumber()) + id.GetElementIndex();
        const bool high = turn % 2 == 0;
        switch (id.GetType())
        {
        case ZEM_TYPE_DOUBLE:
        case ZEM_TYPE_FLOAT:
            value->SetDouble(turn % 3 == 0 ? 1e38 : turn % 3 == 1 ? 1e12 : -1e12);
            break;
        case ZEM_TYPE_STRING: {
            char16_t units[ZEM_ID_STRING_UNITS];
            for (size_t u = 0; u < ZEM_ID_STRING_UNITS; ++u)
                units[u] = char16_t('A' + (u + id.GetElementIndex()) % 26);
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
    // Stream 1 calculates its line density with a Z table, has a second
    // source from the line density table and a heating value from GPA 2172.
    const std::pair<const char*, uint32_t> shown[] = {{"id_spv_line_density_select0", 2},
                                                      {"id_spv_line_density_z_factor_select", 8},
                                                      {"id_spv_line_density_select1", 5},
                                                      {"id_spv_hx_select0_hx", 7}};
    for (const auto& selection : shown)
        if (zemIdType* id = ids.FindByName(selection.first, false))
            id->GetValue()->SetUInt(selection.second);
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
    // The buffer the R/W Buffers page opens with has no stored name.
    for (int slot = 0; slot < data.GetMaxBlocks(); ++slot)
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(data.GetBlock(slot)))
            buffer->SetBufferName(wxString());
    for (int slot = 0; slot < data.GetMaxBlocks(); ++slot)
        if (auto* log = dynamic_cast<zemLogBlock*>(data.GetBlock(slot)))
        {
            log->setupName = wxString('L', 64);
            // An element of a plain id, which the dictionary does not register.
            if (zemIdType* custom = ids.FindByName("cust_id_alpha", false))
                log->ids.push_back(zemIdReference(custom->GetIdNumber(), 2));
        }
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

// Each block's section of the typed file form, as text, by tag and place.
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
            if (!out->Open(path, 0))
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

// The value of an id in words: "not set", a number, or a quoted text.
wxString ValueText(zemIdType& id)
{
    zemIdValue* value = id.GetValue();
    switch (id.GetType())
    {
    case ZEM_TYPE_DOUBLE:
    case ZEM_TYPE_FLOAT:
        return value->GetDouble() == 1e38 ? wxString("not set") : wxString::Format("%.15g", value->GetDouble());
    case ZEM_TYPE_UCHAR:
    case ZEM_TYPE_USHORT:
    case ZEM_TYPE_ULONG:
        return wxString::Format("%u", value->GetUInt());
    case ZEM_TYPE_CHAR:
    case ZEM_TYPE_SHORT:
    case ZEM_TYPE_LONG:
        return wxString::Format("%d", value->GetInt());
    default:
        break;
    }
    std::vector<uint8_t> bytes(96, 0);
    value->Write(id.GetType(), bytes.data(), bytes.size());
    wxString hex;
    for (uint8_t b : bytes)
        hex += wxString::Format("%02x", b);
    while (hex.EndsWith("00"))
        hex.RemoveLast(2);
    return "0x" + hex;
}

// The preset ids' values in words, by name and element.
std::map<wxString, wxString> PresetValues(zemFlowComputer& unit)
{
    std::map<wxString, wxString> values;
    zemFCIdManager& ids = *unit.GetIdManager();
    zemIdType* pool = ids.GetIdPool();
    for (size_t i = 0; i < ids.GetIdPoolCount(); ++i)
        if (pool[i].GetFlags() & 1)
            values[pool[i].GetUniqueName() + wxString::Format("/%u", pool[i].GetElementIndex())] = ValueText(pool[i]);
    return values;
}

// A setup as a page found it and left it: its image's blocks, its file
// form's sections and its preset ids' values.
struct Snapshot
{
    zemImageParts image;
    zemImageParts file;
    std::map<wxString, wxString> presets;
};
Snapshot Take(zemFlowComputer& unit, const wxString& path)
{
    return Snapshot{PartsOf(*unit.GetSetupData()), FileSections(*unit.GetSetupData(), path), PresetValues(unit)};
}

// The lines of a file section, as the sections write them.
std::vector<wxString> Lines(const std::vector<uint8_t>& bytes)
{
    std::vector<wxString> lines;
    wxStringTokenizer split(wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "\n");
    while (split.HasMoreTokens())
    {
        wxString line = split.GetNextToken();
        line.Replace("\t", " ");
        while (line.Replace("  ", " "))
            ;
        lines.push_back(line.Trim());
    }
    return lines;
}

// What differs between two setups, item by item: "+TAG" and "-TAG" for a
// block added or gone; "id/element old -> new" for each preset id; for a
// block of another tag the lines of its file section that changed, "TAG:
// old -> new"; "TAG image" when only its image changed; "file TAG" when only
// its file form did.
std::set<wxString> Differences(const Snapshot& was, const Snapshot& now)
{
    std::set<wxString> items;
    bool presetChanged = false;
    for (const auto& value : was.presets)
    {
        const auto found = now.presets.find(value.first);
        if (found != now.presets.end() && found->second != value.second)
        {
            items.insert(value.first + " " + value.second + " -> " + found->second);
            presetChanged = true;
        }
    }
    std::set<wxString> names;
    for (const auto& part : was.image)
        names.insert(part.first);
    for (const auto& part : now.image)
        names.insert(part.first);
    for (const auto& part : was.file)
        names.insert(part.first);
    for (const auto& part : now.file)
        names.insert(part.first);
    for (const wxString& name : names)
    {
        const wxString tag = name.BeforeFirst('#');
        const bool inWas = was.image.count(name) || was.file.count(name);
        const bool inNow = now.image.count(name) || now.file.count(name);
        if (!inWas || !inNow)
        {
            items.insert((inNow ? "+" : "-") + tag);
            continue;
        }
        if (tag == "PRST")
        {
            // The ids say what changed; a change no id shows is named so.
            const bool imageChanged =
                was.image.count(name) && now.image.count(name) && was.image.at(name) != now.image.at(name);
            const bool fileChanged =
                was.file.count(name) && now.file.count(name) && was.file.at(name) != now.file.at(name);
            if (!presetChanged && (imageChanged || fileChanged))
                items.insert("PRST unnamed");
            continue;
        }
        const auto wasFile = was.file.find(name), nowFile = now.file.find(name);
        const bool fileChanged =
            wasFile != was.file.end() && nowFile != now.file.end() && wasFile->second != nowFile->second;
        const bool imageChanged =
            was.image.count(name) && now.image.count(name) && was.image.at(name) != now.image.at(name);
        if (fileChanged)
        {
            const std::vector<wxString> before = Lines(wasFile->second), after = Lines(nowFile->second);
            // The lines of one side the other lacks, each counted once.
            auto lacking = [](const std::vector<wxString>& lines, const std::vector<wxString>& other) {
                std::multiset<wxString> left(other.begin(), other.end());
                std::vector<wxString> lacked;
                for (const wxString& line : lines)
                {
                    const auto at = left.find(line);
                    if (at != left.end())
                        left.erase(at);
                    else
                        lacked.push_back(line);
                }
                return lacked;
            };
            const std::vector<wxString> gone = lacking(before, after), come = lacking(after, before);
            const wxString prefix = (imageChanged ? "" : "file ") + tag + ": ";
            for (size_t i = 0; i < std::max(gone.size(), come.size()) && i < 6; ++i)
            {
                wxString a = i < gone.size() ? gone[i] : wxString("-"), b = i < come.size() ? come[i] : wxString("-");
                // A long line is shown from a little before where it differs.
                size_t same = 0;
                while (same < a.length() && same < b.length() && a[same] == b[same])
                    ++same;
                if (same > 40)
                {
                    // Its key, then from a little before where it differs.
                    a = a.BeforeFirst(' ') + " ..." + a.Mid(same - 20);
                    b = b.BeforeFirst(' ') + " ..." + b.Mid(same - 20);
                }
                items.insert(prefix + a.Left(60) + " -> " + b.Left(60));
            }
        }
        else if (imageChanged)
        {
            items.insert(tag + " image");
            if (getenv("ZEM_SWEEP_DEBUG"))
            {
                const std::vector<uint8_t>& a = was.image.at(name);
                const std::vector<uint8_t>& b = now.image.at(name);
                size_t at = 0;
                while (at < a.size() && at < b.size() && a[at] == b[at])
                    ++at;
                printf("  %s: %zu -> %zu bytes, first difference at %zu:", name.utf8_string().c_str(), a.size(),
                       b.size(), at);
                for (size_t i = at < 8 ? 0 : at - 8; i < at + 12 && i < a.size(); ++i)
                    printf(" %02x/%02x", a[i], i < b.size() ? b[i] : 0);
                printf("\n");
            }
        }
    }
    return items;
}

wxString JoinedItems(const std::set<wxString>& items)
{
    wxString all;
    for (const wxString& item : items)
        all += (all.empty() ? "" : "; ") + item;
    return all;
}

// Where a page is left: the roads the user takes.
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
    // This case takes the tab's pages numbered shard, shard + shards, ...
    int shard;
    int shards;
};
void PrintTo(const SweepCase& sweep, std::ostream* out)
{
    *out << sweep.tab << " " << int(sweep.setup) << " " << sweep.shard << "/" << sweep.shards;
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

// What a page changes on purpose when it is only opened, walked through
// and left, by setup, page and road ("(Upload)" and the like; a row without
// a road holds for every road): each id and value, block and line it
// changes, and what it says. A page missing here must change nothing: a
// choice code or a check box value no entry carries is kept too.
// "(read again)" is what a new connection's read of the unit's setup
// changes, "(closed)" what closing the window at the end does.
const std::map<wxString, std::set<wxString>> kExpected = {
    // Today the sheet's page stores the sheet compiled (left to the sheet's
    // own work), the window's close too. Blocks a page adds (the web
    // server's, the preset counters') or drops (an alarm details log with no
    // ticked alarm keeps none) on every road. A buffer whose stored name is
    // empty is named "buffer\N". Pages that refuse to be left or warn (the
    // tables' samples out of order, the statistics' warning of an item
    // without an output id). Without the blocks the General pages add, and
    // with a custom year the date page refuses.
    {"Custom Calculations",
     {"CCAL: UNIQUEID ...\"221\" \"156\" SCRIPT \"0\" _BLOCK_DATA_END _END_BLOC -> UNIQUEID ...\"221\" \"156\" SCRIPT "
      "\"485\" \"108\" \"111\" \"99\" \"97\" \""}},
    {"Custom Calculations (closed) (tab)",
     {"CCAL: UNIQUEID ...\"221\" \"156\" SCRIPT \"0\" _BLOCK_DATA_END _END_BLOC -> UNIQUEID ...\"221\" \"156\" SCRIPT "
      "\"485\" \"108\" \"111\" \"99\" \"97\" \""}},
    {"General / Custom Stats", {"says: Warning: Item(s) exist with no defined Output ID's. These it"}},
    {"Hardware / Web Server", {"+SILV"}},
    {"Logging / Alarm Details", {"-ADET"}},
    {"Logging / R/W Buffers",
     {"RWBF: BUFFER_NUMBER \"0\" TRUE BUFFER_NAME \"\" TRUE READACCESS \"100\" -> BUFFER_NUMBER \"0\" TRUE BUFFER_NAME "
      "\"buffer\\\\1\" TRUE READACCE"}},
    {"Stream 1 / Line Density Table", {"says: Each Temperature sample must be greater than the one before "}},
    {"Stream 1 / Preset Counters", {"+ADDD"}},
    {"Stream 1 / Z Table", {"says: Each Temperature sample must be greater than the one before "}},
    {"custom year: General / Custom Stats", {"says: Warning: Item(s) exist with no defined Output ID's. These it"}},
    {"custom year: General / Date / Time", {"says: The custom date is not a valid date: please enter a year fro"}},
    {"custom year: General / Watchdog", {"+WDOG"}},
    {"without NAME WDOG TIME STAT: General (closed) (tab)", {"-NAME", "-WDOG"}},
    {"without NAME WDOG TIME STAT: General / Custom Stats", {"+STAT"}},
    {"without NAME WDOG TIME STAT: General / Date / Time", {"+TIME"}},
    {"without NAME WDOG TIME STAT: General / Unit Identification (Save)", {"+NAME"}},
    {"without NAME WDOG TIME STAT: General / Watchdog", {"+WDOG"}},
};

// A change of what only a file brings (the long names, the clock's source
// and date) or of the file form alone: gone where the setup becomes what
// the unit holds.
bool IsFileOnlyLine(const wxString& item)
{
    const wxString line = item.AfterFirst(':').Trim(false);
    return item.StartsWith("file ") || line.StartsWith("SETUPNAME") || line.StartsWith("NAME") ||
           line.StartsWith("SOURCE") || line.StartsWith("DATETIME ");
}

// The rows a page left by a road is expected to change, from a table.
std::set<wxString> RowsOf(const std::map<wxString, std::set<wxString>>& table, const wxString& where, Road road)
{
    std::set<wxString> rows;
    for (const wxString& key : {where, where + " (" + RoadName(road) + ")"})
    {
        const auto found = table.find(key);
        if (found != table.end())
            rows.insert(found->second.begin(), found->second.end());
    }
    return rows;
}

class zemSetupLimitsSweepEndToEnd : public zemProgramEndToEnd, public testing::WithParamInterface<SweepCase>
{
protected:
    void SetUp() override
    {
        zemProgramEndToEnd::SetUp();
        others.savePath = dir.Path() + "/saved.ZemTxt";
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
        {
            top->SetSize(1200, 900);
            // Without a window manager the keys go to the window under the pointer.
            const wxRect place = top->GetScreenRect();
            wxUIActionSimulator().MouseMove(place.GetPosition() + wxPoint(place.width / 2, 8));
        }
        Press(menu, zemID_OPS_READ_SETUP);
        Settle();
        zemSetupTabWnd* setupWnd = SetupWindow(window);
        if (setupWnd)
            PushFileOnly(*setupWnd->GetUnit()->GetSetupData(), fileOnly);
        return setupWnd;
    }

    // The walk through one state of the page, in words: "" when Tab from
    // the window's control before the page reaches the page's first
    // control, every control after it in reading order and then leaves the
    // page, and Shift+Tab from its last control goes back through them all
    // and leaves it.
    wxString WalkOneState(wxWindow* page, const std::vector<wxWindow*>& stops)
    {
        const std::set<wxWindow*> known(stops.begin(), stops.end());
        auto name = [&](wxWindow* w) -> wxString {
            if (!w)
                return "outside the page";
            const auto at = std::find(stops.begin(), stops.end(), w);
            const wxRect place = w->GetScreenRect();
            wxString what =
                wxString(w->GetClassInfo()->GetClassName()) + wxString::Format(" at %d,%d", place.x, place.y);
            return at == stops.end() ? "a " + what : wxString::Format("control %d (%s)", int(at - stops.begin()), what);
        };
        // The control before the page, in the window's reading order.
        const std::vector<wxWindow*> everything = ReadingOrder(wxGetTopLevelParent(page));
        const auto first = std::find(everything.begin(), everything.end(), stops.front());
        wxWindow* before = first == everything.end() || first == everything.begin() ? nullptr : *(first - 1);
        if (!before || before == page || page->IsDescendant(before))
            return "no control before the page";
        for (bool backward : {false, true})
        {
            // Into the page with Tab from the control before it; back with
            // Shift+Tab from a click into its last control.
            const wxString keys = backward ? "Shift+Tab" : "Tab";
            std::vector<wxWindow*> reached;
            if (backward)
            {
                stops.back()->SetFocus();
                SettleFocus(nullptr);
                reached.push_back(StopOf(wxWindow::FindFocus(), page, known));
            }
            else
            {
                before->SetFocus();
                SettleFocus(nullptr);
                if (wxWindow* entered = PressTab(page, known, false))
                    reached.push_back(entered == page ? nullptr : entered);
            }
            if (!reached.empty() && reached.front())
            {
                const std::vector<wxWindow*> rest = WalkStops(page, stops, backward);
                reached.insert(reached.end(), rest.begin(), rest.end());
            }
            std::vector<wxWindow*> expected = stops;
            if (backward)
                std::reverse(expected.begin(), expected.end());
            for (size_t i = 0; i < std::max(reached.size(), expected.size()); ++i)
            {
                wxWindow* got = i < reached.size() ? reached[i] : nullptr;
                wxWindow* want = i < expected.size() ? expected[i] : nullptr;
                if (got != want && getenv("ZEM_SWEEP_DEBUG"))
                    printf("    before %s, focus now %s\n", name(before).utf8_string().c_str(),
                           name(wxWindow::FindFocus()).utf8_string().c_str());
                if (got != want && getenv("ZEM_SWEEP_DEBUG"))
                    for (size_t k = 0; k < std::max(reached.size(), expected.size()); ++k)
                        printf("    %s | %s\n", k < expected.size() ? name(expected[k]).utf8_string().c_str() : "-",
                               k < reached.size() ? name(reached[k]).utf8_string().c_str() : "-");
                if (got != want)
                    return wxString::Format("%s press %d reaches %s, not %s", keys, int(i) + (backward ? 0 : 1),
                                            name(got), name(want));
            }
            if (StopOf(wxWindow::FindFocus(), page, known))
                return keys + " after the last control stays on the page";
        }
        return wxString();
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

    AnswerOtherDialogs others;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};

// A saved setup file read back into a unit of its own: what it holds.
Snapshot ReadBack(const wxString& saved, const wxString& scratchPath)
{
    Snapshot held;
    zemFlowComputer* unit = new zemFlowComputer();
    if (unit->NewOffline(zemVersionNumber(0x00090000)))
    {
        std::unique_ptr<zemFileIn> reader(CFileIn::Create());
        if (reader && reader->OpenFile(saved) && unit->LoadConfigFile(reader.get(), zemVersionNumber(0x00090000)))
            held = Take(*unit, scratchPath);
    }
    unit->Release();
    return held;
}

TEST_P(zemSetupLimitsSweepEndToEnd, OpeningWalkingAndLeavingEveryPageStoresWhatWasStored)
{
    // Regression: pages stored what their controls could show of a stored
    // value (a name cut by its typing limit, 0 for "not set" tabbed
    // through), and Tab never reached the fields on a page's own tabs.
    const SweepCase sweep = GetParam();
    const wxString tab = sweep.tab;
    const Sweep kind = sweep.setup;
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
    const wxString scratch = dir.Path() + "/section.zem";
    Snapshot loaded = Take(*setupWnd->GetUnit(), scratch);
    ASSERT_FALSE(loaded.image.empty());
    ASSERT_FALSE(loaded.file.empty());
    if (kind == Sweep::Bare)
        for (const char* tag : {"NAME#0", "WDOG#0", "TIME#0", "STAT#0"})
            ASSERT_FALSE(loaded.image.count(tag)) << tag;

    // The failures, by page and road.
    std::vector<wxString> failures;
    auto check = [&](const wxString& where, Road road, const std::set<wxString>& items) {
        std::set<wxString> rest;
        const std::set<wxString> expected = RowsOf(kExpected, setupName + where, road);
        for (const wxString& item : items)
            if (!expected.count(item))
                rest.insert(item);
        std::set<wxString> missing;
        for (const wxString& row : expected)
            if (!items.count(row))
                missing.insert(row);
        if (!rest.empty() || !missing.empty())
            failures.push_back(wxString::Format("%s%s (%s):%s%s", setupName, where, RoadName(road),
                                                rest.empty() ? wxString() : " changes " + JoinedItems(rest),
                                                missing.empty() ? wxString() : " no longer " + JoinedItems(missing)));
        if (!rest.empty() && getenv("ZEM_SWEEP_ROWS"))
            printf("    {\"%s%s (%s)\", {%s}},\n", setupName.utf8_string().c_str(), where.utf8_string().c_str(),
                   RoadName(road),
                   [&] {
                       std::string all;
                       for (const wxString& item : items)
                           all += (all.empty() ? "\"" : ", \"") + item.utf8_string() + "\"";
                       return all;
                   }()
                       .c_str());
    };

    // Read again before any page is shown: what reading changes by itself.
    {
        setupWnd = ReadAgain(fileOnly);
        ASSERT_NE(nullptr, setupWnd);
        const Snapshot now = Take(*setupWnd->GetUnit(), scratch);
        // The date block read from an image carries the time of the reading
        // (the image holds none): left out.
        std::set<wxString> read;
        for (const wxString& item : Differences(loaded, now))
            if (!item.StartsWith("file TIME: DATETIME"))
                read.insert(item);
        check("(read again)", Road::Tab, read);
        loaded = now;
    }
    // The setup as the last reading gave it, which closing the window puts
    // back.
    Snapshot asRead = loaded;

    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    ASSERT_TRUE(ClickTab(book, tab)) << "no tab " << tab;
    Settle();
    std::vector<std::vector<wxString>> pages = PagePaths(setupWnd);
    if (pages.empty())
        pages.push_back({});
    // Without the blocks: the pages that add them, each left by a road that
    // shows no other page (one that would add its own block).
    const std::vector<wxString> adding = {"Unit Identification", "Date / Time", "Custom Stats", "Watchdog"};
    if (kind != Sweep::Limits)
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                                   [&](const std::vector<wxString>& path) {
                                       return path.size() != 1 ||
                                              std::find(adding.begin(), adding.end(), path[0]) == adding.end();
                                   }),
                    pages.end());
    const wxString otherTab = tab == "Summary" ? "General" : "Summary";
    const bool buttonFolder = tab == "Hardware" || tab == "Logging";
    // Upload goes last: the read after it keeps a block out that the upload
    // dropped although the unit holds it again, so a road after it would not
    // start from the setup as loaded.
    std::vector<Road> roads = {Road::Tab, Road::Save, Road::Print};
    if (pages.size() > 1 && kind == Sweep::Limits)
        roads.insert(roads.begin(), Road::PageTree);
    if (pages.size() > 1 && kind == Sweep::Limits && buttonFolder)
        roads.push_back(Road::FolderButton);
    roads.push_back(Road::Upload);
    if (kind != Sweep::Limits)
        roads = {Road::Save, Road::Print, Road::Upload};

    std::vector<wxString> missing;
    size_t shown = 0, controls = 0, states = 0;
    for (size_t index = size_t(sweep.shard); index < pages.size(); index += size_t(sweep.shards))
    {
        const std::vector<wxString>& path = pages[index];
        const wxString where = tab + (path.empty() ? wxString() : " / " + Joined(path));
        SCOPED_TRACE(where.utf8_string());
        ++shown;
        for (Road leave : roads)
        {
            const bool first = leave == roads.front();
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
                    break;
                }
                zemPage* child = ShownChild(setupWnd, tab);
                if (!child || child->GetClassInfo() != info)
                {
                    setupWnd->SelectPage(info);
                    Settle();
                }
                page = ShownChild(setupWnd, tab);
            }
            if (!page)
            {
                missing.push_back(where);
                break;
            }
            const size_t said = answers.messagesShown.size();
            if (first)
            {
                // Every state of the page walked field by field.
                std::set<wxWindow*> reached;
                ForEachShownState(page, [&]() {
                    const std::vector<wxWindow*> stops = ReadingOrder(page);
                    ++states;
                    if (stops.empty())
                        return;
                    reached.insert(stops.begin(), stops.end());
                    const wxString walk = WalkOneState(page, stops);
                    if (!walk.empty())
                        failures.push_back(setupName + where + " (walk): " + walk);
                });
                controls += reached.size();
            }
            else
            {
                // Tab through the fields shown, as a user leaving the page does.
                const std::vector<wxWindow*> stops = ReadingOrder(page);
                if (!stops.empty())
                {
                    stops.front()->SetFocus();
                    SettleFocus(nullptr);
                    WalkStops(page, stops, false);
                }
            }
            const int savesBefore = others.saves;
            switch (leave)
            {
            case Road::PageTree:
            case Road::FolderButton: {
                // Another record of the tab: its page tree's, or its folder's
                // button clicked.
                const std::vector<wxString>& other = pages[index == 0 ? 1 : 0];
                if (leave == Road::FolderButton)
                    EXPECT_TRUE(ClickFolderButton(setupWnd, other.front()) || answers.messagesShown.size() > said)
                        << "the button of " << other.front() << " showed nothing";
                else if (zemPageClassInfo* info = RecordAt(setupWnd, other))
                    setupWnd->SelectPage(info);
                break;
            }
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
                wxRemoveFile(others.savePath);
                Tool(window, zemID_TOOL_SAVE);
                break;
            case Road::Print:
                Tool(window, zemID_TOOL_PRINT);
                break;
            }
            Settle();
            setupWnd = SetupWindow(window);
            ASSERT_NE(nullptr, setupWnd);
            // An upload sends what only the file brought, and the setup is
            // then what the unit's image holds: the file form of those
            // blocks changes, and the upload says that the logs changed and
            // asks before it sends a tag name the unit shortens.
            const bool sentFileOnly = leave == Road::Upload && fileOnly != FileOnly::None;
            const Snapshot now = Take(*setupWnd->GetUnit(), scratch);
            std::set<wxString> items = Differences(loaded, now);
            if (sentFileOnly)
                for (auto it = items.begin(); it != items.end();)
                    it = IsFileOnlyLine(*it) ? items.erase(it) : std::next(it);
            // A page that refuses to be left with what is stored, or warns,
            // says so; an upload that finds nothing changed says so too.
            for (size_t m = said; m < answers.messagesShown.size(); ++m)
                if (answers.messagesShown[m] != "Setup not changed, nothing to do!" &&
                    !answers.messagesShown[m].StartsWith("WARNING: The following Log Data module(s)") &&
                    !(sentFileOnly && answers.messagesShown[m].StartsWith("WARNING: The tag name")))
                {
                    items.insert("says: " + answers.messagesShown[m].Left(60));
                    break;
                }
            check(where, leave, items);
            // The file saved reads back as the setup it was saved from.
            if (leave == Road::Save && others.saves > savesBefore)
            {
                // Custom ids' display and edit words are no part of the file
                // form: their block's image differs.
                std::set<wxString> lost = Differences(now, ReadBack(others.savePath, scratch));
                lost.erase(zemTagText(zemMakeTag("IDS ")) + " image");
                if (!lost.empty())
                    failures.push_back(setupName + where + " (Save): the saved file reads back with " +
                                       JoinedItems(lost));
            }
            // An upload sent what only the file brought, and the setup is
            // now what the unit's image holds: the next road starts from the
            // setup as loaded again.
            bool again = !items.empty() || (leave == Road::Upload && fileOnly != FileOnly::None);
            // The other page a road showed is left for this one again: what
            // leaving it changes would count to the next road.
            if (!again && (leave == Road::PageTree || leave == Road::FolderButton) && !path.empty())
                if (zemPageClassInfo* info = RecordAt(setupWnd, path))
                {
                    setupWnd->SelectPage(info);
                    Settle();
                    again = !Differences(loaded, Take(*setupWnd->GetUnit(), scratch)).empty();
                }
            if (again)
            {
                // The unit's setup as loaded again, for the next road.
                setup->StoreImage(image);
                setupWnd = ReadAgain(fileOnly);
                ASSERT_NE(nullptr, setupWnd) << "the setup window stayed open";
                book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
                ClickTab(book, tab);
                Settle();
                // The tab's first page, shown, may add its block.
                loaded = Take(*setupWnd->GetUnit(), scratch);
                asRead = loaded;
            }
        }
    }
    // Closing the window: the unit keeps the setup as loaded.
    if (sweep.shard == 0)
    {
        setupWnd = SetupWindow(window);
        ASSERT_NE(nullptr, setupWnd);
        zemFlowComputer* unit = setupWnd->GetUnit();
        // The connection keeps the unit after its setup window closed.
        Tool(window, zemID_TOOL_CLOSE_TAB);
        Settle();
        // The close puts back the setup as the unit holds it: without what
        // only the file brought.
        std::set<wxString> items = Differences(asRead, Take(*unit, scratch));
        if (fileOnly != FileOnly::None)
            for (auto it = items.begin(); it != items.end();)
                it = IsFileOnlyLine(*it) ? items.erase(it) : std::next(it);
        check(tab + " (closed)", Road::Tab, items);
    }
    printf("[ limits   ] %s%s, pages %d of %d: %zu pages in %zu states, %zu controls walked, %zu roads each\n",
           setupName.utf8_string().c_str(), tab.utf8_string().c_str(), sweep.shard + 1, sweep.shards, shown, states,
           controls, roads.size());
    EXPECT_TRUE(missing.empty()) << JoinedItems(std::set<wxString>(missing.begin(), missing.end()));
    for (const wxString& failure : failures)
        ADD_FAILURE() << failure;
}

// The cases: each tab's pages in shards that run side by side, the setups
// of their own on the General pages they need.
std::vector<SweepCase> Cases()
{
    std::vector<SweepCase> cases;
    const std::pair<const char*, int> tabs[] = {
        {"Summary", 1}, {"Hardware", 3}, {"Logging", 2}, {"Custom Calculations", 1}, {"General", 4}, {"Stream 1", 5}};
    for (const auto& tab : tabs)
        for (int shard = 0; shard < tab.second; ++shard)
            cases.push_back({tab.first, Sweep::Limits, shard, tab.second});
    cases.push_back({"General", Sweep::Bare, 0, 1});
    cases.push_back({"General", Sweep::CustomYear, 0, 1});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tabs, zemSetupLimitsSweepEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                             wxString name = info.param.tab;
                             name.Replace(" ", "");
                             if (info.param.setup == Sweep::Bare)
                                 name += "_WithoutTheBlocksPagesAdd";
                             if (info.param.setup == Sweep::CustomYear)
                                 name += "_CustomYear";
                             if (info.param.shards > 1)
                                 name += wxString::Format("_Pages%dOf%d", info.param.shard + 1, info.param.shards);
                             return name.utf8_string();
                         });
} // namespace zemLimitsSweep
