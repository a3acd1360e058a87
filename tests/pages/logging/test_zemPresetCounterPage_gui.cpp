/*
 * Exercises the preset counter page: which counters get a row for a stream, how values and set
 * marks travel between the fields and the counter block of the setup, how the page prints, and how
 * presets are imported from another setup. The fixture builds a page for a chosen stream, loads it
 * with Extract and returns it; tests then edit its rows, call Validate or Store, and look the
 * items up in the block by id. Building another page destroys the earlier one together with its
 * rows. The import test works without windows and moves the presets between two setups.
 */
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "common/widgets/zemPageContainer.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "pages/logging/zemPresetCounterPage.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemDefaultSetup.h"
#include "ui/import/zemImportParts.h"
#include "zemDialogAnswer.h"
#include "zemGeneralPagesFixture.h"

namespace
{
using Row = zemPresetCounterPage::Row;

// Counters with three elements each, so an import can move them.
class ElementCounters : public zemPresetCounterPage
{
public:
    static zemBasePage* Create() { return new ElementCounters(); }
    // A counter's name is prefix, state code, quantity and suffix: "id_tst_m_" + "pos_uV_" +
    // "line" + "_x". The imperial names have no suffix, as in "id_tst_i_pos_nV_N", so both forms
    // are covered.
    wxString GetMetricPrefix() override { return "id_tst_m_"; }
    wxString GetMetricSuffix() override { return "_x"; }
    wxString GetImperialPrefix() override { return "id_tst_i_"; }
    wxString GetImperialSuffix() override { return wxString(); }
    // Leaves both arguments as the caller set them, so these test counters bring no stream filter
    // of their own.
    void GetCounterFilter(uint64_t&, uint64_t*) override {}
};

class zemPresetCounterPageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        // Has to happen before a page is built, because the stream's type decides which counters
        // get a row.
        t->unit->SetStreamConfiguration(0x01, 0);
    }
    // In a scrolling container, as the setup window shows it: the page is wider than the frame.
    zemPresetCountersStream* Page(bool readOnly = false, int stream = 0)
    {
        // The page id has the stream, counted from 1, in its top byte and 0x25 below: stream 0
        // gives 0x01000025. The record is kept in the fixture because the page is handed a plain
        // pointer to it.
        records.emplace_back(CPageClassInfo::Create(int(uint32_t(stream + 1) << 24 | 0x25),
                                                    &zemPresetCountersStream::Create, "zemPresetCountersStream",
                                                    "Preset Counters", wxBitmap(), wxString(), stream, false));
        // Removes the page of an earlier call, so pointers and references into its rows are dead
        // after this line.
        t->frame->DestroyChildren();
        auto* container = new zemPageContainer(t->frame, true, true);
        auto* page = static_cast<zemPresetCountersStream*>(zemPresetCountersStream::Create());
        page->SetUnit(t->unit);
        page->SetClassInfo(records.back().get());
        page->CreatePageWindow(container);
        page->CreateControls();
        page->SetReadOnly(readOnly);
        // Extract fills the fields, so the controls must have been created by now.
        page->Extract();
        container->SetPage(page);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(container, 1, wxEXPAND);
        t->frame->SetSizer(sizer);
        t->frame->Show();
        t->frame->Layout();
        wxYield();
        return page;
    }
    // Looks the block up anew on each call, and gives null as long as the setup has no counter
    // presets.
    zemAdditionalDataBlock* Presets() { return zemFindCounterPresets(&Current()); }
    // Returns the first item with this id, or null if there is none. The item stays owned by the
    // block, so the pointer must not outlive it.
    static zemIdValuePair* Item(zemAdditionalDataBlock* block, zemIdType* id)
    {
        for (const auto& item : block->GetCounters())
            if (item->id == zemIdReference(id))
                return item.get();
        return nullptr;
    }
    zemIdType* Named(const wxString& name) { return t->Ids().FindByName(name, false); }
};

TEST_F(zemPresetCounterPageTest, Rows_NameTheCountersOfAGasStreamInStateOrder)
{
    zemPresetCountersStream* page = Page();
    const std::vector<Row>& rows = page->GetPageRows();
    // Eight states of seven quantities, metric then imperial.
    ASSERT_EQ(rows.size(), 112u);
    // The quantities a gas stream shows, in row order; the page's own table is longer.
    const char* const quantities[] = {"line", "bc", "bc_pt", "N", "E", "co2", "M"};
    for (size_t r = 0; r < rows.size(); ++r)
    {
        // 8 x 7 = 56 metric rows come first. Row 60, for example, is imperial, 60 % 56 / 7 = 0
        // gives the first state, and 60 % 7 = 4 gives "E".
        const bool imperial = r >= 56;
        const int state = int(r % 56 / 7);
        const wxString name = wxString(imperial ? "id_sbv_imperial_ctr_" : "id_sbv_metric_ctr_") +
                              zemCounterStates[state].code + quantities[r % 7];
        EXPECT_EQ(rows[r].counter.id, Named(name)) << r << " " << name;
        EXPECT_EQ(rows[r].counter.state, state);
        EXPECT_EQ(rows[r].counter.imperial, imperial);
        ASSERT_NE(rows[r].value, nullptr);
        EXPECT_FALSE(rows[r].set->GetValue());
    }
    // Accepts zeros and separators in whatever number of places, so the check does not depend on
    // the counter's display format.
    EXPECT_EQ(rows[0].value->GetValue().ToStdString().find_first_not_of("0.,"), std::string::npos)
        << "new rows show 0: " << rows[0].value->GetValue();
}

