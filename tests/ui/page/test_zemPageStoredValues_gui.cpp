// What a page's choices and check boxes show comes from what is stored: a
// page opened and left, on every road a page is left by, gives back the
// setup it was given, whatever codes the setup holds.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>

#include "pages/general/zemCustomStatsPage.h"
#include "pages/general/zemDateTimePage.h"
#include "pages/general/zemGeneralPageFactories.h"
#include "pages/general/zemSimpleGeneralPages.h"
#include "pages/general/zemWatchDogPage.h"
#include "pages/general/zemWindowsSecurityPage.h"
#include "pages/hardware/zemAnalogOutputPage.h"
#include "pages/hardware/zemChromatWindows.h"
#include "pages/hardware/zemDigitalOutputPage.h"
#include "pages/hardware/zemHardwarePageFactories.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "pages/hardware/zemSilverlightPage.h"
#include "pages/logging/zemFixedLogPages.h"
#include "pages/logging/zemLoggingPage.h"
#include "pages/logging/zemLoggingPageFactories.h"
#include "pages/logging/zemLoggingTab.h"
#include "pages/stream/zemDensityPages.h"
#include "pages/stream/zemStreamPageFactories.h"
#include "pages/stream/zemStreamPageList.h"
#include "pages/stream/zemZTablePages.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemGenericIO.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSilverlightBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/page/zemPageList.h"
#include "ui/zemUiWindows.h"
#include "zemHardwarePagesFixture.h"

namespace
{
class zemPageStoredValuesTest : public zemHardwarePagesFixture
{
public:
    using zemHardwarePagesFixture::Current;
    using zemHardwarePagesFixture::Ids;
    using zemHardwarePagesFixture::Stage;

    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        zemRegisterGeneralPageFactories();
        zemRegisterHardwarePageFactories();
        zemRegisterStreamPageFactories();
        zemRegisterLoggingPageFactories();
        zemInstallUiWindows();
    }
    void TearDown() override
    {
        zemHardwarePagesFixture::TearDown();
        zemResetPageFactories();
        zemSetIdChooserMaker(nullptr);
    }
    // The setup's image as the unit would get it.
    std::vector<uint8_t> Image()
    {
        uint32_t size = 0;
        uint8_t* image = Current().BuildImage(&size);
        std::vector<uint8_t> bytes(image, image + size);
        free(image);
        return bytes;
    }
    zemIdValue& Preset(uint32_t number, uint16_t element = 0) { return *Ids().FindById(number, element)->GetValue(); }
    template <class Block> Block& Made(const char (&tag)[5])
    {
        return *static_cast<Block*>(zemFindOrAddBlock(t->unit, zemMakeTag(tag)));
    }
    template <class Block> Block& PortBlock(const char (&tag)[5], uint8_t port)
    {
        auto* block = static_cast<Block*>(Current().CreateBlock(zemMakeTag(tag)));
        block->SetPort(port);
        block->SetDefaults();
        EXPECT_TRUE(Current().AddBlock(block));
        return *block;
    }
    template <class Page> zemBasePage* OpenAs(int number, const char* className, int value = 0)
    {
        records.emplace_back(
            CPageClassInfo::Create(number, &Page::Create, className, className, wxBitmap(), wxString(), value, false));
        zemBasePage* page = Page::Create();
        zemHostPage(page, *t, records.back().get());
        return page;
    }
};

// A page with one stored value its control cannot show as one of its
// entries: how to give the setup that value, open the page and read the value.
struct StoredCase
{
    const char* name;
    std::function<void(zemPageStoredValuesTest&)> prepare;
    std::function<zemBasePage*(zemPageStoredValuesTest&)> open;
    std::function<int64_t(zemPageStoredValuesTest&)> read;
    int64_t stored;
    // What the value is after the page was opened and left.
    int64_t left;
};
} // namespace

