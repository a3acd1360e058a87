// The real program with the real plug-in against the simulated unit over
// TCP: the Stream 1 folder read from a one-stream setup, its pages edited,
// uploaded, read again and saved as a PDF.
#include <algorithm>
#include <cmath>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/logging/zemPresetCounterPage.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "ui/controls/zemLinearCorrDlg.h"
#include "ui/import/zemImportParts.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"

namespace
{
// Page numbers of the stream's folder carry this bit above the page's own low part, so Units is
// 0x0100000C.
constexpr uint32_t kStream1 = 1u << 24;
constexpr uint32_t kUnits = kStream1 | 0x0C, kConstants = kStream1 | 0x0D, kOptions = kStream1 | 0x0E,
                   kCounters = kStream1 | 0x25;
constexpr uint16_t kPressureUnit = 1162, kBasePressure = 1154, kFirstOption = 1144;
const char* const kCounter = "id_sbv_metric_ctr_pos_nV_line";

// Answers the selection of parts to save with OK, whatever is ticked.
class SaveAnswer : public wxModalDialogHook
{
public:
    std::vector<wxString> titles;

protected:
    // A hook that returns wxID_NONE lets the dialog go on to other hooks or to the screen. Any
    // other result is returned from ShowModal at once without showing the dialog, so the test does
    // not wait for a user.
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != "Select parts to save...")
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Plays the user of the plug-in's linear-correction dialog (found by its
// title: its type records are the plug-in's): one row changed, then OK.
class CorrectionAnswer : public wxModalDialogHook
{
public:
    // The number of result fields found in the dialog, kept for the test to compare with the
    // chosen number of points.
    int rows = 0;
    // The text of the last row as the dialog opened, read before any field is changed.
    wxString lastResult;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != "Linear Correction")
            return wxID_NONE;
        // A dynamic_cast would fail across the two sets of type records, so the title test above
        // is what makes this cast valid.
        auto* correction = static_cast<zemLinearCorrDlg*>(dialog);
        // The loop only counts: it stops at the first missing field or at the row limit and leaves
        // the result in the member.
        for (rows = 0; rows < zemLinearCorrection::MAX_ROWS && correction->GetResultField(rows); ++rows)
        {
        }
        lastResult = rows ? correction->GetResultField(rows - 1)->GetValue() : wxString();
        correction->GetResultField(0)->ChangeValue("75"); // point 3
        correction->GetErrorField(0)->ChangeValue("0.5");
        // The dialog is never shown, so no click can reach it. The OK event is sent by hand to let
        // the dialog's own handler take over the edited fields before the modal call returns.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog->FindWindow(wxID_OK));
        dialog->GetEventHandler()->ProcessEvent(ok);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class zemStreamFolderEndToEnd : public zemReadSetupEndToEnd
{
protected:
    void SetUp() override
    {
        zemReadSetupEndToEnd::SetUp();
        // A failed assertion or a skip in the base SetUp returns only from that function, so it
        // has to be asked for here before the setup is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        // A new unit's setup: one gas ultrasonic stream, every selection 0.
        int streams = 0;
        // The callback looks at the unit the image is made from, which is the only place where the
        // stream count can be read.
        const std::vector<uint8_t> image =
            zemSetupWindowDriver::DefaultSetupImage([&](zemFlowComputer& unit) { streams = unit.GetStreamCount(); });
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(1, streams);
        // From here on the simulated unit holds this image, and the window's first reading gets
        // it.
        setup->StoreImage(image);
    }

    // Reads the setup and opens the "Stream 1" tab; its folder page or null.
    zemSetupWindowPage* ReadAndOpenStream1()
    {
        // Show and SavedPdfText work on this member, so a test calls this method first, and again
        // after closing the tab, when the old pointer is no longer valid.
        setupWnd = ReadSetup();
        if (!setupWnd)
            return nullptr;
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || !zemSetupWindowDriver::ClickTab(book, "Stream 1"))
            return nullptr;
        // Pending events have to run before the current page is asked for.
        zemSetupWindowDriver::Settle();
        return static_cast<zemSetupWindowPage*>(setupWnd->GetCurrentPage());
    }
    // Selects the page of the folder as a click in its tree does; the page or null.
    zemPage* Show(zemSetupWindowPage* folder, uint32_t pageNumber)
    {
        zemPageClassInfo* info = setupWnd->FindPageInfo(pageNumber);
        if (!info)
            return nullptr;
        setupWnd->SelectPage(info);
        zemSetupWindowDriver::Settle();
        zemPage* page = folder->GetChildPage();
        // If the folder still shows another page, the class info differs and the caller gets null
        // instead of a page it would cast to the wrong type.
        return page && page->GetClassInfo() == info ? page : nullptr;
    }
    // Returns the first row with this id that also has a value control, so callers can use the
    // control without testing it. The page must be a zemGenericPage, since the cast is unchecked.
    static GenericPageRow* RowOf(zemPage* page, uint16_t idNumber)
    {
        for (GenericPageRow* row : static_cast<zemGenericPage*>(page)->GetRows())
            if (row->id && row->id->GetIdNumber() == idNumber && row->valueControl)
                return row;
        return nullptr;
    }
    // Finds the counter by its unique name. The result points into the page's own rows, so it has
    // to be fetched again once the page has been reopened.
    static const zemPresetCounterPage::Row* CounterRow(zemPage* page)
    {
        for (const zemPresetCounterPage::Row& row : static_cast<zemPresetCounterPage*>(page)->GetPageRows())
            if (row.counter.id->GetUniqueName() == kCounter)
                return &row;
        return nullptr;
    }
    // What the unit holds: its stored image read into a setup of our own.
    struct Stored
    {
        double basePressure = 0;
        // These start at -1, which no unsigned value can equal, so a missing preset block cannot
        // pass for a stored selection.
        int pressureUnit = -1, option = -1;
        bool hasCounter = false;
        double counter = 0;
    };
    // Reads the image with a second, offline flow computer, so the result shows what was stored
    // and owes nothing to the state of the open window.
    Stored ReadStored()
    {
        Stored s;
        const std::vector<uint8_t> image = setup->StoredImage();
        zemFlowComputer* reader = new zemFlowComputer();
        EXPECT_TRUE(reader->NewOffline(zemVersionNumber(0x00090000)));
        std::unique_ptr<zemSetupData> read(new zemSetupData(reader));
        zemSetupData* data = read.get();
        // ReadTheSetup takes a pointer to writable bytes, so it gets a copy and the image stays as
        // stored.
        std::vector<uint8_t> copy(image);
        data->ReadTheSetup(copy.data(), uint32_t(copy.size()), false);
        zemFCIdManager* ids = reader->GetIdManager();
        auto* presets = dynamic_cast<zemPresetDataBlock*>(data->FindBlock(zemMakeTag("PRST")));
        if (presets)
        {
            // The value is asked of the preset block and not of the id, because the presets are
            // what the upload stores.
            s.basePressure = presets->GetValue(ids->FindById(kBasePressure, 0))->GetDouble();
            s.pressureUnit = presets->GetValue(ids->FindById(kPressureUnit, 0))->GetUShort();
            s.option = presets->GetValue(ids->FindById(kFirstOption, 0))->GetUShort();
        }
        // The counter presets are a separate block that may be absent; hasCounter then stays
        // false.
        if (zemAdditionalDataBlock* counters = zemFindCounterPresets(data))
            for (const auto& item : counters->GetCounters())
                if (item->id.GetId(*ids)->GetUniqueName() == kCounter)
                {
                    s.hasCounter = true;
                    s.counter = item->value.GetDouble();
                }
        // The setup data was built on the reader, so it goes first and the reader is released
        // after it.
        read.reset();
        reader->Release();
        return s;
    }