// Counters tied to the gas ultrasonic kind leave a stream of no kind; the others stay.
TEST_F(zemPresetCounterPageTest, Rows_AStreamOfAnotherKindKeepsOnlyCountersOfNoKind)
{
    // Looks for a stream without a type instead of assuming a fixed index; the assertion after the
    // loop stops the test if there is none.
    int other = 0;
    while (other < 7 && t->unit->GetStreamType(other) != 0)
        ++other;
    ASSERT_EQ(t->unit->GetStreamType(other), 0);
    const uint64_t kinds = uint64_t(0x2FF10000) << 32;
    // Makes sure the ids contain both sorts, one counter with a kind bit and one without.
    // Otherwise the comparison below could pass without filtering anything.
    ASSERT_NE(Named("id_sbv_metric_ctr_pos_uV_line")->GetFlags() & kinds, 0u);
    ASSERT_EQ(Named("id_sbv_metric_ctr_neg_uV_line")->GetFlags() & kinds, 0u);
    size_t ofNoKind = 0;
    // Counted from the page of stream 0 first, since the next call to Page destroys that page.
    for (const Row& row : Page()->GetPageRows())
        ofNoKind += (row.counter.id->GetFlags() & kinds) ? 0 : 1;
    const std::vector<Row>& rows = Page(false, other)->GetPageRows();
    EXPECT_EQ(rows.size(), ofNoKind);
    EXPECT_GT(rows.size(), 0u);
    for (const Row& row : rows)
        EXPECT_EQ(row.counter.id->GetFlags() & kinds, 0u) << row.counter.id->GetUniqueName();
}

TEST_F(zemPresetCounterPageTest, Store_WritesEveryRowAndExtractReadsThemBack)
{
    ASSERT_EQ(Presets(), nullptr);
    zemPresetCountersStream* page = Page();
    const std::vector<Row>& rows = page->GetPageRows();
    // Copied as a number because rows refers into the first page, which no longer exists when the
    // count is compared at the end.
    const size_t count = rows.size();
    // Row 8 is the second state (8 / 7 = 1) and the second quantity (8 % 7 = 1), so a mix-up of
    // state and quantity order or a shift by one row would not go unnoticed as easily as in row 0.
    rows[8].value->ChangeValue("1234.5");
    rows[8].set->SetValue(true);
    ASSERT_TRUE(page->Validate());
    page->Store();
    zemAdditionalDataBlock* block = Presets();
    ASSERT_NE(block, nullptr) << "the block is made on store";
    // Rows nobody touched are stored too, with value 0 and not set, so the block has one item for
    // each row.
    EXPECT_EQ(block->GetCounters().size(), rows.size());
    EXPECT_EQ(Item(block, rows[8].counter.id)->value.GetDouble(), 1234.5);
    EXPECT_TRUE(Item(block, rows[8].counter.id)->set);
    EXPECT_EQ(Item(block, rows[0].counter.id)->value.GetDouble(), 0.0);
    EXPECT_FALSE(Item(block, rows[0].counter.id)->set);

    zemPresetCountersStream* again = Page();
    EXPECT_TRUE(again->GetPageRows()[8].set->GetValue());
    double shown = 0;
    // Parsed with the C locale's decimal point and compared as a number, because the field pads
    // the text.
    ASSERT_TRUE(again->GetPageRows()[8].value->GetValue().ToCDouble(&shown));
    EXPECT_EQ(shown, 1234.5);
    again->Store();
    EXPECT_EQ(Presets()->GetCounters().size(), count) << "items are reused, not added again";
}

// Regression: the fields showed the values in the counters' format and
// stored what they showed, so opening and leaving the page rounded them.
TEST_F(zemPresetCounterPageTest, Store_ValuesNotTypedInStayExactlyAsStored)
{
    zemPresetCountersStream* page = Page();
    // More digits than the field shows: after reloading it reads 00001234.5679, which is no longer
    // the stored number.
    page->GetPageRows()[8].value->ChangeValue("1234.56789012345678");
    page->Store();
    // The expected value is read from the block and not typed again, so the last check compares
    // the very same double before and after.
    const double stored = Item(Presets(), page->GetPageRows()[8].counter.id)->value.GetDouble();
    zemPresetCountersStream* again = Page();
    EXPECT_EQ(again->GetPageRows()[8].value->GetValue(), "00001234.5679");
    again->Store();
    EXPECT_EQ(Item(Presets(), again->GetPageRows()[8].counter.id)->value.GetDouble(), stored)
        << again->GetPageRows()[8].value->GetValue();
}

