#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressMonitor.h"
#include "comms/zemNetworkComms.h"
#include "ids/zemIdValue.h"
#include "ids/zemStatusBits.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitBlockQueries.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "unit/zemFlowComputerUnitInfo.h"
#include "zemFakeMainCallback.h"
#include "zemRunningCallback.h"
#include "zemSimHostilePeer.h"
#include "zemSimSystemInfoBuilder.h"
#include "zemTestSupport.h"
#include "zemUnitTestChannel.h"

namespace
{
// Block types under which the fakes are added; the unit finds a fake by this value, so it must
// match the type the unit looks for.
constexpr uint32_t TAG_LANG = zemMakeTag("LANG");
constexpr uint32_t TAG_SECU = zemMakeTag("SECU");
constexpr uint32_t TAG_NAME = zemMakeTag("NAME");
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");
const wxString kNotAvailable = "This function is not available in this version.";

using FileInPtr = zemFileInPtr;
using FileOutPtr = zemFileOutPtr;
// Units are given up through Release instead of delete. unique_ptr skips the deleter for a null
// pointer, so p needs no check.
struct UnitDeleter
{
    void operator()(zemFlowComputer* p) const { p->Release(); }
};
using UnitPtr = std::unique_ptr<zemFlowComputer, UnitDeleter>;

// Stand-ins for the language, security, name and time blocks: only what the
// unit asks of them.
class FakeBlock : public zemSetupBlock
{
public:
    // Passing the owner does not put the block into the setup; AddFake does that with a separate
    // AddBlock call.
    FakeBlock(zemSetupData* owner, uint32_t tag) : zemSetupBlock(owner), tag(tag) {}
    uint32_t GetType() const override { return tag; }
    uint32_t tag;
    // With both flags false a language block is passed over by the text lookup, even if it holds a
    // matching text.
    bool hidden = false, used = false;
    std::map<uint32_t, wxString> texts;
    // Access level by item number. An item that is absent reads as level 0, which the lock test
    // relies on for item 10.
    std::map<uint32_t, int> access;
    wxString name;
    uint8_t format = 0;
    std::vector<std::pair<uint32_t, uint32_t>> alarmBits; // mask, text id
};

// The cast is unchecked. While the fake queries are installed, a reader may be handed FakeBlock
// objects alone; a real setup block here would be undefined behaviour.
FakeBlock* Fake(zemSetupBlock* b)
{
    return static_cast<FakeBlock*>(b);
}

// Installs readers for the fake blocks for one test.
class ScopedFakeQueries
{
public:
    // Installs the readers and keeps the set they replace, so the destructor can put it back. The
    // query set is global, hence one object per test, created before the unit is asked for
    // anything that reads a block.
    ScopedFakeQueries()
    {
        zemUnitBlockQueries q;
        q.unitName = [](zemSetupBlock* b) { return Fake(b)->name; };
        q.dateTimeFormat = [](zemSetupBlock* b) { return Fake(b)->format; };
        // find is used instead of operator[], so asking for an unknown item does not insert an
        // entry into the fake.
        q.pageAccess = [](zemSetupBlock* b, uint32_t item) {
            auto it = Fake(b)->access.find(item);
            return it == Fake(b)->access.end() ? 0 : it->second;
        };
        q.languageHidden = [](zemSetupBlock* b) { return Fake(b)->hidden; };
        q.languageUsed = [](zemSetupBlock* b) { return Fake(b)->used; };
        // An id without an entry gives an empty string, which the unit takes as "no text here" and
        // not as a text to show.
        q.languageText = [](zemSetupBlock* b, uint32_t id) {
            auto it = Fake(b)->texts.find(id);
            return it == Fake(b)->texts.end() ? wxString() : it->second;
        };
        // Makes new masks on each call and hands them over; whoever receives the vector must
        // delete them, as bitsOf does in the alarm bit test.
        q.customAlarmBits = [](zemSetupBlock* b, zemIdType* id) {
            std::vector<zemStatusMask*> bits;
            for (const auto& bit : Fake(b)->alarmBits)
                bits.push_back(new zemStatusMask(id, bit.first, bit.second, ZEM_ALARM_TYPE_WARNING));
            return bits;
        };
        m_previous = zemSetUnitBlockQueries(q);
    }
    // Runs also when an ASSERT leaves the test early, so the fake readers cannot reach a later
    // test that uses real blocks.
    ~ScopedFakeQueries() { zemSetUnitBlockQueries(m_previous); }

private:
    zemUnitBlockQueries m_previous;
};

// Keeps the messages in order and the last error text; range, position and status are dropped. It
// never reports a cancel, so an operation watched by it ends by its own result.
class RecordingMonitor : public zemProgressMonitor
{
public:
    void SetRange(unsigned int, bool) override {}
    void SetPos(unsigned int) override {}
    void AddPos(int) override {}
    void SetStatus(wxString, bool) override {}
    void AddMessage(int type, wxString text) override { messages.push_back({type, text}); }
    void SetError(wxString text) override { error = text; }
    void EnableAbort(bool) override {}
    bool IsAbortEnabled() override { return false; }
    bool IsCancelled() override { return false; }
    // Derived from the text, so SetError with an empty string counts as no error.
    bool HasError() override { return !error.empty(); }
    wxString GetErrorText() override { return error; }
    void NoteSent(wxString) override {}
    std::vector<std::pair<int, wxString>> messages;
    wxString error;
};

// Shared set-up for the tests. Units are locals of the test body and so are released before the
// type, creator and channel state they use, which are members here.
class FlowComputerTest : public testing::Test
{
protected:
    UnitPtr NewUnit() { return UnitPtr(new zemFlowComputer()); }

