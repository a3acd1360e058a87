#include <functional>
#include <memory>

#include <wx/app.h>

#include "common/plugin/zemUserRights.h"
#include "setup/zemUnitNameBlock.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "ui/setupwindow/zemSetupUpload.h"
#include "unit/zemDownloadThread.h"
#include "unit/zemSendAuditRecord.h"
#include "zemRecordingComms.h"
#include "zemSetupTransferFixture.h"

namespace
{
constexpr uint32_t kTagTime = zemMakeTag("TIME");
constexpr uint32_t kTagAddd = zemMakeTag("ADDD");
constexpr uint32_t kInvalid = 999;         // a block that refuses to be sent
constexpr uint32_t kInvalidRecorded = 998; // ... and says why

// One block class for every tag the upload looks at: the label is the name,
// the value the clock source of 'TIME' and the type of 'ADDD'.
class UploadBlock : public zemTestBlock, public zemSetupClockSource, public zemCounterPresetTable
{
public:
    UploadBlock(zemSetupData* owner, uint32_t tag) : zemTestBlock(owner, tag) {}
    bool pending = false; // a counter preset marked, outside the image

    wxString GetName() override { return label; }
    bool IsValid() override
    {
        if (value == kInvalidRecorded)
            GetSetupData()->SetError("Bad block", "Value out of range");
        return value != kInvalid && value != kInvalidRecorded;
    }
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override
    {
        return {factory.MakeTextRecord(wxString(), "changed " + label)};
    }
    int GetClockSource() const override { return int(value); }
    wxDateTime GetClockDateTime() const override { return wxDateTime::Now(); }
    bool IsCounterPresetTable() const override { return GetType() == kTagAddd && value == 1; }
    size_t GetPresetCount() const override { return 1; }
    bool IsPresetPending(size_t) const override { return pending; }
    zemIdType* GetPresetId(size_t) const override { return nullptr; }
    double GetPresetValue(size_t) const override { return 0; }
    void ClearPresetPending(size_t) override { pending = false; }
};

template <uint32_t TAG> zemSetupBlock* MakeUploadBlock(zemSetupData* owner)
{
    return new UploadBlock(owner, TAG);
}

// A channel that writes what is done with it into a journal the test keeps.
class JournalComms : public zemRecordingComms
{
public:
    JournalComms(std::vector<std::string>& journal, bool opens, bool readsSwitches, uint8_t switches, bool usb)
        : m_journal(journal), m_opens(opens), m_reads(readsSwitches), m_switches(switches), m_usb(usb)
    {
    }
    bool Open() override
    {
        m_journal.push_back("Open");
        return m_opens;
    }
    bool GetSecuritySwitches(uint8_t* switches) override
    {
        m_journal.push_back("WG");
        if (m_reads)
            *switches = m_switches;
        return m_reads;
    }
    bool IsUsb() override { return m_usb; }
    void Close() override { m_journal.push_back("Close"); }
    void Release() override
    {
        m_journal.push_back("Release");
        delete this;
    }

private:
    std::vector<std::string>& m_journal;
    bool m_opens, m_reads;
    uint8_t m_switches;
    bool m_usb;
};

// Host services that record the connection choice and the download run, and
// run it at once (its opening talks to the channel; the rest fails on the
// journal's channel before anything is sent).
class UploadHost : public zemFakeMainCallback
{
public:
    bool connects = true;
    int selections = 0;
    std::vector<wxString> runs;
    std::vector<bool> passedOpening; // per run: the opening did not refuse
    std::vector<int> styles;
    std::vector<wxString> sentTexts; // audit texts handed to the thread

