/*
 * Hosts a generic page in a test frame and checks how values move between ids, controls, message
 * boxes, reports and presets. The fixture makes the ids and their start values before each test,
 * but the page exists only once the test calls Build, so the page and row pointers are null until
 * then. The tests then change controls through the row pointers or FindControls, call Validate,
 * Store, Print or Import, and look at the ids or the output for the result. The Import test also
 * prepares a second page and a second setup to copy from.
 */
#include <gtest/gtest.h>
#include <wx/notebook.h>

#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "zemPageTestSupport.h"

namespace
{
using Page = zemGenericPage;
const uint32_t kChoices[] = {1, uint32_t(-1), 2, 0};

// Collects the texts of each report row, at most three: label, value and units, as in {"X value:",
// "5", "bar"}. Texts before the first row begin are dropped, and so is a fourth text in a row. A
// row without texts still counts, as an empty vector.
std::vector<std::vector<wxString>> ReportRows(zemReport& report)
{
    std::vector<std::vector<wxString>> rows;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        if (e.kind == zemRK_RowBegin)
            rows.emplace_back();
        else if (e.kind == zemRK_Text && !rows.empty() && rows.back().size() < 3)
            rows.back().push_back(e.text);
    }
    return rows;
}

// Two tabs, a roll-down panel and a hidden roll-down panel, bound to the test's ids.
class zemGenericPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t.reset(new zemPageTestUnit());
        x = t->AddId(7001, "id_test_x");
        y = t->AddId(7002, "id_test_y");
        choice = t->AddId(7003, "id_test_choice", ZEM_TYPE_ULONG, true, kChoices);
        flag = t->AddId(7004, "id_test_flag", ZEM_TYPE_ULONG);
        name = t->AddId(7005, "id_test_name", ZEM_TYPE_STRING, false);
        hidden = t->AddId(7006, "id_test_hidden");
        // Both numbers lie within the limits 0 to 100 that Build gives y, so a freshly built page
        // starts with valid fields.
        x->GetValue()->SetDouble(5);
        y->GetValue()->SetDouble(50);
        choice->GetValue()->SetInt(2);
        flag->GetValue()->SetUInt(1);
        // The literal is shorter than the array, and the language fills the rest with zeros, so
        // the whole buffer is defined.
        char16_t pump[ZEM_ID_STRING_UNITS] = u"pump";
        name->GetValue()->SetString(pump);
        record.reset(new zemTestRecord(28));
    }

    zemTestGenericPage* Build(bool readOnly = false)
    {
        page = new zemTestGenericPage();
        // The callback is only stored here and runs while the page is being hosted. It captures
        // this because it sets xRow and yRow, which tests use as soon as Build returns.
        page->build = [this](zemTestGenericPage& p) {
            // Rows land in the container that is open at the time, and their positions start again
            // at 0, 0 inside it. Each opening call therefore needs its End call before the next
            // row of the page itself.
            p.AddTabs(0, 0, 3, 1, 4);
            p.CreateTabPage("First");
            xRow = p.AddNumEdit(0, 0, x, "X value:", "bar", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
            p.AddComboBox(0, 1, choice, "Choice:", 6, 2, nullptr, wxID_ANY);
            p.AddCheckbox(0, 2, flag, "Flag", 4, 1, 0);
            p.EndTabPage();
            p.CreateTabPage("Second");
            // The only field with limits; the Validate test tries 100.5, "abc", -1 and 100 on it.
            yRow = p.AddNumEdit(0, 0, y, "Y value:", "", 7, 0, 100, "%.14g");
            p.EndTabPage();
            p.EndTabs();
            p.AddRolldownPanelByName(0, 1, 3, 1, "More", "", 1, 0, 4);
            p.AddTextEdit(0, 0, name, "Name:", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%ls");
            p.EndRolldownPanel();
            // HideAlways takes the panel's row, while the panel stays open for new rows until
            // EndRolldownPanel, so the next field still lands inside it.
            p.HideAlways(p.AddRolldownPanelByName(0, 2, 3, 1, "Hidden", "", 1, 0, 4));
            p.AddNumEdit(0, 0, hidden, "Hidden:", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
            p.EndRolldownPanel();
        };
        zemHostPage(page, *t, record->info, readOnly);
        return page;
    }

    // Gives null when the row holds another kind of control. Callers use the result unchecked, so
    // pass only rows made by AddNumEdit, and only after Build.
    Page::zemGenericNumEdit* Field(GenericPageRow* row)
    {
        return dynamic_cast<Page::zemGenericNumEdit*>(row->valueControl);
    }
    // Relies on AddTabs being the first call in the build callback, which makes the notebook the
    // control of the first row.
    wxNotebook* Tabs() { return dynamic_cast<wxNotebook*>(page->GetRows().front()->valueControl); }

    std::unique_ptr<zemPageTestUnit> t;
    std::unique_ptr<zemTestRecord> record;
    zemTestGenericPage* page = nullptr;
    GenericPageRow* xRow = nullptr;
    GenericPageRow* yRow = nullptr;
    zemIdType *x = nullptr, *y = nullptr, *choice = nullptr, *flag = nullptr, *name = nullptr, *hidden = nullptr;
};
} // namespace

TEST_F(zemGenericPageTest, Extract_FillsEveryControlFromItsId)
{
    Build();
    EXPECT_EQ(Field(xRow)->GetText(), "5");
    EXPECT_EQ(Field(yRow)->GetText(), "50");
    EXPECT_EQ(page->GetValueText(flag), "[X]");
    EXPECT_DOUBLE_EQ(page->GetValue(choice), 2);
    EXPECT_EQ(page->GetValueText(name), "pump");
    EXPECT_EQ(page->GetLabelText(x), "X value:");
    EXPECT_EQ(page->GetUnitsText(x), "bar");
    EXPECT_EQ(page->GetLabelText(nullptr), "Unknown");
    // Only a lower bound: filling the controls must report a change, but how often it does so is
    // left open.
    EXPECT_GE(page->valueChanged, 1);
    EXPECT_TRUE(page->IsReady());
}

TEST_F(zemGenericPageTest, Validate_FailingFieldOnAHiddenTabIsRevealed)
{
    Build();
    zemMessageRecorder boxes;
    ASSERT_EQ(Tabs()->GetSelection(), 0);
    int pageChanges = 0;
    Tabs()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [&](wxBookCtrlEvent& e) {
        ++pageChanges;
        e.Skip();
    });
    // ChangeValue sends no text event, so Validate has to find the bad value from the text itself.
    // The field is on the second tab while the first is showing.
    Field(yRow)->ChangeValue("100.5");
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a value less than or equal to 100!");
    EXPECT_EQ(Tabs()->GetSelection(), 1);
    EXPECT_EQ(pageChanges, 0); // selected without page-changing events
    // Lets pending events run, so that the focus has settled before it is asked for.
    wxYield();
    EXPECT_EQ(wxWindow::FindFocus(), Field(yRow));

    // SetValue does send the text event, and the colour is checked before Validate sees this text.
    Field(yRow)->SetValue("abc");
    EXPECT_EQ(Field(yRow)->GetBackgroundColour(), Page::zemGenericNumEdit::WRONG_COLOUR);
    EXPECT_FALSE(page->Validate());
    EXPECT_EQ(boxes.Boxes().back().message, "Please enter a valid number!");
    Field(yRow)->SetValue("-1");
    EXPECT_FALSE(page->Validate());
    EXPECT_EQ(boxes.Boxes().back().message, "Please enter a value greater than or equal to 0!");
    // The limit itself is allowed. The count stays at 3, one box each for 100.5, "abc" and -1, so
    // the passing call showed none.
    Field(yRow)->SetValue("100");
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(zemGenericPageTest, Store_WritesTheControlsAndSkipsTextsThatAreNoNumber)
{
    Build();
    Field(xRow)->SetValue("7.25");
    Field(yRow)->SetValue("abc");
    // No row pointer is kept for this field, so it is looked up by the id it is bound to.
    dynamic_cast<wxTextCtrl*>(page->FindControls(name).front()->valueControl)->ChangeValue("valve");
    page->Store();
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 7.25);
    // Regression: a text that is no number used to be stored as 0.
    EXPECT_DOUBLE_EQ(y->GetValue()->GetDouble(), 50);
    char16_t text[ZEM_ID_STRING_UNITS];
    name->GetValue()->GetString(text);
    EXPECT_EQ(std::u16string(text), u"valve");
}