    // The setup saved as a PDF through the open setup window, its text
    // without blanks and line ends (the extraction splits kerned words); empty when not saved.
    std::string SavedPdfText(const wxString& name)
    {
        SaveAnswer save;
        // The hook is registered around the save alone, so it cannot answer a dialog that another
        // step opens.
        save.Register();
        const wxString file = dir.Path() + "/" + name;
        const bool saved = setupWnd->SaveTo(file);
        save.Unregister();
        EXPECT_TRUE(saved) << name;
        std::string text;
        // Nothing is run when the save failed, which leaves the text empty. The error output is
        // merged in, so a failure of pdftotext appears in the test's message.
        for (char c : saved ? zemRunOutput("pdftotext '" + file + "' - 2>&1") : std::string())
            if (c != ' ' && c != '\n')
                text += c;
        return text;
    }

    zemSetupTabWnd* setupWnd = nullptr;
};
} // namespace

TEST_F(zemStreamFolderEndToEnd, StreamPages_EditedUploadedReadAgainAndSaved)
{
    zemSetupWindowPage* folder = ReadAndOpenStream1();
    ASSERT_NE(nullptr, folder) << LastText();
    int entries = 0;
    // The page list can name pages without an entry in the tree, so only those with a valid tree
    // item are counted.
    for (zemPageClassInfo* info : folder->GetPageTree()->GetPageList())
        entries += folder->GetPageTree()->GetPageItem(info).IsOk() ? 1 : 0;
    EXPECT_EQ(14, entries);

    // Units: bar to kPa.
    zemPage* units = Show(folder, kUnits);
    ASSERT_NE(nullptr, units);
    GenericPageRow* pressure = RowOf(units, kPressureUnit);
    ASSERT_NE(nullptr, pressure);
    auto* list = static_cast<zemGenericPage::zemGenericComboBox*>(pressure->valueControl);
    ASSERT_EQ(0, list->GetSelection());
    list->SetSelection(1);
    // SetSelection sends no event, so the page would not notice the new unit. The event is built
    // with the same index and sent through the control's handler, as a user's choice would be.
    wxCommandEvent picked(wxEVT_COMBOBOX, list->GetId());
    picked.SetEventObject(list);
    picked.SetInt(1);
    list->GetEventHandler()->ProcessEvent(picked);

    // Constants: the base pressure, now in kPa.
    zemPage* constants = Show(folder, kConstants);
    // This page is opened after the unit was changed, so the number typed below is meant in the
    // new unit.
    ASSERT_NE(nullptr, constants);
    GenericPageRow* base = RowOf(constants, kBasePressure);
    ASSERT_NE(nullptr, base);
    static_cast<wxTextCtrl*>(base->valueControl)->ChangeValue("102.5");

    // Options: the first switch on.
    zemPage* options = Show(folder, kOptions);
    ASSERT_NE(nullptr, options);
    GenericPageRow* option = RowOf(options, kFirstOption);
    ASSERT_NE(nullptr, option);
    auto* box = static_cast<zemGenericPage::zemGenericCheckbox*>(option->valueControl);
    ASSERT_FALSE(box->GetValue());
    box->SetValue(true);

    // Preset Counters: a start value for the next upload.
    zemPage* counters = Show(folder, kCounters);
    ASSERT_NE(nullptr, counters);
    const zemPresetCounterPage::Row* counter = CounterRow(counters);
    ASSERT_NE(nullptr, counter);
    const uint16_t counterNumber = counter->counter.id->GetIdNumber();
    counter->value->ChangeValue("4321");
    // The value alone is not enough: this tick marks the counter to be set by the next upload.
    counter->set->SetValue(true);

    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The message after the check is evaluated only when the check fails, so Texts()[0] is not
    // read from an empty list.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    // The upload is checked twice: the stored image must hold the presets, and the simulated unit
    // must also have received the counter as a transfer of its own.
    const Stored stored = ReadStored();
    EXPECT_EQ(1, stored.pressureUnit);
    EXPECT_DOUBLE_EQ(102.5, stored.basePressure);
    EXPECT_EQ(1, stored.option);
    EXPECT_TRUE(stored.hasCounter);
    EXPECT_DOUBLE_EQ(4321.0, stored.counter);
    {
        // The simulated unit's data is read under its lock. The braces give the lock back before
        // the unit is read again.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Counters are kept by id number and stream index. find is used because the subscript
        // operator would add a missing entry and hide the failure.
        auto written = setup->counters.find({counterNumber, 0});
        ASSERT_NE(setup->counters.end(), written) << "the unit got the counter's id transfer";
        EXPECT_DOUBLE_EQ(4321.0, written->second);
    }

    // A new setup window reads the unit again.
    // Regression: the page shown kept its ticks, so closing asked to discard
    // changes and leaving the page set the presets for the next upload again.
    zemSetupWindowDriver::Tool(window, zemID_TOOL_CLOSE_TAB);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    // The old window has to be gone, so that the values below can only come from a new reading.
    ASSERT_EQ(nullptr, zemSetupWindowDriver::SetupWindow(window));
    folder = ReadAndOpenStream1();
    ASSERT_NE(nullptr, folder);
    units = Show(folder, kUnits);
    ASSERT_NE(nullptr, units);
    EXPECT_EQ(
        1, static_cast<zemGenericPage::zemGenericComboBox*>(RowOf(units, kPressureUnit)->valueControl)->GetSelection());
    constants = Show(folder, kConstants);
    ASSERT_NE(nullptr, constants);
    EXPECT_EQ("102.5", static_cast<wxTextCtrl*>(RowOf(constants, kBasePressure)->valueControl)->GetValue());
    options = Show(folder, kOptions);
    ASSERT_NE(nullptr, options);
    EXPECT_TRUE(
        static_cast<zemGenericPage::zemGenericCheckbox*>(RowOf(options, kFirstOption)->valueControl)->GetValue());
    counters = Show(folder, kCounters);
    ASSERT_NE(nullptr, counters);
    counter = CounterRow(counters);
    ASSERT_NE(nullptr, counter);
    double shown = 0;
    // The number is compared and not its text, so the digits the page chooses to show do not
    // matter. A text that is no number fails before the comparison.
    EXPECT_TRUE(counter->value->GetValue().ToCDouble(&shown) && shown == 4321.0) << counter->value->GetValue();
    EXPECT_FALSE(counter->set->GetValue()) << "the upload has set the counter";
    EXPECT_TRUE(Texts().empty());

    // Saved as a PDF, the setup holds Stream 1 and its pages.
    const std::string text = SavedPdfText("setup.pdf");
    // The later searches start at this position, so a page name printed before the stream's part
    // does not count.
    size_t at = text.find("Stream1");
    ASSERT_NE(std::string::npos, at) << text;
    for (const char* page : {"Units", "Constants", "Options", "PresetCounters", "Set:"})
        EXPECT_NE(std::string::npos, text.find(page, at)) << page;
}