    // A unit that has left the offline state: Connect clears the flag before
    // its setup read, which has no channel here and fails.
    UnitPtr ConnectedUnit(uint32_t version = 0x00090000, bool usb = true)
    {
        UnitPtr unit = NewUnit();
        unit->SetUnitType(&type);
        channel->usb = usb;
        // A local channel that serves as the pattern: the unit information holds a channel of its
        // own, so one stays live in the shared state after this one is gone.
        zemUnitTestChannel own(channel);
        // The unit takes over the unit information; releasing the unit also frees that channel, as
        // the Release test checks.
        unit->SetUnitInfo(creator.CreateUnitInfo(nullptr, &type, &own, zemVersionNumber(version), 0));
        // Catches message boxes while Connect fails, so they neither block the run nor show up in
        // a recorder the test creates later.
        zemMessageRecorder quiet;
        // The failure is the expected path: what matters is that the offline flag is already
        // cleared when the setup read gives up.
        EXPECT_FALSE(unit->Connect());
        EXPECT_FALSE(unit->IsOffline());
        return unit;
    }

    // The setup holds the block from here on. The returned pointer is for filling in values and is
    // not to be deleted, unless the block has first been taken out with RemoveBlock.
    FakeBlock* AddFake(zemFlowComputer& unit, uint32_t tag)
    {
        auto* block = new FakeBlock(unit.GetSetupData(), tag);
        EXPECT_TRUE(unit.GetSetupData()->AddBlock(block));
        return block;
    }

    zemCustomIdTextBlock* AddTexts(zemFlowComputer& unit)
    {
        auto* block = new zemCustomIdTextBlock(unit.GetSetupData());
        EXPECT_TRUE(unit.GetSetupData()->AddBlock(block));
        return block;
    }

    // Writes the unit's setup in one of the two file forms, chosen by mode 0 or 1. A failing
    // ASSERT ends this helper but not the calling test, which then goes on with an incomplete
    // file.
    void Save(zemFlowComputer& unit, const wxString& path, int mode)
    {
        FileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, mode));
        ASSERT_TRUE(unit.SaveConfigFile(out.get()));
        ASSERT_TRUE(out->Close(false));
    }

    // Returns the unit's verdict unjudged, since several tests expect a refusal. The open is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    bool Load(zemFlowComputer& unit, const wxString& path, uint32_t version)
    {
        FileInPtr in(CFileIn::Create());
        EXPECT_TRUE(in->OpenFile(path));
        return unit.LoadConfigFile(in.get(), zemVersionNumber(version));
    }

    // A file with the given three header items, then an empty setup.
    void WriteHeader(const wxString& path, const wxString& first, const wxString& second, const wxString& third,
                     bool setup = true)
    {
        // Writes the items by hand instead of through SaveConfigFile, which is what allows a wrong
        // key in any of the three places. Version and type code are valid, so a refusal comes from
        // the keys or from the setup section.
        FileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey(first);
        out->WriteKey(second);
        out->WriteUInt32(0x00090003);
        out->WriteKey(third);
        out->WriteUInt64(0x0101);
        if (setup)
            out->WriteKey("_END_SETUP");
        else
            out->WriteKey("_BLOCK");
        ASSERT_TRUE(out->Close(false));
    }

    zemUnitType type{"VELTRANOX T36", "zemFlowComputer", 0xA512};
    zemFlowComputerCreator creator;
    // Shared between the fixture and the channels made from it. A test can therefore set the
    // replies before a channel exists and read the counters after it is gone.
    std::shared_ptr<zemUnitTestChannelState> channel = std::make_shared<zemUnitTestChannelState>();
    zemFakeMainCallback services;
    // Declared after services because it points to it: members are destroyed in reverse order, so
    // the callback is uninstalled before the object goes.
    zemScopedMainCallback scopedServices{&services};
    zemTempDir dir;
};
} // namespace

// Pins the state before any setup or connection: no machine type, no unit information, version 0,
// and fallback answers where no block or channel can supply a value.
TEST_F(FlowComputerTest, NewUnit_IsOfflineWithTheBuiltInDictionary)
{
    UnitPtr unit = NewUnit();
    EXPECT_TRUE(unit->IsOffline());
    EXPECT_EQ(nullptr, unit->GetMachineType());
    EXPECT_EQ(nullptr, unit->GetUnitInfo());
    EXPECT_EQ(0u, unit->GetVersion().GetValue());
    EXPECT_EQ(0x7Eu, unit->GetCapabilities());
    EXPECT_EQ("00-00-00-00-00-00-00-00", unit->GetSerialNumberText());
    EXPECT_EQ("Unknown", unit->GetUnitName());
    EXPECT_EQ(0, unit->GetDateTimeFormat());
    EXPECT_EQ(0, unit->GetStreamCount());
    zemFCIdManager* ids = unit->GetIdManager();
    // A failed lookup is recognised by the none id, so the test compares with that and not with
    // null.
    EXPECT_NE(ids->GetNoneId(), ids->FindById(6101, 0));
    EXPECT_NE(ids->GetNoneId(), ids->FindByName("id_spv_stream_type", false));
    EXPECT_EQ(unit.get(), ids->GetUnit()); // texts of the dictionary come from the unit
    EXPECT_EQ(unit.get(), unit->GetSetupData()->GetUnit());
}