TEST_F(zemGenericPageTest, Store_ReadOnlyPageChangesNoId)
{
    Build(true);
    // The controls are changed from code, so they no longer match the ids. Store must leave the
    // ids at 5 and 1 whatever the controls show.
    Field(xRow)->SetValue("9");
    dynamic_cast<zemHtmlCheckbox*>(page->FindControls(flag).front()->valueControl)->SetValue(false);
    page->Store();
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 5);
    EXPECT_EQ(flag->GetValue()->GetUInt(), 1u);
    ASSERT_NE(page->GetReadOnlyBanner(), nullptr);
}

TEST_F(zemGenericPageTest, Print_OneRowPerShownIdRow)
{
    Build();
    // The deleter pairs Delete with Create and also runs when an ASSERT below leaves the test
    // early.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), zemReport::Delete);
    page->Print(report.get(), nullptr);
    const std::vector<std::vector<wxString>> rows = ReportRows(*report);
    // Tabs and panels carry no id; the row inside the hidden panel is left out.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<wxString>{"X value:", "5", "bar"}));
    EXPECT_EQ(rows[1][0], "Choice:");
    EXPECT_EQ(rows[2][1], "[X]");
    EXPECT_EQ(rows[2][0], zemIdFormat::GetFullName(*flag));
    // Printed although its tab is not the selected one. Empty units give an empty third text, not
    // a missing one.
    EXPECT_EQ(rows[3], (std::vector<wxString>{"Y value:", "50", ""}));
    EXPECT_EQ(rows[4], (std::vector<wxString>{"Name:", "pump", ""}));
    // One font block encloses the whole report: it begins at the first element and ends at the
    // last.
    const zemReportElement& font = report->GetElement(0);
    EXPECT_EQ(font.kind, uint32_t(zemRK_FontBegin));
    EXPECT_EQ(font.value, 2);
    EXPECT_EQ(report->GetElement(report->GetElementCount() - 1).kind, uint32_t(zemRK_FontEnd));
}