TEST_F(zemPageStoredValuesTest, ChoicesAndCheckBoxes_OpenedAndLeftKeepCodesNoEntryCarries)
{
    using T = zemPageStoredValuesTest;
    auto serial = [](const char* tag, uint8_t port) {
        return [tag, port](T& f) -> zemSerialLineSettings& {
            zemCommsBlock* block = zemCommsBlock::FindForPort(f.Current(), port);
            if (!block)
            {
                if (std::string(tag) == "MBMA")
                    block = &f.PortBlock<zemModbusMasterBlock>("MBMA", port);
                else
                {
                    auto& own = f.PortBlock<zemModbusSlaveBlock>("MBSL", port);
                    // A map the page takes: one double at address 1.
                    auto* row = new zemModbusEntry();
                    row->addr = 1;
                    row->id = zemIdReference(44, 0);
                    row->type = 1;
                    row->size = 8;
                    own.GetRecords().push_back(row);
                    block = &own;
                }
            }
            return *dynamic_cast<zemSerialLineSettings*>(block);
        };
    };
    auto master = serial("MBMA", 1);
    auto slave = serial("MBSL", 2);
    auto openPort = [](int port) {
        return [port](T& f) { return f.OpenAs<zemSerialPortSetupPage>(32, "zemSerialPortSetupPage", port); };
    };
    auto watchdog = [](T& f) -> zemWatchDogBlock& { return f.Made<zemWatchDogBlock>("WDOG"); };
    auto clock = [](T& f) -> zemDateTimeBlock& { return f.Made<zemDateTimeBlock>("TIME"); };
    const StoredCase cases[] = {
        // Stream 1 > Line Density: the first density source (id 163) holds 8; the list has 0-5.
        {"line density source", [](T& f) { f.Preset(163).SetInt(8); },
         [](T& f) { return f.OpenAs<zemDensityPage>(3, "zemDensityPage"); },
         [](T& f) { return int64_t(f.Preset(163).GetInt()); }, 8, 8},
        {"maintenance choice", [](T& f) { f.Preset(58).SetInt(77); },
         [](T& f) { return f.OpenAs<zemMaintenancePage>(51, "zemMaintenancePage"); },
         [](T& f) { return int64_t(f.Preset(58).GetInt()); }, 77, 77},
        {"maintenance check box", [](T& f) { f.Preset(53).SetUInt(2); },
         [](T& f) { return f.OpenAs<zemMaintenancePage>(51, "zemMaintenancePage"); },
         [](T& f) { return int64_t(f.Preset(53).GetUInt()); }, 2, 2},
        {"watchdog timeout", [&](T& f) { watchdog(f).SetTimeout(45); },
         [](T& f) { return f.OpenAs<zemWatchDogPage>(84, "zemWatchDogPage"); },
         [&](T& f) { return int64_t(watchdog(f).GetTimeout()); }, 45, 45},
        {"date format", [&](T& f) { clock(f).SetDateTimeFormat(99); },
         [](T& f) { return f.OpenAs<zemDateTimePage>(5, "zemDateTimePage"); },
         [&](T& f) { return int64_t(clock(f).GetDateTimeFormat()); }, 99, 99},
        {"contract hour", [&](T& f) { clock(f).SetContractTime(30); },
         [](T& f) { return f.OpenAs<zemDateTimePage>(5, "zemDateTimePage"); },
         [&](T& f) { return int64_t(clock(f).GetContractTime()); }, 30, 30},
        {"master baud rate", [&](T& f) { master(f).SetBaudRate(115200); }, openPort(1),
         [&](T& f) { return int64_t(master(f).GetBaudRate()); }, 115200, 115200},
        {"master parity", [&](T& f) { master(f).SetParity(7); }, openPort(1),
         [&](T& f) { return int64_t(master(f).GetParity()); }, 7, 7},
        {"master stop bits", [&](T& f) { master(f).SetStopBits(2); }, openPort(1),
         [&](T& f) { return int64_t(master(f).GetStopBits()); }, 2, 2},
        {"master word size", [&](T& f) { master(f).SetWordSize(2); }, openPort(1),
         [&](T& f) { return int64_t(master(f).GetWordSize()); }, 2, 2},
        {"slave baud rate", [&](T& f) { slave(f).SetBaudRate(57600); }, openPort(2),
         [&](T& f) { return int64_t(slave(f).GetBaudRate()); }, 57600, 57600},
        {"slave parity", [&](T& f) { slave(f).SetParity(9); }, openPort(2),
         [&](T& f) { return int64_t(slave(f).GetParity()); }, 9, 9},
        {"analogue output range", [](T& f) { f.Stage().GetAnalogueOutput()->SetCal(0x05); },
         [](T& f) { return f.OpenAs<zemAnalogOutputPage>(7, "zemAnalogOutputPage"); },
         [](T& f) { return int64_t(f.Stage().GetAnalogueOutput()->GetCal()); }, 0x05, 0x05},
        {"digital output mode", [](T& f) { f.Stage().GetDigitalOutput()->SetMode(5); },
         [](T& f) { return f.OpenAs<zemDigitalOutputPage>(3, "zemDigitalOutputPage"); },
         [](T& f) { return int64_t(f.Stage().GetDigitalOutput()->GetMode()); }, 5, 5},
        {"hart option", [](T& f) { f.Stage().GetHartLoop()->SetBurstMode(6); },
         [](T& f) { return f.OpenAs<zemHartLoopPage>(16, "zemHartLoopPage"); },
         [](T& f) { return int64_t(f.Stage().GetHartLoop()->GetBurstMode()); }, 6, 6},
        // The Z table's row count (id 174) past the ten its list offers.
        {"z table row count", [](T& f) { f.Preset(174).SetInt(30); },
         [](T& f) { return f.OpenAs<zemZTablePage>(0x0100001C, "zemZTablePage"); },
         [](T& f) { return int64_t(f.Preset(174).GetInt()); }, 30, 30},
        {"page security level", [](T& f) { f.Made<zemWindowsSecuityBlock>("SECU").SetPageAccess(84, 5); },
         [](T& f) { return f.OpenAs<zemWindowsSecurityPage>(27, "zemWindowsSecurityPage"); },
         [](T& f) { return int64_t(f.Made<zemWindowsSecuityBlock>("SECU").GetPageAccess(84)); }, 5, 5},
    };
    zemMessageRecorder boxes;
    for (const StoredCase& c : cases)
    {
        // Shown and left once first with the values it shows (reading makes
        // the block): what a page adds on its first store is not measured.
        c.read(*this);
        zemBasePage* first = c.open(*this);
        first->Store();
        first->DestroyPage();
        c.prepare(*this);
        const std::vector<uint8_t> before = Image();
        zemBasePage* page = c.open(*this);
        EXPECT_TRUE(page->Validate()) << c.name << ": "
                                      << (boxes.Boxes().empty() ? wxString() : boxes.Boxes().back().message);
        page->Store();
        EXPECT_EQ(c.read(*this), c.left) << c.name << ": left";
        // Loaded again, as an import or a refresh does, and left once more.
        page->Extract();
        page->Store();
        EXPECT_EQ(c.read(*this), c.left) << c.name << ": loaded again";
        EXPECT_EQ(Image() == before, c.left == c.stored) << c.name;
        page->DestroyPage();
    }
}