// NewOffline has to supply everything a connection would otherwise bring: version, machine type
// and default blocks. The unit stays offline throughout.
TEST_F(FlowComputerTest, NewOffline_OneGasUltrasonicStreamAndTheDefaultSetup)
{
    UnitPtr unit = NewUnit();
    AddTexts(*unit);
    ASSERT_TRUE(unit->NewOffline(zemVersionNumber(0x00090002)));
    EXPECT_TRUE(unit->IsOffline());
    EXPECT_EQ(0x00090002u, unit->GetVersion().GetValue());
    ASSERT_NE(nullptr, unit->GetMachineType());
    EXPECT_EQ(1u, unit->GetMachineType()->GetCode());
    EXPECT_EQ("1 Stream Gas Ultrasonic", unit->GetMachineType()->GetName());
    // The default blocks, unit name and preset data among them; the
    // dictionary holds their values.
    EXPECT_GE(unit->GetSetupData()->CountBlocks(), 12);
    EXPECT_NE(nullptr, unit->GetSetupData()->FindBlock(zemMakeTag("NAME")));
    EXPECT_NE(nullptr, unit->GetSetupData()->FindBlock(zemMakeTag("PRST")));
    // The return value alone tells whether the setup recorded an error; the null arguments skip
    // its details.
    EXPECT_FALSE(unit->GetSetupData()->GetLastError(nullptr, nullptr));
}

// Runs the same round trip for both file forms. The header is checked by a plain reader first, so
// a mistake made alike in saving and loading would still show.
TEST_F(FlowComputerTest, SetupFile_HeaderThenSetupAndBackInBothForms)
{
    for (int mode : {0, 1})
    {
        const wxString path = dir.File(wxString::Format("unit%d.zem", mode));
        UnitPtr unit = NewUnit();
        unit->SetUnitType(&type);
        unit->NewOffline(zemVersionNumber(0x00090001));
        // The two arguments end up in one 64-bit code, the second above the lower 32 bits: 0x02
        // and 0xC101 give 0x020000C101, the value expected in the file and after loading.
        unit->SetStreamConfiguration(0xC101, 0x02);
        const uint32_t textId = AddTexts(*unit)->AddText("Inlet flow");
        Save(*unit, path, mode);

        // The header read back item by item, independent of the unit's reader.
        FileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        EXPECT_EQ("zemFlowComputer", in->ReadKey());
        EXPECT_EQ("VERSION", in->ReadKey());
        uint32_t version = 0;
        EXPECT_TRUE(in->ReadUInt32(version));
        EXPECT_EQ(0x00090001u, version);
        EXPECT_EQ("TYPE", in->ReadKey());
        uint64_t code = 0;
        EXPECT_TRUE(in->ReadUInt64(code));
        EXPECT_EQ(0x020000C101ull, code);
        // Gives up the first reader before the same path is opened again by Load.
        in.reset();

        UnitPtr loaded = NewUnit();
        loaded->SetUnitType(&type);
        zemMessageRecorder boxes;
        // The version passed in differs from the 0x00090001 in the file on purpose, so the checks
        // below can tell which of the two ends up as unit version and which as file version.
        ASSERT_TRUE(Load(*loaded, path, 0x00090007)) << mode;
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(0x00090007u, loaded->GetVersion().GetValue()); // the version the host chose
        EXPECT_EQ(0x00090001u, loaded->GetFileVersion().GetValue());
        EXPECT_EQ(0x020000C101ull, loaded->GetMachineType()->GetCode());
        EXPECT_EQ(3, loaded->GetStreamCount()); // streams 1, 2 and 5
        // The id was handed out by the saving unit, so this also shows that text ids survive the
        // file unchanged.
        EXPECT_EQ("Inlet flow", loaded->GetTranslatedText(textId));
    }
}