TEST_F(zemGenericPageTest, Import_CopiesPresetValuesOfTheBoundIds)
{
    zemSetupData current(t->unit);
    zemSetupData other(t->unit);
    zemTabPageWnd setupWindow(t->unit, t->frame);
    t->unit->SetSetupWindow(&setupWindow);

    // The source page gets no controls, only a unit, the same class info as the hosted page and
    // the setup to read from.
    zemTestGenericPage* sourcePart = new zemTestGenericPage();
    sourcePart->SetUnit(t->unit);
    sourcePart->SetClassInfo(record->info);
    sourcePart->SetTargetSetup(&other);
    Build();
    page->SetTargetSetup(&current);
    EXPECT_FALSE(page->HasSource());
    EXPECT_TRUE(page->IsSameAs(sourcePart));
    ASSERT_TRUE(page->AttachSource(sourcePart, nullptr));
    EXPECT_TRUE(page->HasSource());
    EXPECT_FALSE(page->Import()); // the other setup has no presets yet

    auto* presets = new zemPresetDataBlock(&other);
    presets->BuildEntries();
    ASSERT_TRUE(other.AddBlock(presets));
    // The pointer is still used after AddBlock, so these values go into the block the other setup
    // now holds. Import must turn x from 5 to 42, y from 50 to 7 and the flag from 1 to 0.
    presets->GetValue(x)->SetDouble(42);
    presets->GetValue(y)->SetDouble(7);
    presets->GetValue(flag)->SetUInt(0);
    EXPECT_EQ(presets->GetValue(name), nullptr); // not a preset id
    EXPECT_TRUE(page->Import());
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 42);
    EXPECT_DOUBLE_EQ(y->GetValue()->GetDouble(), 7);
    EXPECT_EQ(flag->GetValue()->GetUInt(), 0u);
    // With no preset entry to copy from, the name keeps its start value.
    char16_t text[ZEM_ID_STRING_UNITS];
    name->GetValue()->GetString(text);
    EXPECT_EQ(std::u16string(text), u"pump");
    // The setup window is a local variable, so the unit must let go of it before the test ends.
    t->unit->SetSetupWindow(nullptr);
    sourcePart->DestroyPage();
}