namespace
{
// An id list or chooser given one stored reference: how to store it, open
// the page and read back what the page then holds.
struct ReferenceCase
{
    const char* name;
    std::function<void(zemPageStoredValuesTest&, const zemIdReference&)> give;
    std::function<zemBasePage*(zemPageStoredValuesTest&)> open;
    std::function<zemIdReference(zemPageStoredValuesTest&)> read;
};
} // namespace

TEST_F(zemPageStoredValuesTest, IdListsAndChoosers_OpenedAndLeftGiveBackTheReferencesTheyWereGiven)
{
    using T = zemPageStoredValuesTest;
    // A plain id (no elements) and a second one the log can record.
    t->AddIdWith(9001, "id_kept_plain", [](zemIdDefinition& d) { d.flagsLow = 0x8002 | 0x1000 | 0x2000; });
    t->AddIdWith(9002, "id_kept_other", [](zemIdDefinition& d) { d.flagsLow = 0x8002 | 0x1000 | 0x2000; });
    auto log = [](T& f) -> zemLogBlock& {
        for (int slot = 0; slot < f.Current().GetMaxBlocks(); ++slot)
            if (auto* found = dynamic_cast<zemLogBlock*>(f.Current().GetBlock(slot)))
                return *found;
        auto* made = static_cast<zemLogBlock*>(f.Current().CreateBlock(zemMakeTag("LOGS")));
        made->reference = 0;
        made->setupName = "Kept";
        made->numberOfRecords = 10;
        made->intervalType = 9;
        made->ids = {zemIdReference(9002, 0)};
        EXPECT_TRUE(f.Current().AddBlock(made));
        return *made;
    };
    auto stats = [](T& f) -> zemCustomStatItem& {
        auto& block = f.Made<zemCustomStatsBlock>("STAT");
        if (block.GetItems().empty())
        {
            zemCustomStatItem item;
            item.input = zemIdReference(9002, 0);
            for (zemIdReference& output : item.outputs)
                output = zemIdReference(9002, 0);
            block.GetItems().push_back(item);
        }
        return block.GetItems()[0];
    };
    const ReferenceCase cases[] = {
        {"logged id",
         [&](T& f, const zemIdReference& r) {
             log(f).ids = {zemIdReference(9002, 0), r};
         },
         [](T& f) { return f.OpenAs<zemLoggingPage>(16, "zemLoggingPage"); },
         [&](T& f) { return log(f).ids.size() == 2 ? log(f).ids[1] : zemIdReference(1, 1); }},
        {"on-change id", [&](T& f, const zemIdReference& r) { log(f).onChangeId = r; },
         [](T& f) { return f.OpenAs<zemLoggingPage>(16, "zemLoggingPage"); }, [&](T& f) { return log(f).onChangeId; }},
        {"audit log id", [](T& f, const zemIdReference& r) { f.Made<zemAuditBlock>("AUD ").m_ids = {r}; },
         [](T& f) { return f.OpenAs<zemAuditLogPage>(7, "zemAuditLogPage"); },
         [](T& f) {
             auto& ids = f.Made<zemAuditBlock>("AUD ").m_ids;
             return ids.empty() ? zemIdReference(1, 1) : ids[0];
         }},
        {"power log id", [](T& f, const zemIdReference& r) { f.Made<zemPowerBlock>("POW ").m_ids = {r}; },
         [](T& f) { return f.OpenAs<zemPowerLogPage>(7, "zemPowerLogPage"); },
         [](T& f) {
             auto& ids = f.Made<zemPowerBlock>("POW ").m_ids;
             return ids.empty() ? zemIdReference(1, 1) : ids[0];
         }},
        {"analogue output id", [](T& f, const zemIdReference& r) { f.Stage().GetAnalogueOutput()->SetId(r); },
         [](T& f) { return f.OpenAs<zemAnalogOutputPage>(7, "zemAnalogOutputPage"); },
         [](T& f) { return f.Stage().GetAnalogueOutput()->GetId(); }},
        {"digital output id",
         [](T& f, const zemIdReference& r) {
             f.Stage().GetDigitalOutput()->SetMode(2);
             f.Stage().GetDigitalOutput()->SetId(r);
         },
         [](T& f) { return f.OpenAs<zemDigitalOutputPage>(3, "zemDigitalOutputPage"); },
         [](T& f) { return f.Stage().GetDigitalOutput()->GetId(); }},
        {"hart value id",
         [](T& f, const zemIdReference& r) { f.Stage().GetHartLoop()->GetTransmitter(0)->SetId(0, r); },
         [](T& f) { return f.OpenAs<zemHartLoopPage>(16, "zemHartLoopPage"); },
         [](T& f) { return f.Stage().GetHartLoop()->GetTransmitter(0)->GetId(0); }},
        {"statistic input", [&](T& f, const zemIdReference& r) { stats(f).input = r; },
         [](T& f) { return f.OpenAs<zemCustomStatsPage>(104, "zemCustomStatsPage"); },
         [&](T& f) { return stats(f).input; }},
    };
    // The element of a plain id and an id the dictionary does not hold.
    const zemIdReference element(9001, 2), unknown(9500, 0), elsewhere(9002, 3);
    const struct
    {
        const char* holder;
        zemIdReference given;
        // What the page holds after it was opened and left.
        zemIdReference left;
    } rows[] = {
        {"logged id", element, element},          {"logged id", unknown, unknown},
        {"on-change id", elsewhere, elsewhere},   {"on-change id", unknown, unknown},
        {"audit log id", element, element},       {"audit log id", unknown, unknown},
        {"power log id", element, element},       {"power log id", unknown, unknown},
        {"analogue output id", element, element}, {"analogue output id", unknown, unknown},
        {"digital output id", element, element},  {"digital output id", unknown, unknown},
        {"hart value id", element, element},      {"hart value id", unknown, unknown},
        {"statistic input", element, element},    {"statistic input", unknown, unknown},
    };
    zemMessageRecorder boxes;
    for (const auto& row : rows)
    {
        const ReferenceCase* c = nullptr;
        for (const ReferenceCase& candidate : cases)
            if (wxString(candidate.name) == row.holder)
                c = &candidate;
        ASSERT_NE(c, nullptr) << row.holder;
        const wxString name = wxString::Format("%s %u/%u", row.holder, unsigned(row.given.GetIdNumber()),
                                               unsigned(row.given.GetElementIndex()));
        c->give(*this, zemIdReference(9002, 0));
        zemBasePage* first = c->open(*this);
        first->Store();
        first->DestroyPage();
        c->give(*this, row.given);
        const std::vector<uint8_t> before = Image();
        zemBasePage* page = c->open(*this);
        page->Validate();
        page->Store();
        EXPECT_EQ(c->read(*this), row.left) << name << ": left";
        page->Extract();
        page->Store();
        EXPECT_EQ(c->read(*this), row.left) << name << ": loaded again";
        EXPECT_EQ(Image() == before, row.left == row.given) << name;
        page->DestroyPage();
    }
}