TEST_F(zemPresetCounterPageTest, Validate_ANonNumberStopsOnItsFieldAndStoresNothing)
{
    zemPresetCountersStream* page = Page();
    const std::vector<Row>& rows = page->GetPageRows();
    // "nan" and "inf" matter because the usual C number parsing accepts them as numbers; the page
    // has to refuse them on its own account.
    for (const char* text : {"", "12abc", "nan", "inf"})
    {
        // A new recorder for each text starts at zero, so exactly one box per refusal can be
        // asserted.
        zemMessageRecorder boxes;
        rows[20].value->ChangeValue(text);
        EXPECT_FALSE(page->Validate()) << text;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << text;
        EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
        // Lets the pending focus change take effect before it is read.
        wxYield();
        EXPECT_EQ(wxWindow::FindFocus(), rows[20].value) << text;
    }
    EXPECT_EQ(Presets(), nullptr) << "a page that does not validate is not stored";
}

TEST_F(zemPresetCounterPageTest, Store_ASetupWithoutRoomSaysSoAndStoresNothing)
{
    // Adds blocks until the setup takes no more. A refused block still belongs to the caller and
    // is deleted here.
    for (;;)
    {
        zemSetupBlock* filler = Current().CreateBlock(zemMakeTag("ACTD"));
        if (!Current().AddBlock(filler))
        {
            delete filler;
            break;
        }
    }
    // Counted when the setup is full, so an equal count after Store means that nothing was added
    // or pushed out.
    const int blocks = Current().CountBlocks();
    zemPresetCountersStream* page = Page();
    zemMessageRecorder boxes;
    page->Store();
    // Regression: the values went into a block the setup never took.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "The setup has no room for the preset counters; they were not stored.");
    EXPECT_EQ(Current().CountBlocks(), blocks);
    EXPECT_EQ(Presets(), nullptr);
}

TEST_F(zemPresetCounterPageTest, ReadOnly_StoresNothing)
{
    zemPresetCountersStream* page = Page(true);
    EXPECT_NE(page->GetReadOnlyBanner(), nullptr);
    page->Store();
    EXPECT_EQ(Presets(), nullptr);
}

TEST_F(zemPresetCounterPageTest, Print_AGroupRowBeforeEachStateOfBothSystems)
{
    zemPresetCountersStream* page = Page();
    page->GetPageRows()[0].set->SetValue(true);
    const auto rows = PrintedRows(page);
    // One heading, 16 group rows for eight states in two systems, and 112 counters. With a group
    // row ahead of each seven counters, counter r prints in row 2 + r + r / 7: counter 0 in row 2,
    // counter 7 in row 10.
    ASSERT_EQ(rows.size(), 1u + 16u + 112u);
    EXPECT_EQ(rows[0], (std::vector<wxString>{" ", "Name:", "Value:", "Units:", "Set:", " "}));
    EXPECT_EQ(rows[1], (std::vector<wxString>{"Positive Unhaltable", " "}));
    const zemIdType* first = page->GetPageRows()[0].counter.id;
    EXPECT_EQ(rows[2][1], zemIdFormat::GetFullName(*first));
    EXPECT_EQ(rows[2][4], "[X]");
    EXPECT_EQ(rows[3][4], "[ ]");
    EXPECT_EQ(rows[9], (std::vector<wxString>{"Positive Normal", " "}));
    EXPECT_EQ(rows[1 + 8 * 8], (std::vector<wxString>{"Positive Unhaltable", " "})) << "again for imperial";
}