    bool SelectConnection(wxWindow*, zemUnit*) override
    {
        ++selections;
        return connects;
    }
    bool RunWithProgress(wxWindow*, wxString title, zemProgressThread* thread, int style) override
    {
        runs.push_back(title);
        styles.push_back(style);
        if (auto* download = dynamic_cast<zemDownloadThread*>(thread))
            for (zemSendAuditRecord* record : download->GetAuditRecords())
                if (auto* text = dynamic_cast<zemSendAuditRecord_Text*>(record))
                    sentTexts.push_back(text->GetUserName() + "|" + text->GetText());
        if (thread->Run() != wxTHREAD_NO_ERROR)
            return false;
        thread->Wait();
        if (auto* download = dynamic_cast<zemDownloadThread*>(thread))
            passedOpening.push_back(download->GetRefusal().empty());
        return true;
    }
};

enum class Channel
{
    None,
    OpenFails,
    SwitchesFail,
    Works,
};

struct Content
{
    uint32_t tag;
    uint32_t value;
    const char* name;
};

class zemSetupUploadTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_saved.push_back({kTagUnit, zemRegisterSetupBlock(kTagUnit, &MakeUploadBlock<kTagUnit>)});
        m_saved.push_back({kTagLogs, zemRegisterSetupBlock(kTagLogs, &MakeUploadBlock<kTagLogs>)});
        m_saved.push_back({kTagTime, zemRegisterSetupBlock(kTagTime, &MakeUploadBlock<kTagTime>)});
        m_saved.push_back({kTagAddd, zemRegisterSetupBlock(kTagAddd, &MakeUploadBlock<kTagAddd>)});
        host.rights = ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;
        host.userName = "Operator"; // an empty user name in a record stands for them
    }
    void TearDown() override
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            zemRegisterSetupBlock(it->first, it->second);
    }

    // The unit's setup as read: every block also as the unit's copy.
    void Read(const std::vector<Content>& contents)
    {
        for (const Content& content : contents)
        {
            auto* block = static_cast<UploadBlock*>(fc.setup.CreateBlock(content.tag));
            block->value = content.value;
            block->label = content.name;
            ASSERT_TRUE(fc.setup.AddBlock(block));
        }
        fc.setup.RefreshReference();
    }
    UploadBlock* Slot(int slot) { return dynamic_cast<UploadBlock*>(fc.setup.GetBlock(slot)); }
    void Add(uint32_t tag, uint32_t value, const char* name)
    {
        auto* block = static_cast<UploadBlock*>(fc.setup.CreateBlock(tag));
        block->value = value;
        block->label = name;
        ASSERT_TRUE(fc.setup.AddBlock(block));
    }
    void UseChannel(Channel kind, uint8_t switches = 0, bool usb = true)
    {
        fc.makeChannel = [this, kind, switches, usb]() -> zemComms* {
            if (kind == Channel::None)
                return nullptr;
            return new JournalComms(journal, kind != Channel::OpenFails, kind != Channel::SwitchesFail, switches, usb);
        };
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.message.ToStdString());
        return texts;
    }

    UploadHost host;
    zemScopedMainCallback hostScope{&host};
    zemMessageRecorder boxes{wxYES};
    zemTransferTestUnit fc;
    std::vector<std::string> journal;

private:
    std::vector<std::pair<uint32_t, zemSetupBlockCreator>> m_saved;
};

// Questions carry their own caption, notes the standard one (which the seam
// shows as the program's title), refusals "Error".
wxString CaptionOf(const wxString& message)
{
    if (message.StartsWith("WARNING"))
        return "WARNING: Potential Log Data reset:";
    if (message == "Setup not changed, nothing to do!" || message == "Update cancelled.")
        return wxTheApp->GetAppDisplayName();
    return "Error";
}

const std::vector<std::string> kClosed = {"Open", "WG", "Close", "Release"};
const std::string kOfflineWarning =
    "WARNING: Any existing Log Data present in the VELTRANOX T36 Diagnostics Board will be reset.\n"
    "Are you sure you want to continue?";
// A channel taken and given back unopened: nothing reached the unit.
const std::vector<std::string> kUntouched = {"Release"};

// How far an upload got: no progress run, a run whose opening refused, a run
// that went on to send.
enum class Reach
{
    None,
    Refused,
    Sends,
};
} // namespace