TEST_F(zemPageStoredValuesTest, WebServer_OpenedAndLeftKeepsTheDefaultPageMarkWhereItWasStored)
{
    zemTempDir dir;
    const struct
    {
        std::vector<const char*> files;
        int marked;
        // Where the mark is after the page was opened and left.
        int left;
    } cases[] = {
        {{"index.html", "logo.png", "index.html"}, 2, 2}, // two files of one name
        {{"a.html", "index.htm"}, 1, 1},                  // a mark on a file the list does not offer
        {{"a.html", "b.HTML"}, 1, 1},
        {{"a.html"}, -1, -1},
    };
    for (const auto& c : cases)
    {
        if (zemSetupBlock* old = Current().FindBlock(zemMakeTag("SILV")))
        {
            Current().RemoveBlock(old);
            delete old;
        }
        auto& block = Made<zemSilverlightBlock>("SILV");
        for (const char* name : c.files)
        {
            zemWriteBytes(dir.File(name), {'x'});
            ASSERT_TRUE(block.AddFile(dir.File(name), name, wxString("/") + name));
        }
        block.SetDefaultHtmlFile(c.marked);
        zemBasePage* page = OpenAs<zemSilverlightPage>(9, "zemSilverlightPage");
        zemCodedChoice* shown = static_cast<zemSilverlightPage*>(page)->GetDefaultChoice();
        EXPECT_EQ(shown->GetStringSelection(), c.marked < 0 ? wxString("None") : wxString(c.files[size_t(c.marked)]));
        page->Store();
        int mark = -1;
        for (int i = 0; i < block.GetFileCount(); ++i)
            if (Made<zemSilverlightBlock>("SILV").IsDefaultHtmlFile(i))
                mark = i;
        EXPECT_EQ(mark, c.left) << c.files.size() << " files, marked " << c.marked;
        page->DestroyPage();
    }
}