// Each case spoils one header item and leaves the others right, so the outcome belongs to that
// item. A wrong class name is refused without a message; a wrong keyword after it is named in a
// box.
TEST_F(FlowComputerTest, SetupFile_BadHeadersAreRefused)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* third;
        const char* message; // null: refused silently
    } cases[] = {
        {"zemOtherUnit", "VERSION", "TYPE", nullptr},
        {"zemflowcomputer", "VERSION", "TYPE", nullptr}, // the class name compares with case
        {"zemFlowComputer", "VERSIONS", "TYPE", "Error: Expected \"VERSION\" to specify the version."},
        {"zemFlowComputer", "VERSION", "MACHINE", "Error: Expected \"TYPE\" to specify the machine type."},
    };
    for (const Case& c : cases)
    {
        const wxString path = dir.File("bad.zem");
        WriteHeader(path, c.first, c.second, c.third);
        UnitPtr unit = NewUnit();
        unit->SetUnitType(&type);
        zemMessageRecorder boxes;
        EXPECT_FALSE(Load(*unit, path, 0x00090000)) << c.first << " " << c.second << " " << c.third;
        // An ASSERT, because the message check below indexes the first box and would read past an
        // empty list.
        ASSERT_EQ(c.message ? 1u : 0u, boxes.Boxes().size()) << c.second << " " << c.third;
        if (c.message)
        {
            EXPECT_EQ(c.message, boxes.Boxes()[0].message);
        }
        // A refused header must leave the unit as it was, without a machine type.
        EXPECT_EQ(nullptr, unit->GetMachineType());
    }
}

// The header is sound here, so loading gets as far as the setup section and fails there.
TEST_F(FlowComputerTest, SetupFile_ABrokenSetupSectionShowsTheSetupsError)
{
    const wxString path = dir.File("broken.zem");
    WriteHeader(path, "zemFlowComputer", "VERSION", "TYPE", false); // "_BLOCK" and then the end of the file
    UnitPtr unit = NewUnit();
    unit->SetUnitType(&type);
    zemMessageRecorder boxes;
    EXPECT_FALSE(Load(*unit, path, 0x00090000));
    ASSERT_EQ(1u, boxes.Boxes().size());
    // The exact wording is left open: the box must hold a line break and at least one more
    // character, so an otherwise empty message fails.
    EXPECT_NE(wxNOT_FOUND, boxes.Boxes()[0].message.Find("\n"));
    EXPECT_GT(boxes.Boxes()[0].message.length(), 1u);
}

// BLOCKS_ONLY_VERSION is passed where a version is expected and switches the load to importing
// blocks. Source and target differ in version (0x00090004 against 0x00090000) and in type code
// (0x0101 against 1), so a value taken over by mistake shows up.
TEST_F(FlowComputerTest, SetupFile_BlocksOnlyKeepsVersionAndMachineType)
{
    const wxString path = dir.File("import.zem");
    {
        // The inner scope releases the source unit before the import, so nothing but the file can
        // carry the text across.
        UnitPtr source = NewUnit();
        source->SetUnitType(&type);
        source->NewOffline(zemVersionNumber(0x00090004));
        source->SetStreamConfiguration(0x0101, 0);
        AddTexts(*source)->AddText("Imported");
        Save(*source, path, 1);
    }
    UnitPtr unit = NewUnit();
    unit->SetUnitType(&type);
    unit->NewOffline(zemVersionNumber(0x00090000));
    zemMachineType* before = unit->GetMachineType();
    ASSERT_TRUE(Load(*unit, path, zemFlowComputer::BLOCKS_ONLY_VERSION));
    EXPECT_EQ(0x00090000u, unit->GetVersion().GetValue());
    // Compares the pointer as well as the code below: the machine type object itself must not be
    // replaced.
    EXPECT_EQ(before, unit->GetMachineType());
    EXPECT_EQ(1u, unit->GetMachineType()->GetCode());
    EXPECT_EQ(0x00090004u, unit->GetFileVersion().GetValue());
    // The first text added to a text block gets FIRST_TEXT_ID, so the id needs no passing out of
    // the inner scope.
    EXPECT_EQ("Imported", unit->GetTranslatedText(zemCustomIdTextBlock::FIRST_TEXT_ID));
}