// Enters three of four correction points by hand, lets the Calculate dialog supply the fourth,
// adds one pressure sensor, and expects the same values after an upload and a new reading. The
// dialog belongs to the plug-in, so the hook above has to answer it.
TEST_F(zemStreamFolderEndToEnd, FlowAndPressure_CalculatedPointsAndASensorUploadedAndReadAgain)
{
    constexpr uint32_t kFlowRate = kStream1 | 0x17, kPressure = kStream1 | 0x13;
    // A point's two values lie at the same offset from their first ids: point 3 is 106 for x and
    // 86 for y.
    constexpr uint16_t kLinSetting = 81, kFirstX = 103, kFirstY = 83, kSensors = 127, kRange = 139;
    zemSetupWindowPage* folder = ReadAndOpenStream1();
    ASSERT_NE(nullptr, folder);

    zemPage* flow = Show(folder, kFlowRate);
    ASSERT_NE(nullptr, flow);
    // Does what a user's choice does: it selects the item and then sends the event that the
    // selection call leaves out. The row must not be null.
    auto choose = [](GenericPageRow* row, int item) {
        auto* list = static_cast<zemGenericPage::zemGenericComboBox*>(row->valueControl);
        list->SetSelection(item);
        wxCommandEvent picked(wxEVT_COMBOBOX, list->GetId());
        picked.SetEventObject(list);
        picked.SetInt(item);
        list->GetEventHandler()->ProcessEvent(picked);
    };
    ASSERT_NE(nullptr, RowOf(flow, kLinSetting));
    // This comes before the fields are filled, because the item decides how many points are in
    // use.
    choose(RowOf(flow, kLinSetting), 3); // 4 Point
    for (int k = 0; k < 3; ++k)
    {
        // Points 0, 1 and 2 get 10, 20 and 30. Point 3 is left for the dialog.
        static_cast<wxTextCtrl*>(RowOf(flow, uint16_t(kFirstX + k))->valueControl)
            ->ChangeValue(wxString::Format("%d", 10 * (k + 1)));
        static_cast<wxTextCtrl*>(RowOf(flow, uint16_t(kFirstY + k))->valueControl)->ChangeValue("0.1");
    }
    // Calculate takes the points as their fields show them.
    CorrectionAnswer correction;
    correction.Register();
    wxWindow* calculate = nullptr;
    // The button is found by its label. A row can hold it in either of two windows, and both may
    // be null.
    for (GenericPageRow* row : static_cast<zemGenericPage*>(flow)->GetRows())
        for (wxWindow* w : {row->firstWindow, row->valueControl})
            if (w && w->GetLabel() == "Calculate")
                calculate = w;
    ASSERT_NE(nullptr, calculate);
    wxCommandEvent click(wxEVT_BUTTON, calculate->GetId());
    click.SetEventObject(calculate);
    // ProcessEvent returns after the handler has run, so the dialog has been answered by the time
    // the hook is removed.
    calculate->GetEventHandler()->ProcessEvent(click);
    correction.Unregister();
    EXPECT_EQ(4, correction.rows);
    // The dialog lists the points from last to first: with four rows, row 0 is point 3 and row 3
    // is point 0, whose field holds 10.
    EXPECT_EQ("10", correction.lastResult) << "the last row holds point 0";

    zemPage* pressure = Show(folder, kPressure);
    ASSERT_NE(nullptr, pressure);
    // The sensor is chosen before the range is filled in, and the range control must be visible
    // once one sensor is selected.
    choose(RowOf(pressure, kSensors), 1); // 1 Sensor
    GenericPageRow* range = RowOf(pressure, kRange);
    ASSERT_NE(nullptr, range);
    EXPECT_TRUE(range->valueControl->IsShown());
    static_cast<wxTextCtrl*>(range->valueControl)->ChangeValue("25");

    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    zemSetupWindowDriver::Tool(window, zemID_TOOL_CLOSE_TAB);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    ASSERT_EQ(nullptr, zemSetupWindowDriver::SetupWindow(window));

    folder = ReadAndOpenStream1();
    ASSERT_NE(nullptr, folder);
    flow = Show(folder, kFlowRate);
    ASSERT_NE(nullptr, flow);
    // A missing row gives the text "no row", so the comparison fails with a readable message
    // instead of using a null pointer.
    auto text = [](zemPage* page, uint16_t number) {
        GenericPageRow* row = RowOf(page, number);
        return row ? static_cast<wxTextCtrl*>(row->valueControl)->GetValue() : wxString("no row");
    };
    // Points 0 and 2 come from the typed fields, point 3 from the dialog. Id 107 would be a fifth
    // point.
    EXPECT_EQ("10", text(flow, kFirstX));
    EXPECT_EQ("30", text(flow, kFirstX + 2));
    EXPECT_EQ("75", text(flow, kFirstX + 3));
    EXPECT_EQ("0.5", text(flow, kFirstY + 3));
    EXPECT_EQ("--------", text(flow, kFirstX + 4)) << "points above the count hold no value";
    pressure = Show(folder, kPressure);
    ASSERT_NE(nullptr, pressure);
    EXPECT_EQ(
        1, static_cast<zemGenericPage::zemGenericComboBox*>(RowOf(pressure, kSensors)->valueControl)->GetSelection());
    EXPECT_EQ("25", text(pressure, kRange));

    const std::string pdf = SavedPdfText("flow.pdf");
    const size_t at = pdf.find("FlowRateandTotals");
    ASSERT_NE(std::string::npos, at) << pdf;
    // Each text is sought from the page heading on, independently of the others, so their order is
    // not checked.
    for (const char* row : {"QMax", "75", "Pr1.range", "25"})
        EXPECT_NE(std::string::npos, pdf.find(row, at)) << row;
}