namespace
{
// What a page holds of each kind of control, in window-tree order.
struct PageControls
{
    std::vector<zemCodedEntries*> choices;
    std::vector<zemKeptCheckBox*> boxes;
    std::vector<zemGenericPage::zemGenericCheckbox*> genericBoxes;
    std::vector<zemIDList*> lists;
    std::vector<zemIDComboBox*> choosers;
    // Choices and check boxes of no kind above.
    int otherChoices = 0;
    int otherBoxes = 0;
};

void Collect(wxWindow* window, PageControls& out)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* coded = dynamic_cast<zemCodedEntries*>(child))
            out.choices.push_back(coded);
        else if (dynamic_cast<wxListBox*>(child))
            ; // rows of a list, not a stored code
        else if (dynamic_cast<wxItemContainer*>(child))
            ++out.otherChoices;
        if (auto* box = dynamic_cast<zemKeptCheckBox*>(child))
            out.boxes.push_back(box);
        else if (auto* generic = dynamic_cast<zemGenericPage::zemGenericCheckbox*>(child))
            out.genericBoxes.push_back(generic);
        else if (dynamic_cast<wxCheckBox*>(child))
            ++out.otherBoxes;
        if (auto* list = dynamic_cast<zemIDList*>(child))
            if (list->HoldsIds() && !list->HasTicks())
                out.lists.push_back(list);
        // A generic page's id rows hold the id itself, not a reference.
        if (auto* chooser = dynamic_cast<zemIDComboBox*>(child))
            if (!dynamic_cast<zemIDComboChooser*>(child))
                out.choosers.push_back(chooser);
        // A Modbus master type's own window reads the master description's
        // parameters by that type's rules: one out of its range becomes its
        // default, as the type's script needs.
        if (!dynamic_cast<zemChromatWindow*>(child))
            Collect(child, out);
    }
}