// Covers the lookup order and, within the language blocks, how hidden and used ones compete. The
// blocks are walked in the order they were added, so moving an AddFake line changes the expected
// results.
TEST_F(FlowComputerTest, TranslatedText_CustomTextsThenLanguagesThenBuiltIn)
{
    ScopedFakeQueries queries;
    UnitPtr unit = NewUnit();
    // Taken before any block exists, so it is the built-in text to compare with later.
    const wxString builtIn5 = unit->GetText(5);
    zemCustomIdTextBlock* texts = AddTexts(*unit);
    const uint32_t custom = texts->AddText("Custom one");
    const uint32_t emptyCustom = texts->AddText("");

    EXPECT_EQ("Custom one", unit->GetTranslatedText(custom, false));
    // An empty custom text falls through to the built-in placeholder of an unknown id.
    EXPECT_EQ(unit->GetText(emptyCustom), unit->GetTranslatedText(emptyCustom, false));
    EXPECT_EQ(wxString::Format("[TextId:%u]", emptyCustom), unit->GetTranslatedText(emptyCustom, false));
    EXPECT_EQ(builtIn5, unit->GetTranslatedText(5, false));

    // Id 5 without stop: this block is skipped, hidden1 gives "hidden one", then the used block
    // replaces it with "used" and ends the walk. Id 7 without stop: neither hidden1 nor the used
    // block has a text, so the walk goes on to hidden2 and returns "hidden seven".
    FakeBlock* ignored = AddFake(*unit, TAG_LANG); // neither hidden nor used
    ignored->texts[5] = "skipped";
    FakeBlock* hidden1 = AddFake(*unit, TAG_LANG);
    hidden1->hidden = true;
    hidden1->texts[5] = "hidden one";
    FakeBlock* used = AddFake(*unit, TAG_LANG);
    used->used = true;
    used->texts[5] = "used";
    used->texts[6] = "used six";
    FakeBlock* hidden2 = AddFake(*unit, TAG_LANG);
    hidden2->hidden = true;
    hidden2->texts[6] = "hidden two";
    hidden2->texts[7] = "hidden seven";

    struct Case
    {
        uint32_t id;
        bool stop;
        wxString expected;
    } cases[] = {
        {5, false, "used"},          // the hidden block's text is replaced by the used one's
        {5, true, "hidden one"},     // stop at the first hidden block
        {6, false, "used six"},      // the walk ends at the first used block with a text
        {7, false, "hidden seven"},  // a later hidden block overrides
        {7, true, unit->GetText(7)}, // the first hidden block has no text: built-in
        {8, false, unit->GetText(8)}, {custom, false, "Custom one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, unit->GetTranslatedText(c.id, c.stop)) << c.id << " stop " << c.stop;

    // The dictionary's texts go through the same lookup.
    EXPECT_EQ("used", unit->GetIdManager()->GetText(5));
    // Custom texts are reached through the dictionary too, since it asks its unit for texts.
    EXPECT_EQ("Custom one", unit->GetIdManager()->GetText(custom));
}

// Without a text block the lookup reports failure, and the dictionary answers with a placeholder
// that carries the id number instead of an empty string.
TEST_F(FlowComputerTest, TranslatedText_WithoutATextBlockCustomTextsAreNotFound)
{
    UnitPtr unit = NewUnit();
    wxString text = "untouched";
    EXPECT_FALSE(unit->GetCustomText(6717, text));
    EXPECT_EQ("(cid)[TextRef:6717]", unit->GetIdManager()->GetText(6717));
}

// The bits come from the custom id block, but are given out only while a text block is present as
// well. The test adds the two one after the other and then removes the first, to show that either
// one alone yields nothing.
TEST_F(FlowComputerTest, CustomAlarmBits_NeedTheCustomIdAndTextBlocks)
{
    ScopedFakeQueries queries;
    UnitPtr unit = NewUnit();
    zemIdDefinition row{};
    row.type = ZEM_TYPE_ULONG;
    // A number from the custom range, so that the masks are looked up in the setup blocks.
    row.idNumber = zemStatusMask::FIRST_CUSTOM_ID;
    row.uniqueName = u"id_custom_status";
    row.elementCount = 1;
    row.elementSize = 4;
    zemIdType custom;
    // Ties the id type to this unit's dictionary. GetStatusMasks receives nothing but the id, so
    // this is its way to the unit and its setup.
    unit->GetIdManager()->InitIdType(custom, row);

    // Returns the plain mask values so they can be compared as a vector. It deletes each mask,
    // which the query made with new, after checking that it refers to the id asked for.
    auto bitsOf = [&] {
        std::vector<zemStatusMask*> bits = zemStatusMask::GetStatusMasks(&custom);
        std::vector<uint32_t> masks;
        for (zemStatusMask* bit : bits)
        {
            EXPECT_EQ(&custom, bit->GetId());
            masks.push_back(bit->GetMask());
            delete bit;
        }
        return masks;
    };
    FakeBlock* ids = AddFake(*unit, zemMakeTag("IDS "));
    ids->alarmBits = {{0x1, 6717}, {0x4, 6718}};
    EXPECT_TRUE(bitsOf().empty()); // no text block
    AddTexts(*unit);
    EXPECT_EQ((std::vector<uint32_t>{0x1, 0x4}), bitsOf());
    // Removing the block hands it back to the test, so it must be deleted here. The order matters:
    // deleting first would leave the setup with a dangling pointer.
    unit->GetSetupData()->RemoveBlock(ids);
    delete ids;
    EXPECT_TRUE(bitsOf().empty());
}

// Item 11 has level 1, item 12 level 2, and item 10 is not listed and so has level 0. With edit
// rights, one switch (0x04 or 0x08) locks item 11 but leaves it visible, and under 0x08 item 12 is
// locked and hidden. Both switches together (0x0C) lock even item 10. Without the edit right item
// 10 is locked with no switch set.
TEST_F(FlowComputerTest, ItemLocks_FollowRightsSwitchesAndLevels)
{
    ScopedFakeQueries queries;
    UnitPtr offline = NewUnit();
    FakeBlock* offlineSecu = AddFake(*offline, TAG_SECU);
    offlineSecu->access = {{11, 1}, {12, 2}};
    UnitPtr connected = ConnectedUnit();
    FakeBlock* secu = AddFake(*connected, TAG_SECU);
    secu->access = {{11, 1}, {12, 2}};
    // Has no security block, so item 12 has no level and stays open with a switch set.
    UnitPtr noSecu = ConnectedUnit();

    struct Case
    {
        zemFlowComputer* unit;
        unsigned rights;
        uint8_t switches;
        uint32_t item;
        bool locked, hidden;
    } cases[] = {
        {offline.get(), 0, 0x0C, 11, false, false}, // offline: nothing locked, whatever the rights
        {offline.get(), 0, 0x04, 12, false, false},
        {connected.get(), 0, 0x00, 10, true, false}, // no "Edit Setups"
        {connected.get(), 0, 0x00, 0, false, false}, // item 0 is never locked
        {connected.get(), 0x80, 0x00, 12, false, false},
        {connected.get(), 0x80, 0x0C, 10, true, false}, // fully secure
        {connected.get(), 0x80, 0x04, 10, false, false},
        {connected.get(), 0x80, 0x04, 11, true, false},
        {connected.get(), 0x80, 0x08, 11, true, false},
        {connected.get(), 0x80, 0x08, 12, true, true},
        {connected.get(), 0x80, 0x03, 12, false, false}, // other bits are no switches
        {connected.get(), 0x80, 0x0C, 12, true, true},
        {noSecu.get(), 0x80, 0x04, 12, false, false},
    };
    for (const Case& c : cases)
    {
        // Rights are set after the units were built, so the unit has to ask for them at the time
        // of the query.
        services.rights = c.rights;
        c.unit->SetSecuritySwitches(c.switches);
        EXPECT_EQ(c.locked, c.unit->IsItemLocked(c.item))
            << "rights " << c.rights << " switches " << int(c.switches) << " item " << c.item;
        EXPECT_EQ(c.hidden, c.unit->IsItemHidden(c.item))
            << "rights " << c.rights << " switches " << int(c.switches) << " item " << c.item;
    }
}

// The failed attempt on the closed channel leaves the switches at 0 and adds no command, which is
// why the list later holds a single "WG".
TEST_F(FlowComputerTest, SecuritySwitches_ReadFromTheChannel)
{
    UnitPtr unit = NewUnit();
    zemUnitTestChannel comms(channel);
    channel->securitySwitches = 0x0C;
    EXPECT_FALSE(unit->ReadSecuritySwitches(&comms)); // closed: the command fails
    EXPECT_EQ(0, unit->GetSecuritySwitches());
    ASSERT_TRUE(comms.Open());
    EXPECT_TRUE(unit->ReadSecuritySwitches(&comms));
    EXPECT_EQ(0x0C, unit->GetSecuritySwitches());
    EXPECT_EQ(std::vector<std::string>{"WG"}, channel->commands);
    comms.Close();
}

// The connected unit gets the same name block as the offline one; a different answer can therefore
// come only from its channel.
TEST_F(FlowComputerTest, NameAndDateFormat_FromTheSetupBlocks)
{
    ScopedFakeQueries queries;
    UnitPtr unit = NewUnit();
    AddFake(*unit, TAG_NAME)->name = "Station 4";
    AddFake(*unit, TAG_TIME)->format = 0x81;
    EXPECT_EQ("Station 4", unit->GetUnitName());
    EXPECT_EQ(0x81, unit->GetDateTimeFormat());
    UnitPtr connected = ConnectedUnit();
    AddFake(*connected, TAG_NAME)->name = "Station 4";
    EXPECT_EQ("FC unit", connected->GetUnitName()); // the channel's name wins
}

// Each case pairs a unit with a connection entry. Firmware is compared without its last byte:
// 0x01020304 and 0x01020309 share 0x010203 and match, while 0x01020404 gives 0x010204 and does
// not.
TEST_F(FlowComputerTest, AcceptsConnection_ByChannelKindAndFirmware)
{
    struct Case
    {
        bool unitOffline;
        uint32_t unitVersion;
        bool usb;
        uint32_t flag;
        bool openFails;
        bool readFails;
        uint32_t firmware;
        bool accepted;
    } cases[] = {
        {true, 0x01020304, false, 0, false, false, 0x01020304, false}, // offline: no Ethernet entry
        {true, 0x01020304, true, 0, false, false, 0x01020309, true},   // the last byte does not matter
        {true, 0x01020304, true, 0, false, false, 0x01020404, false},
        {false, 0x01020304, false, 0, false, false, 0x01020309, true},
        {false, 0x01020304, false, 0, false, false, 0x01030304, false},
        {false, 0x01020304, false, 5, false, false, 0x09090909, true}, // not contacted
        {true, 0x01020304, false, 5, false, false, 0x01020304, false},
        {false, 0x01020304, true, 0, true, false, 0x01020304, false},
        {false, 0x01020304, true, 0, false, true, 0x01020304, false},
    };
    // The unit is reached under a progress window, never on the window's thread.
    zemRunningCallback running;
    for (const Case& c : cases)
    {
        // The callback serves all cases, so titles left from the previous one would spoil the
        // check below.
        running.titles.clear();
        UnitPtr unit = c.unitOffline ? NewUnit() : ConnectedUnit(c.unitVersion);
        unit->SetUnitType(&type);
        if (c.unitOffline)
            unit->NewOffline(zemVersionNumber(c.unitVersion));
        // The entry gets a state separate from the fixture's channel, which the connected unit
        // uses, so the counters below belong to this check alone.
        auto entryState = std::make_shared<zemUnitTestChannelState>();
        entryState->usb = c.usb;
        entryState->openFails = c.openFails;
        entryState->systemInfoFails = c.readFails;
        zemSimSystemInfoValues values;
        values.firmware = c.firmware;
        entryState->systemInfo = zemSimSystemInfo(values);
        zemFlowComputerUnitInfo* entry;
        {
            // Gone before the check starts; the entry keeps its own channel, which is the one
            // still live at the end.
            zemUnitTestChannel own(entryState);
            entry = new zemFlowComputerUnitInfo(nullptr, &type, &own, zemVersionNumber(c.firmware), c.flag);
        }
        zemMessageRecorder boxes;
        // Installed after the unit was built, so the recorded titles come from the check and not
        // from connecting or creating the unit.
        zemScopedMainCallback runningScope{&running};
        EXPECT_EQ(c.accepted, unit->AcceptsConnection(entry))
            << "offline " << c.unitOffline << " usb " << c.usb << " flag " << c.flag << " firmware " << std::hex
            << c.firmware;
        EXPECT_TRUE(boxes.Boxes().empty());
        // An entry with a nonzero flag is not contacted, nor is an Ethernet entry offered to an
        // offline unit. A failed open or read still counts as contacted: the window appears, then
        // the entry is refused.
        const bool contacted = c.flag == 0 && !(c.unitOffline && !c.usb);
        EXPECT_EQ(contacted ? std::vector<wxString>{"Reading System Information..."} : std::vector<wxString>{},
                  running.titles);
        EXPECT_EQ(1, entryState->live); // every channel taken was released
        // Holds for the failing open and read too: a channel that was opened must be closed again
        // on those paths.
        EXPECT_EQ(0, entryState->opened);
        entry->Release();
    }

    // An entry for a different unit type is refused, here with an otherwise ordinary unit.
    zemUnitType other("Other", "zemOtherUnit", 0x1234);
    UnitPtr unit = NewUnit();
    unit->SetUnitType(&type);
    zemUnitTestChannel own(channel);
    zemUnitInfo* entry = creator.CreateUnitInfo(nullptr, &other, &own, zemVersionNumber(0), 0);
    EXPECT_FALSE(unit->AcceptsConnection(entry));
    entry->Release();
}

TEST_F(FlowComputerTest, AcceptsConnection_CancelEndsTheCheckOfAHostileUnitWithinASecond)
{
    // Regression: the channel was opened and the system information read on
    // the window's thread, so a silent unit froze the connection dialog 10 s
    // with no Abort.
    using Way = zemSimHostilePeer::Way;
    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    UnitPtr unit = ConnectedUnit();
    zemRunningCallback running;
    zemScopedMainCallback runningScope{&running};
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    // Goes over a real loopback socket instead of the test channel, because the waiting inside the
    // network code is what a cancel has to interrupt.
    zemNetworkComms own(address, "Sim", peer.Port());
    zemUnitInfo* entry = creator.CreateUnitInfo(nullptr, &type, &own, zemVersionNumber(0x00090000), 0);

    // A sound unit is checked without a cancel.
    unit->AcceptsConnection(entry);
    // Checks that the progress window was used and that no cancel took place, for which
    // cancelledToEndMs stays at -1.
    EXPECT_EQ(std::vector<wxString>{"Reading System Information..."}, running.titles);
    EXPECT_EQ(-1, running.cancelledToEndMs);

    const struct
    {
        const char* name;
        Way way;
    } cases[] = {{"silent", Way::Silent}, {"one byte at a time", Way::OneByteAtATime}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        peer.Turn(c.way);
        // Once the peer holds the reading.
        const size_t taken = peer.unit.FaultsTaken();
        // Cancels once the peer has taken one more request than before the call, so the cancel
        // falls into the wait for the reply. The count is captured by value because it is the mark
        // to compare with.
        running.cancelWhen = [&peer, taken] { return peer.unit.FaultsTaken() > taken; };
        zemMessageRecorder boxes;
        EXPECT_FALSE(unit->AcceptsConnection(entry));
        // Together with the lower bound below this proves that the cancel did happen; otherwise a
        // check that ended early by itself could pass as a quick cancel.
        EXPECT_FALSE(running.cancelWhenMissed);
        EXPECT_GE(running.cancelledToEndMs, 0);
        EXPECT_LT(running.cancelledToEndMs, 1000);
        EXPECT_TRUE(boxes.Boxes().empty());
        std::cout << "[ measured ] AcceptsConnection, " << c.name << ", cancel: " << running.cancelledToEndMs
                  << " ms\n";
        // Resets the peer so the next case does not start with this one's fault.
        peer.unit.ClearFaults();
    }
    entry->Release();
}

// Follows the cached system information through a first read, a lookup from the cache and a failed
// forced read. The steps depend on each other: the failed read must find values to keep.
TEST_F(FlowComputerTest, SystemInfo_ReadWhenNeededAndKeptWhenAReadFails)
{
    zemSimSystemInfoValues values;
    channel->systemInfo = zemSimSystemInfo(values);
    UnitPtr unit = ConnectedUnit(0x00090000);
    // Drops whatever connecting sent, so that the list starts with the lookup.
    channel->commands.clear();

    // Connected with an empty block: the first lookup reads it on a fresh channel.
    EXPECT_EQ("00-12-34-56-78-9A-BC-DE", unit->GetSerialNumberText());
    EXPECT_EQ("IS", channel->commands.front());
    EXPECT_EQ("MD", channel->commands.back());
    EXPECT_EQ(0, channel->opened);
    EXPECT_EQ(1, channel->live); // only the unit information's own channel is left

    channel->commands.clear();
    EXPECT_EQ(0x00200000u, unit->GetSystemInfo(false, nullptr)->GetUInt32("software.setup.size"));
    EXPECT_TRUE(channel->commands.empty()); // cached

    // A forced read on the caller's channel that fails keeps the old values
    // and tells the channel's progress monitor.
    RecordingMonitor monitor;
    zemUnitTestChannel comms(channel);
    comms.SetProgressMonitor(&monitor);
    ASSERT_TRUE(comms.Open());
    // Set after the channel was opened, so it is the reading that fails and not the opening.
    channel->systemInfoFails = true;
    const unsigned char* serial = unit->GetSerialNumber(&comms);
    // The last byte of the serial number from the first read, still there after the failure.
    EXPECT_EQ(0xDE, serial[7]);
    EXPECT_EQ("Error reading board information", monitor.error);
    ASSERT_EQ(2u, monitor.messages.size());
    EXPECT_EQ(std::make_pair(int(ZEM_MSG_INFO), wxString("Reading System Information...")), monitor.messages[0]);
    EXPECT_EQ(std::make_pair(int(ZEM_MSG_ERR), wxString("Error reading board information")), monitor.messages[1]);
    EXPECT_TRUE(comms.State().opened == 1); // the caller's channel stays open
    comms.Close();

    // ReadSerialNumber keeps a copy, GetSerialNumber does not.
    EXPECT_EQ(0, unit->GetStoredSerialNumber()[1]);
    unit->ReadSerialNumber(nullptr);
    EXPECT_EQ(0x12, unit->GetStoredSerialNumber()[1]);
}

// Even with unit information at hand, an offline unit answers an ordinary lookup with an empty
// block and sends nothing; the force argument makes it contact the unit.
TEST_F(FlowComputerTest, SystemInfo_OfflineReadsOnlyWhenForced)
{
    channel->systemInfo = zemSimSystemInfo();
    UnitPtr unit = NewUnit();
    zemUnitTestChannel own(channel);
    unit->SetUnitInfo(creator.CreateUnitInfo(nullptr, &type, &own, zemVersionNumber(0x00090000), 0));
    EXPECT_TRUE(unit->GetSystemInfo(false, nullptr)->IsEmpty());
    EXPECT_TRUE(channel->commands.empty());
    EXPECT_FALSE(unit->GetSystemInfo(true, nullptr)->IsEmpty());

    // A channel that does not open is reported with its own error text.
    channel->openFails = true;
    zemMessageRecorder boxes;
    // The block is still filled because the earlier forced read succeeded. With no channel passed
    // in there is no progress monitor from the caller, and the error appears in a message box.
    EXPECT_FALSE(unit->GetSystemInfo(true, nullptr)->IsEmpty());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("(zemUnitTestChannel::Open) refused", boxes.Boxes()[0].message);
}

// Counts live channels to show who holds them: one in the unit information, a second for the
// clone, which the caller must release, and none once the unit is gone.
TEST_F(FlowComputerTest, Release_GivesBackTheUnitInformationAndItsChannel)
{
    EXPECT_EQ(nullptr, NewUnit()->CloneComms());
    {
        UnitPtr unit = ConnectedUnit();
        unit->SetStreamConfiguration(1, 0);
        EXPECT_EQ(1, channel->live);
        zemComms* clone = unit->CloneComms();
        ASSERT_NE(nullptr, clone);
        EXPECT_EQ(2, channel->live);
        clone->Release();
    }
    EXPECT_EQ(0, channel->live);
}

// Wraps each call in a lambda so that operations with different arguments share the same checks: a
// false result and a single box with the common text.
TEST_F(FlowComputerTest, UnbuiltOperations_SayTheyAreNotAvailable)
{
    UnitPtr unit = NewUnit();
    std::vector<zemEventItem*> events;
    std::vector<zemTabPageWnd*> views;
    std::vector<uint16_t> numbers;
    wxArrayString names;
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"SelectRWBuffersToClear", [&] { return unit->SelectRWBuffersToClear(nullptr, names, numbers); }},
        {"ReadSDCardData",
         [&] {
             return unit->ReadSDCardData(nullptr, zemVersionNumber(0), false, false, "", "", false, true, true, true,
                                         true, true, views);
         }},
    };
    for (const auto& call : calls)
    {
        zemMessageRecorder boxes;
        EXPECT_FALSE(call.second()) << call.first;
        ASSERT_EQ(1u, boxes.Boxes().size()) << call.first;
        EXPECT_EQ(kNotAvailable, boxes.Boxes()[0].message) << call.first;
    }
    EXPECT_TRUE(views.empty());

    // This unit keeps no event log.
    zemMessageRecorder boxes;
    // Reports with a different text than the calls above, so it is checked apart from the table,
    // and it must leave the list empty.
    EXPECT_FALSE(unit->ReadEvents(events));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Not Implemented", boxes.Boxes()[0].message);
    EXPECT_TRUE(events.empty());
}