// A source file's presets of element 0 go to the chosen element; the source stays as it was.
TEST_F(zemPresetCounterPageTest, Import_ToAChosenIndex)
{
    std::vector<zemIdType*> ids;
    for (const char* name : {"id_tst_m_pos_uV_line_x", "id_tst_m_neg_mmV_Mc_x", "id_tst_i_pos_nV_N"})
    {
        // The placeholder pushed at the end of each pass makes ids grow, so the definitions get
        // the numbers 9000, 9001 and 9002.
        zemIdDefinition d = t->rows.Row(9000 + uint32_t(ids.size()), name, ZEM_TYPE_DOUBLE, 0, 8, 3);
        d.flagsLow = 0x3;
        for (uint32_t e = 0; e < 3; ++e)
            t->Ids().AddElementId(e, d);
        ids.push_back(nullptr);
    }
    // Id lists built earlier may be cached without the new counters, so the cache is emptied
    // before they are looked up.
    t->Ids().GetIdLists().ClearIdListCache();
    // The rows hold the ids the names give; the presets of the file are theirs.
    ids = {t->Ids().FindByName("id_tst_m_pos_uV_line_x", true), t->Ids().FindByName("id_tst_m_neg_mmV_Mc_x", true),
           t->Ids().FindByName("id_tst_i_pos_nV_N", true)};
    ASSERT_TRUE(ids[0]->IsElement());
    // Picks an element other than the one the names resolve to, so that landing on it proves a
    // move.
    const uint16_t moved = ids[0]->GetElementIndex() == 1 ? 2 : 1;
    ASSERT_NE(zemIdType::SelectElement(ids[0], moved), ids[0]);
    std::unique_ptr<zemSetupData> file(new zemSetupData(t->unit));
    zemNewSetup(*file, nullptr);
    auto* from = dynamic_cast<zemAdditionalDataBlock*>(file->CreateBlock(zemMakeTag("ADDD")));
    from->SetDataType(zemAdditionalDataBlock::TYPE_COUNTERS);
    ASSERT_TRUE(file->AddBlock(from));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Values 100, 101 and 102 with the middle one not set: each item can be told apart, and
        // the set mark has to travel along with its value.
        from->GetCounters().push_back(std::make_unique<zemIdValuePair>());
        from->GetCounters().back()->id = zemIdReference(ids[i]);
        from->GetCounters().back()->value.SetDouble(100.0 + double(i));
        from->GetCounters().back()->set = i != 1;
    }

    struct Case
    {
        int entry; // of the index choice: 0 "No Change", n element n-1
        bool accept;
        int element; // where the values land, -1 where they were
    };
    // The choice has "No Change" at 0, so element n is entry n + 1. The cases cover a move, an
    // import that keeps the elements, and a cancelled dialog.
    for (const Case& c : {Case{moved + 1, true, moved}, Case{0, true, -1}, Case{2, false, -1}})
    {
        SCOPED_TRACE(c.entry);
        // Clears the result of the previous case, so the items found later come from this import.
        if (zemAdditionalDataBlock* old = Presets())
        {
            Current().RemoveBlock(old);
            delete old;
        }
        records.emplace_back(CPageClassInfo::Create(0x01000025, &ElementCounters::Create, "zemPresetCountersStream",
                                                    "Preset Counters", wxBitmap(), wxString(), 0, false));
        std::unique_ptr<zemBasePage> source(ElementCounters::Create()), target(ElementCounters::Create());
        for (zemBasePage* page : {source.get(), target.get()})
        {
            page->SetUnit(t->unit);
            page->SetClassInfo(records.back().get());
        }
        auto* sourcePart = dynamic_cast<zemPresetCounterPage*>(source.get());
        auto* targetPart = dynamic_cast<zemPresetCounterPage*>(target.get());
        // The source page reads from the separate setup and the target writes to the current one;
        // this must be set before the two are attached.
        sourcePart->SetTargetSetup(file.get());
        targetPart->SetTargetSetup(&Current());
        // Answers the index dialog in the user's place, so it has to exist before AttachSource
        // opens the dialog. It also records the titles, which shows that the question came exactly
        // once.
        zemDialogAnswer<zemImportChangeIndexDlg> answer{[&](zemImportChangeIndexDlg& dialog) {
            dialog.GetIndexCtrl()->SetSelection(c.entry);
            return c.accept ? wxID_OK : wxID_CANCEL;
        }};
        EXPECT_EQ(targetPart->AttachSource(sourcePart, t->frame), c.accept);
        ASSERT_EQ(answer.titles, std::vector<wxString>{"Change ID Index..."});
        if (!c.accept)
        {
            EXPECT_FALSE(targetPart->HasSource());
            continue;
        }
        ASSERT_TRUE(targetPart->Import());
        zemAdditionalDataBlock* into = Presets();
        ASSERT_NE(into, nullptr);
        // Exactly three items: a moved preset replaces its old element and is not stored beside
        // it.
        ASSERT_EQ(into->GetCounters().size(), 3u);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            zemIdValuePair* item =
                Item(into, c.element < 0 ? ids[i] : zemIdType::SelectElement(ids[i], uint16_t(c.element)));
            ASSERT_NE(item, nullptr) << i;
            EXPECT_EQ(item->value.GetDouble(), 100.0 + double(i));
            EXPECT_EQ(item->set, i != 1);
        }
        ASSERT_EQ(from->GetCounters().size(), 3u) << "the source is unchanged";
        // SelectElement yields another id for the target, so the source item must still refer to
        // the element it had.
        EXPECT_EQ(from->GetCounters()[0]->id, zemIdReference(ids[0]));
    }
}
} // namespace