PageControls Collected(wxWindow* page)
{
    PageControls out;
    Collect(page, out);
    return out;
}

// As a user picking the entry or id now shown; windows a page replaced go
// once the event is over.
void Announce(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
    wxTheApp->ProcessPendingEvents();
}

// Choices and check boxes that stand for no stored value one by one, per
// page class: what a page adds beyond them must be a kind the sweep checks.
const std::map<wxString, std::pair<int, int>> kOtherControls = {
    // The port's type chooses a block; the Modbus master type names a script.
    {"zemSerialPortSetupPage Meter", {2, 0}},
    {"zemSerialPortSetupPage Serial Port 2", {2, 0}},
    {"zemSerialPortSetupPage Serial Port 3", {1, 0}},
    // The calendar's month and the language shown.
    {"zemDateTimePage", {1, 0}},
    {"zemLanguagePage", {1, 1}},
    // The table's row and column counts are coded choices; each preset
    // counter's "set" is a flag of its own (-1: any number of them).
    {"zemPresetCountersStream", {0, -1}},
    // The transmitter shown; the invert bit of the mode byte.
    {"zemHartLoopPage", {1, 0}},
    {"zemDigitalOutputPage", {0, 1}},
    // The absolute bit of the calibration byte.
    {"zemAnalogOutputPage", {0, 1}},
    // Audit classes: bits of one mask.
    {"zemAuditLogPage", {0, 4}},
    // Buffer number, RAM or not (a bit), rows and columns (kept by their own
    // text entry); enable (a block or none) and the time columns (a bit).
    {"zemBuffersPage", {4, 2}},
    // The custom id's type and the id list's reports.
    {"zemCustomIdPage", {1, 3}},
    {"zemIdReportPage", {1, 0}},
};
// Coded choices (by index among the page's) the sweep gives no code: parts
// of a date the page keeps as one (a code past a clock's is no date), and
// the alarm type of a custom id's bit, which stands for the bit selected.
const std::map<wxString, std::vector<size_t>> kNotGiven = {
    {"zemDateTimePage", {1, 2, 3}},
    {"zemCustomIdPage", {0}},
    // The web server's default page: its entries are the files themselves.
    {"zemSilverlightPage", {0}}};
// Id lists that hold ids of the dictionary, not references (the report's),
// and the alarm details', whose block goes when no trigger alarm is ticked.
const std::vector<wxString> kIdsNotReferences = {"zemIdReportPage", "zemAlarmDetailsPage"};
} // namespace