TEST_F(zemSetupUploadTest, Upload_DecidesWhetherAndWhatToSendAndSaysWhy)
{
    // The channel opens and the switches are judged under the upload's own
    // progress window, after the questions (they used to be read on the
    // window's thread before the setup check and the questions).
    const std::string fully = "Unit is fully secure. Configuration update disabled.";
    const std::string offlineWarning =
        "WARNING: Any existing Log Data present in the VELTRANOX T36 Diagnostics Board will be reset.\n"
        "Are you sure you want to continue?";
    const std::vector<wxString> offlineRecord = {"Operator|New configuration downloaded"};
    struct Case
    {
        const char* what;
        bool offline;
        Channel channel;
        uint8_t switches;       // read now
        uint8_t storedSwitches; // read with the setup
        bool usb;
        std::function<void(zemSetupUploadTest&)> edit;
        std::vector<std::string> messages;
        std::vector<std::string> journal;
        Reach run;
        std::vector<wxString> handed; // audit texts handed to the run
    };
    auto none = [](zemSetupUploadTest&) {};
    auto rename = [](zemSetupUploadTest& t) { t.Slot(0)->label = "Depot"; };
    auto clock = [](zemSetupUploadTest& t) {
        t.Slot(1)->value = 1;
        t.fc.setup.RefreshReference();
    };
    auto presets = [](zemSetupUploadTest& t) {
        t.Add(kTagAddd, 1, "Presets");
        t.fc.setup.RefreshReference();
        t.Slot(2)->pending = true;
    };
    auto otherPresets = [](zemSetupUploadTest& t) {
        t.Add(kTagAddd, 2, "FAT");
        t.fc.setup.RefreshReference();
        t.Slot(2)->pending = true;
    };
    const std::vector<wxString> depot = {"Operator|changed Depot"};
    const std::string partial = "Unit is partially secure. Offline configuration disabled.";
    const std::string ethernet = "Cannot download a new setup through the ethernet connection!";
    const std::string unchanged = "Setup not changed, nothing to do!";
    const Case cases[] = {
        {"unchanged", false, Channel::Works, 0, 0, false, none, {unchanged}, kUntouched, Reach::None, {}},
        {"clock to set, nothing changed",
         false,
         Channel::Works,
         0,
         0,
         false,
         clock,
         {},
         {"Open", "WG"},
         Reach::Sends,
         {}},
        {"counter preset marked", false, Channel::Works, 0, 0, false, presets, {}, {"Open", "WG"}, Reach::Sends, {}},
        {"a preset marked in a table that is not for counters",
         false,
         Channel::Works,
         0,
         0,
         false,
         otherPresets,
         {unchanged},
         kUntouched,
         Reach::None,
         {}},
        {"changed block", false, Channel::Works, 0, 0, false, rename, {}, {"Open", "WG"}, Reach::Sends, depot},
        {"one switch, connected",
         false,
         Channel::Works,
         0x04,
         0,
         false,
         rename,
         {},
         {"Open", "WG"},
         Reach::Sends,
         depot},
        {"both switches now", false, Channel::Works, 0x0C, 0, true, rename, {fully}, kClosed, Reach::Refused, depot},
        // The byte kept from an older setup read refused it once; the
        // switches count as the upload's channel reads them.
        {"both switches at the read",
         false,
         Channel::Works,
         0,
         0x0C,
         true,
         rename,
         {},
         {"Open", "WG"},
         Reach::Sends,
         depot},
        {"offline, one switch",
         true,
         Channel::Works,
         0x08,
         0,
         true,
         none,
         {offlineWarning, partial},
         kClosed,
         Reach::Refused,
         offlineRecord},
        {"offline, both switches",
         true,
         Channel::Works,
         0x0C,
         0,
         true,
         none,
         {offlineWarning, fully},
         kClosed,
         Reach::Refused,
         offlineRecord},
        // An offline setup over Ethernet needs nothing from the unit to be
        // refused: before the questions, and before the switches are read
        // (it used to come after the log warning).
        {"offline over Ethernet", true, Channel::Works, 0, 0, false, none, {ethernet}, kUntouched, Reach::None, {}},
        {"offline over Ethernet, one switch",
         true,
         Channel::Works,
         0x04,
         0,
         false,
         none,
         {ethernet},
         kUntouched,
         Reach::None,
         {}},
        {"offline over Ethernet, an invalid setup",
         true,
         Channel::Works,
         0,
         0,
         false,
         [](zemSetupUploadTest& t) { t.Slot(0)->value = kInvalid; },
         {ethernet},
         kUntouched,
         Reach::None,
         {}},
        {"offline over USB",
         true,
         Channel::Works,
         0,
         0,
         true,
         none,
         {offlineWarning},
         {"Open", "WG"},
         Reach::Sends,
         offlineRecord},
        {"no channel",
         false,
         Channel::None,
         0,
         0,
         false,
         rename,
         {"Error connecting to the unit!"},
         {},
         Reach::None,
         {}},
        {"channel does not open",
         false,
         Channel::OpenFails,
         0,
         0,
         false,
         rename,
         {"Error opening the communications to the unit!"},
         {"Open", "Release"},
         Reach::Refused,
         depot},
        {"switches unreadable",
         false,
         Channel::SwitchesFail,
         0,
         0,
         false,
         rename,
         {"Error reading the security switches!"},
         kClosed,
         Reach::Refused,
         depot},
        // The size the unit gave at its last read refuses a setup that cannot
        // fit before the check, the questions and the channel.
        {"too big for the unit's last word",
         false,
         Channel::Works,
         0,
         0,
         false,
         [](zemSetupUploadTest& t) {
             t.Slot(0)->label = "Depot";
             t.fc.sizes[0] = t.fc.setup.GetImageSize();
         },
         {"Setup is too big!\nThe setup takes {size}; the unit holds {size}."},
         {},
         Reach::None,
         {}},
        {"just fits the unit's last word",
         false,
         Channel::Works,
         0,
         0,
         false,
         [](zemSetupUploadTest& t) {
             t.Slot(0)->label = "Depot";
             t.fc.sizes[0] = t.fc.setup.GetImageSize() + 1;
         },
         {},
         {"Open", "WG"},
         Reach::Sends,
         depot},
        {"invalid setup with its reason",
         false,
         Channel::Works,
         0,
         0,
         false,
         [](zemSetupUploadTest& t) { t.Slot(0)->value = kInvalidRecorded; },
         {"Bad block\nValue out of range"},
         kUntouched,
         Reach::None,
         {}},
        {"invalid setup without a reason",
         false,
         Channel::Works,
         0,
         0,
         false,
         [](zemSetupUploadTest& t) { t.Slot(0)->value = kInvalid; },
         {"Unknown error"},
         kUntouched,
         Reach::None,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fc.setup.DeleteAllBlocks();
        fc.offline = c.offline;
        fc.switches = c.storedSwitches;
        fc.sizes[0] = 0;
        Read({{kTagUnit, 1, "Station"}, {kTagTime, 0, "Clock"}});
        c.edit(*this);
        UseChannel(c.channel, c.switches, c.usb);
        journal.clear();
        host.runs.clear();
        host.passedOpening.clear();
        host.sentTexts.clear();
        const size_t seen = boxes.Boxes().size();

        zemUploadSetup(&fc, nullptr, nullptr);

        std::vector<std::string> shown = Messages();
        shown.erase(shown.begin(), shown.begin() + long(seen));
        // The setup's size as the refusal gives it, the unit's limit being that size.
        std::vector<std::string> expected = c.messages;
        const uint32_t size = fc.sizes[0];
        for (std::string& m : expected)
            for (size_t at = m.find("{size}"); at != std::string::npos; at = m.find("{size}"))
                m.replace(at, 6, wxString::Format("%s (%u bytes)", zemFormatByteSize(size), size).utf8_string());
        EXPECT_EQ(expected, shown);
        for (size_t i = seen; i < boxes.Boxes().size(); ++i)
            EXPECT_EQ(CaptionOf(boxes.Boxes()[i].message), boxes.Boxes()[i].caption);
        // The download closes and releases the channel it was given.
        std::vector<std::string> expectedJournal = c.journal;
        if (c.run == Reach::Sends)
            expectedJournal.insert(expectedJournal.end(), {"Close", "Release"});
        EXPECT_EQ(expectedJournal, journal);
        ASSERT_EQ(c.run == Reach::None ? 0u : 1u, host.runs.size());
        if (c.run != Reach::None)
        {
            EXPECT_EQ("Downloading Setup...", host.runs[0]);
            EXPECT_EQ(0x2F, host.styles.back());
            EXPECT_EQ(std::vector<bool>{c.run == Reach::Sends}, host.passedOpening);
        }
        EXPECT_EQ(c.handed, host.sentTexts);
        EXPECT_EQ(c.offline ? 1 : 0, host.selections);
        host.selections = 0;
    }
}

TEST_F(zemSetupUploadTest, Upload_OfflineAnsweredNoReachesNoUnit)
{
    // Regression: the channel opened and the switches were read before the
    // question, so a No had still talked to the unit and was never refused.
    fc.offline = true;
    Read({{kTagUnit, 1, "Station"}});
    UseChannel(Channel::Works, 0x0C);
    boxes.SetAnswer(wxNO);
    EXPECT_FALSE(zemUploadSetup(&fc, nullptr, nullptr));
    const std::vector<std::string> expected = {
        "WARNING: Any existing Log Data present in the VELTRANOX T36 Diagnostics Board will be reset.\n"
        "Are you sure you want to continue?",
        "Update cancelled."};
    EXPECT_EQ(expected, Messages());
    EXPECT_EQ(kUntouched, journal);
    EXPECT_TRUE(host.runs.empty());
}

TEST_F(zemSetupUploadTest, Upload_ListsTheChangedDataLogsAndStopsOnNo)
{
    Read({{kTagLogs, 1, "A"},
          {kTagLogs, 1, "B"},
          {kTagLogs, 1, "X"},
          {kTagLogs, 1, "D"},
          {kTagLogs, 1, "E"},
          {kTagLogs, 1, "Same"}});
    for (int slot = 0; slot < 5; ++slot)
        Slot(slot)->value = 2;
    Slot(2)->label = "C";
    Add(kTagLogs, 1, "New"); // no data in the unit yet: not listed
    UseChannel(Channel::Works);

    boxes.SetAnswer(wxNO);
    zemUploadSetup(&fc, nullptr, nullptr);
    const std::vector<std::string> expected = {
        "WARNING: The following Log Data module(s) have changed:\n\nA, B, C (X), D\nE\n\n"
        "These Log Data module(s) will be reset and any existing Log Data will be lost.\n"
        "Are you sure you want to continue?",
        "Update cancelled."};
    EXPECT_EQ(expected, Messages());
    EXPECT_EQ(kUntouched, journal) << "a No reaches no unit";
    EXPECT_TRUE(host.runs.empty());

    boxes.SetAnswer(wxYES);
    journal.clear();
    zemUploadSetup(&fc, nullptr, nullptr);
    ASSERT_EQ(1u, host.runs.size());
    const std::vector<wxString> sent = {"Operator|changed A", "Operator|changed B", "Operator|changed C",
                                        "Operator|changed D", "Operator|changed E", "Operator|changed New"};
    EXPECT_EQ(sent, host.sentTexts) << "every changed block, in slot order";
}

TEST_F(zemSetupUploadTest, Upload_NeedsTheRightToEditSetups)
{
    for (bool offline : {false, true})
    {
        fc.offline = offline;
        Read({{kTagUnit, 1, "Station"}});
        Slot(0)->label = "Depot";
        UseChannel(Channel::Works);
        host.rights = 0xFFFFFFFFu & ~unsigned(ZEM_RIGHT_EDIT_SETUPS);
        const size_t seen = boxes.Boxes().size();
        EXPECT_FALSE(zemUploadSetup(&fc, nullptr, nullptr));
        ASSERT_EQ(seen + 1, boxes.Boxes().size());
        EXPECT_TRUE(boxes.Boxes().back().message.Contains("Edit Setups")) << boxes.Boxes().back().message;
        EXPECT_TRUE(journal.empty()) << "no channel was opened";
        EXPECT_EQ(0, host.selections) << "no connection was asked for";
        fc.setup.DeleteAllBlocks();
    }
}

// The question before a tag name goes shortened.
std::string Shortened(const wxString& name, const wxString& kept)
{
    return ("WARNING: The tag name \"" + name +
            "\" has more than 31 characters.\nThe VELTRANOX T36 Diagnostics "
            "Board keeps its first 31: \"" +
            kept + "\".\nAre you sure you want to continue?")
        .utf8_string();
}

// Regression: a tag name longer than the unit keeps went shortened without a
// word. The unit keeps a tag name's first 31 UTF-16 units; the setup and its
// file keep it whole, and the Upload asks before it sends.
TEST_F(zemSetupUploadTest, Upload_ATagNameLongerThanTheUnitKeepsIsToldBeforeItIsSent)
{
    const wxString emoji = wxString::FromUTF8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case
    {
        const char* what;
        bool offline;
        wxString name;
        bool renamed; // the name differs from the unit's copy
        int answer;
        std::vector<std::string> messages;
        bool sends;
    } cases[] = {
        {"31 characters", false, wxString('a', 31), true, wxYES, {}, true},
        {"31 UTF-16 units, one character outside the BMP", false, wxString('a', 29) + emoji, true, wxYES, {}, true},
        {"32 characters",
         false,
         wxString('a', 32),
         true,
         wxYES,
         {Shortened(wxString('a', 32), wxString('a', 31))},
         true},
        // The unit's image takes the first unit of the pair alone.
        {"32 UTF-16 units in 31 characters",
         false,
         wxString('a', 30) + emoji,
         true,
         wxYES,
         {Shortened(wxString('a', 30) + emoji, wxString('a', 30) + wxUniChar(0xFFFD))},
         true},
        {"32 characters, answered No",
         false,
         wxString('a', 32),
         true,
         wxNO,
         {Shortened(wxString('a', 32), wxString('a', 31)), "Update cancelled."},
         false},
        // Unedited, the name differs from the first 31 the unit holds: it goes again, and is told again.
        {"40 characters, unedited",
         false,
         wxString('b', 40),
         false,
         wxYES,
         {Shortened(wxString('b', 40), wxString('b', 31))},
         true},
        // Every slot of an offline setup goes as changed.
        {"offline, 40 characters",
         true,
         wxString('b', 40),
         false,
         wxYES,
         {kOfflineWarning, Shortened(wxString('b', 40), wxString('b', 31))},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fc.setup.DeleteAllBlocks();
        fc.offline = c.offline;
        Read({{kTagUnit, 1, "Station"}});
        auto* name = dynamic_cast<zemUnitNameBlock*>(fc.setup.CreateBlock(zemMakeTag("NAME")));
        ASSERT_NE(nullptr, name);
        name->m_unitName = c.renamed ? wxString("Depot") : c.name;
        ASSERT_TRUE(fc.setup.AddBlock(name));
        fc.setup.RefreshReference();
        name->m_unitName = c.name;
        Slot(0)->label = "Depot"; // something to send in every case
        UseChannel(Channel::Works, 0, true);
        host.runs.clear();
        host.selections = 0;
        boxes.SetAnswer(c.answer);
        const size_t seen = boxes.Boxes().size();
        zemUploadSetup(&fc, nullptr, nullptr);
        std::vector<std::string> shown;
        for (size_t i = seen; i < boxes.Boxes().size(); ++i)
            shown.push_back(boxes.Boxes()[i].message.utf8_string());
        EXPECT_EQ(c.messages, shown);
        for (size_t i = seen; i < boxes.Boxes().size(); ++i)
            if (boxes.Boxes()[i].message.StartsWith("WARNING: The tag name"))
                EXPECT_EQ("WARNING: Tag name shortened:", boxes.Boxes()[i].caption);
        EXPECT_EQ(c.sends ? 1u : 0u, host.runs.size());
        EXPECT_EQ(c.name, name->m_unitName) << "the setup keeps the name whole";
    }
}