// The sweep: every page of the General, Hardware, Logging and Stream 1
// folders shown with values no control offers put into each choice, check
// box, id list and id chooser it holds, stored, and shown again: each gives
// back what it was given.
TEST_F(zemPageStoredValuesTest, Sweep_EveryChoiceCheckBoxAndIdListOfEveryPageGivesBackWhatItWasGiven)
{
    t->AddIdWith(9001, "id_kept_plain", [](zemIdDefinition& d) { d.flagsLow = 0x8002 | 0x1000 | 0x2000; });
    // Pages whose controls exist only in a state: a log, a statistic, a
    // digital output driven by an id, both kinds of serial port.
    auto* log = static_cast<zemLogBlock*>(Current().CreateBlock(zemMakeTag("LOGS")));
    log->setupName = "Swept";
    log->numberOfRecords = 10;
    log->intervalType = 9;
    log->ids = {zemIdReference(9001, 0)};
    ASSERT_TRUE(Current().AddBlock(log));
    zemCustomStatItem item;
    Made<zemCustomStatsBlock>("STAT").GetItems().push_back(item);
    Stage().GetDigitalOutput()->SetMode(2);
    PortBlock<zemModbusMasterBlock>("MBMA", 0);
    PortBlock<zemModbusMasterBlock>("MBMA", 1);
    auto& slave = PortBlock<zemModbusSlaveBlock>("MBSL", 2);
    auto* row = new zemModbusEntry();
    row->addr = 1;
    row->id = zemIdReference(44, 0);
    row->type = 1;
    row->size = 8;
    slave.GetRecords().push_back(row);

    std::vector<zemPageClassInfo*> pages;
    const struct
    {
        zemPageFactory folder;
        int value;
    } folders[] = {{&zemGeneralPage::Create, 0},
                   {&zemIOPage::Create, 0},
                   {&zemLoggingTab::Create, 0},
                   {&zemStreamPageList::Create, 0}};
    for (const auto& f : folders)
    {
        records.emplace_back(
            CPageClassInfo::Create(1, f.folder, "folder", "folder", wxBitmap(), wxString(), f.value, false));
        std::unique_ptr<zemBasePage> folder(f.folder());
        folder->SetUnit(t->unit);
        folder->SetClassInfo(records.back().get());
        for (zemPageClassInfo* info : dynamic_cast<zemPageWithList*>(folder.get())->BuildPageList())
        {
            records.emplace_back(info);
            if (info->GetFactory())
                pages.push_back(info);
        }
    }
    ASSERT_GT(pages.size(), 40u);

    const zemIdReference unknown(9500, 0), element(9001, 2);
    zemMessageRecorder boxes;
    size_t swept = 0;
    for (zemPageClassInfo* info : pages)
    {
        const wxString name = info->GetClassName() + " " + info->GetTitle();
        auto open = [&] {
            zemBasePage* page = zemCreatePageFor(info, t->unit, t->frame);
            page->CreateControls();
            page->Extract();
            return page;
        };
        zemBasePage* page = open();
        const PageControls before = Collected(page);
        auto other = kOtherControls.find(name);
        if (other == kOtherControls.end())
            other = kOtherControls.find(info->GetClassName());
        const std::pair<int, int> allowed = other == kOtherControls.end() ? std::make_pair(0, 0) : other->second;
        EXPECT_EQ(before.otherChoices, allowed.first) << name << ": choices the sweep cannot check";
        if (allowed.second >= 0)
            EXPECT_EQ(before.otherBoxes, allowed.second) << name << ": check boxes the sweep cannot check";
        const auto notGiven = kNotGiven.find(info->GetClassName());
        auto skipped = [&](size_t i) {
            return notGiven != kNotGiven.end() && std::count(notGiven->second.begin(), notGiven->second.end(), i);
        };
        // An event may build controls anew: the i-th of a kind is found
        // again as the page holds it now.
        auto nth = [&](auto PageControls::*kind, size_t i) {
            auto now = Collected(page).*kind;
            EXPECT_LT(i, now.size()) << name << ": the page lost a control";
            return i < now.size() ? now[i] : nullptr;
        };
        // Given as a user gives them, stored, and the page shown again.
        auto storeAndOpenAgain = [&] {
            page->Store();
            page->DestroyPage();
            page = open();
            return Collected(page);
        };

        // Choices get codes no entry carries (the first free one: a byte's
        // room), check boxes a value that is neither ticked nor not. A
        // generic page's choice is found again by its id (a choice may build
        // the page anew), the others by their place among the page's.
        auto keyOf = [](const PageControls& controls, size_t i) {
            auto* generic = dynamic_cast<zemGenericPage::zemGenericComboBox*>(controls.choices[i]);
            return generic ? std::make_pair(generic->GetBoundId(), size_t(0)) : std::make_pair((zemIdType*)nullptr, i);
        };
        auto find = [&](const PageControls& controls, std::pair<zemIdType*, size_t> key) -> zemCodedEntries* {
            for (size_t i = 0; i < controls.choices.size(); ++i)
                if (keyOf(controls, i) == key)
                    return controls.choices[i];
            return nullptr;
        };
        // The keys first: an event may destroy the controls collected.
        std::vector<std::pair<zemIdType*, size_t>> keys;
        for (size_t i = 0; i < before.choices.size(); ++i)
            keys.push_back(keyOf(before, i));
        std::vector<std::pair<std::pair<zemIdType*, size_t>, int64_t>> codes;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const auto key = keys[i];
            zemCodedEntries* choice = find(Collected(page), key);
            EXPECT_NE(choice, nullptr) << name << ": the page lost choice " << i;
            if (!choice)
                continue;
            int64_t code = 0;
            while (choice->Offers(code))
                ++code;
            codes.push_back({key, skipped(i) ? choice->GetCode(-1) : code});
            if (skipped(i))
                continue;
            choice->ShowCode(code);
            Announce(dynamic_cast<wxWindow*>(choice), wxEVT_COMBOBOX);
        }
        for (zemKeptCheckBox* box : Collected(page).boxes)
            box->ShowStored(7);
        for (zemGenericPage::zemGenericCheckbox* box : Collected(page).genericBoxes)
            box->GetBoundId()->GetValue()->SetUInt(7);
        if (!before.genericBoxes.empty())
            page->Extract();
        PageControls after = storeAndOpenAgain();
        ASSERT_EQ(after.choices.size(), before.choices.size()) << name;
        for (size_t i = 0; i < codes.size(); ++i)
        {
            zemCodedEntries* choice = find(after, codes[i].first);
            EXPECT_EQ(choice ? choice->GetCode(-1) : -2, codes[i].second) << name << ": choice " << i;
        }
        ASSERT_EQ(after.boxes.size(), before.boxes.size()) << name;
        for (size_t i = 0; i < after.boxes.size(); ++i)
            EXPECT_EQ(after.boxes[i]->GetStored(), 7u) << name << ": check box " << i;
        for (zemGenericPage::zemGenericCheckbox* box : after.genericBoxes)
            EXPECT_EQ(box->GetBoundId()->GetValue()->GetUInt(), 7u) << name << ": check box of " << box->GetText();

        // Id lists and choosers get references the dictionary cannot name,
        // with the page as it was shown first (a choice may have hidden them).
        if (before.lists.empty() && before.choosers.empty())
        {
            swept += before.choices.size() + before.boxes.size() + before.genericBoxes.size();
            page->DestroyPage();
            continue;
        }
        page->DestroyPage();
        page = open();
        const PageControls shown = Collected(page);
        const bool references = !std::count(kIdsNotReferences.begin(), kIdsNotReferences.end(), info->GetClassName());
        const std::vector<zemIdReference> given = {unknown, element};
        for (size_t i = 0; references && i < shown.lists.size(); ++i)
        {
            zemIDList* list = nth(&PageControls::lists, i);
            if (!list)
                break;
            list->SetIds(given, Ids());
            Announce(list, zemEVT_ID_LIST_CHANGED);
        }
        for (size_t i = 0; i < shown.choosers.size(); ++i)
        {
            zemIDComboBox* chooser = nth(&PageControls::choosers, i);
            if (!chooser)
                break;
            chooser->SetSelectedReference(unknown, Ids());
            Announce(chooser, wxEVT_COMBOBOX);
        }
        if (!shown.lists.empty() || !shown.choosers.empty())
        {
            after = storeAndOpenAgain();
            ASSERT_EQ(after.lists.size(), shown.lists.size()) << name;
            for (size_t i = 0; references && i < after.lists.size(); ++i)
                EXPECT_EQ(after.lists[i]->GetIdReferences(), given) << name << ": id list " << i;
            ASSERT_EQ(after.choosers.size(), shown.choosers.size()) << name;
            for (size_t i = 0; i < after.choosers.size(); ++i)
                EXPECT_EQ(after.choosers[i]->GetSelectedReference(), unknown) << name << ": id chooser " << i;
        }
        swept += before.choices.size() + before.boxes.size() + before.genericBoxes.size() + shown.lists.size() +
                 shown.choosers.size();
        page->DestroyPage();
    }
    printf("[ stored   ] %zu pages, %zu controls\n", pages.size(), swept);
}
