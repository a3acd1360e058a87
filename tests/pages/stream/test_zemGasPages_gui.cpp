/*
 * Checks the gas pages of a stream in memory: ids get values, a page is hosted on them, controls
 * are worked through events as a user would, and the ids or the printed rows are compared. Values
 * go from the ids to the fields when a page is hosted or extracted and come back with Store, so a
 * test sets its ids before hosting the page. The base fixture hosts single pages, the second adds
 * the buttons of the constants page, and the last builds an offline setup window, because there a
 * choice on one page adds or removes another's tree entry.
 */
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemGasComponents.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemGPA2145Page.h"
#include "pages/stream/zemGasDataPage.h"
#include "pages/stream/zemGasSourcePages.h"
#include "pages/stream/zemStreamPageFactories.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemGeneralPagesFixture.h"

namespace
{
using Page = zemGenericPage;

class zemGasPagesTest : public zemGeneralPagesFixture
{
protected:
    zemIdType* Id(uint16_t number) { return t->unit->GetIdManager()->FindById(number, 0); }
    // A page of stream `stream`, hosted as the folder hosts it.
    template <class P> P* HostStream(int code, const wxString& className, int stream, bool readOnly = false)
    {
        // The top byte of the code is the stream plus one: stream 2 with page 0x12 gives
        // 0x03000012. records keeps the class info alive after this helper returns, since the page
        // was given a bare pointer to it.
        records.emplace_back(CPageClassInfo::Create(int(uint32_t(stream + 1) << 24 | uint32_t(code)), &P::Create,
                                                    className, className, wxBitmap(), wxString(), stream, false));
        auto* page = static_cast<P*>(P::Create());
        zemHostPage(page, *t, records.back().get(), readOnly);
        return page;
    }
    // A page built for a setup report: printing mode, controls, values, then Print.
    template <class P> std::vector<std::vector<wxString>> PrintedForReport(int stream)
    {
        records.emplace_back(
            CPageClassInfo::Create(0, &P::Create, "printed", "printed", wxBitmap(), wxString(), stream, false));
        auto* page = static_cast<P*>(P::Create());
        // Printing mode is set before any control is made, and so are the unit and the class info,
        // which carries the stream. Extract comes last, once there are controls to take the
        // values.
        page->SetPrinting();
        page->SetUnit(t->unit);
        page->SetClassInfo(records.back().get());
        page->CreatePageWindow(t->frame);
        page->CreateControls();
        page->Extract();
        auto rows = PrintedRows(page);
        page->Destroy();
        return rows;
    }
    // Ids of their own for one element, so a key of another element binds another id.
    void AddElementIds(int element, uint16_t first, uint16_t last, uint32_t type)
    {
        // The counter is wider than last; a 16-bit one would wrap and never end for last = 65535.
        for (uint32_t number = first; number <= last; ++number)
            t->Ids().AddElementId(uint32_t(element), t->rows.Row(number, "element_" + std::to_string(number), type));
        // Lists cached before the additions would not hold the new ids.
        t->Ids().GetIdLists().ClearIdListCache();
    }
    static void ExpectElement(zemGenericPage* page, int element)
    {
        int bound = 0;
        for (GenericPageRow* row : page->GetRows())
        {
            if (!row->id || !row->valueControl)
                continue;
            ++bound;
            EXPECT_EQ(row->id->GetElementIndex(), element) << row->id->GetIdNumber();
        }
        // Without this a page that bound nothing would pass the loop unchecked.
        EXPECT_GT(bound, 0);
    }
    static GenericPageRow* RowOf(zemGenericPage* page, zemIdType* id)
    {
        // Compares id pointers, so the same number with an id of its own on another element does
        // not match. Null when the id has no control on the page, which one test expects for 432.
        for (GenericPageRow* row : page->GetRows())
            if (row->id == id && row->valueControl)
                return row;
        return nullptr;
    }
    static int BoundCount(zemGenericPage* page)
    {
        int bound = 0;
        for (GenericPageRow* row : page->GetRows())
            bound += row->id && row->valueControl ? 1 : 0;
        return bound;
    }
    // Picks the item as a user does, so the list's own handling runs.
    static void Choose(GenericPageRow* row, int item)
    {
        ASSERT_NE(row, nullptr);
        auto* list = dynamic_cast<Page::zemGenericComboBox*>(row->valueControl);
        ASSERT_NE(list, nullptr);
        // Setting the selection sends no event; the one below carries the item to the page's
        // handlers.
        list->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(item);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // Types into a field as a user does: the click leaves a "not set" state first.
    static void Type(GenericPageRow* row, const wxString& text)
    {
        wxTextCtrl* field = Field(row);
        ASSERT_NE(field, nullptr);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(click);
        // No text event goes out, and the id keeps its old value until the page stores.
        field->ChangeValue(text);
    }
    static wxTextCtrl* Field(GenericPageRow* row)
    {
        return row ? dynamic_cast<wxTextCtrl*>(row->valueControl) : nullptr;
    }
    static wxNotebook* Tabs(zemGenericPage* page)
    {
        return dynamic_cast<wxNotebook*>(page->FindWindowByName(zemGenericPage::TAB_CTRL_NAME, page));
    }
};

TEST_F(zemGasPagesTest, GasData_BindsSixListsAndTwoHundredSeventyFiveFieldsOfItsStream)
{
    AddElementIds(2, 466, 471, ZEM_TYPE_USHORT);
    AddElementIds(2, 472, 746, ZEM_TYPE_DOUBLE);
    auto* page = HostStream<zemGasDataPage>(0x12, "zemGasDataPage", 2);
    // 466 to 471 are 6 lists and 472 to 746 are 275 fields, 281 together.
    EXPECT_EQ(BoundCount(page), 281);
    ExpectElement(page, 2);
    EXPECT_EQ(RowOf(page, t->Ids().FindById(472, 2))->firstWindow->GetLabel(), "Methane:");
    wxNotebook* tabs = Tabs(page);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetPageText(0), "Selection");
    EXPECT_EQ(tabs->GetPageText(1), "Normal");
    EXPECT_EQ(tabs->GetPageText(2), "Extended");

    auto id2 = [&](uint16_t number) { return t->Ids().FindById(number, 2); };
    for (uint16_t number = 466; number <= 471; ++number)
        EXPECT_NE(dynamic_cast<Page::zemGenericComboBox*>(RowOf(page, id2(number))->valueControl), nullptr) << number;
    for (const zemGasComponent& component : zemGasComponents)
    {
        for (int column = 0; column < zemGDC_COUNT; ++column)
        {
            GenericPageRow* row = RowOf(page, id2(zemGasDataIdNumber(component, zemGasDataColumn(column))));
            ASSERT_NE(Field(row), nullptr) << component.label << column;
            // The keypad field carries the component's label; the limits stand alone.
            EXPECT_EQ(row->firstWindow ? row->firstWindow->GetLabel() : wxString(),
                      column == zemGDC_Keypad ? wxString(component.label) : wxString());
            EXPECT_EQ(row->unitsWindow, nullptr);
            // Each family's fields live on their own tab.
            EXPECT_TRUE(tabs->GetPage(component.family == zemGF_Standard ? 1 : 2)->IsDescendant(row->valueControl))
                << component.label;
        }
    }
}

// The selections change nothing the tables show, and the component labels
// are the page's own, kept when the page refreshes after a change.
TEST_F(zemGasPagesTest, GasData_NoSelectionHidesOrDisablesARow)
{
    auto* page = HostStream<zemGasDataPage>(0x12, "zemGasDataPage", 0);
    for (uint16_t number = 466; number <= 471; ++number)
    {
        auto* list = dynamic_cast<Page::zemGenericComboBox*>(RowOf(page, Id(number))->valueControl);
        ASSERT_NE(list, nullptr);
        // Each list is left on its last item when the next one starts, so later lists are tried
        // with the earlier ones changed, not in all combinations.
        for (int item = 0; item < int(list->GetCount()); ++item)
        {
            Choose(RowOf(page, Id(number)), item);
            for (GenericPageRow* row : page->GetRows())
            {
                if (!row->id || !row->valueControl)
                    continue;
                EXPECT_TRUE(row->valueControl->IsEnabled()) << number << "=" << item;
                EXPECT_FALSE(GenericPageRow::IsHidden(row)) << number << "=" << item;
            }
        }
    }
    GenericPageRow* methane = RowOf(page, Id(472));
    ASSERT_NE(methane->firstWindow, nullptr);
    page->RefreshControls(Id(472));
    EXPECT_EQ(methane->firstWindow->GetLabel(), "Methane:");
    EXPECT_EQ(RowOf(page, Id(466))->firstWindow->GetLabel(), "Gas select1:");
}

// Values are stored as entered: out of 0-100, a composition that does not
// add up, a minimum above its maximum.
TEST_F(zemGasPagesTest, GasData_StoresWhatIsEnteredAndRefusesText)
{
    auto* page = HostStream<zemGasDataPage>(0x12, "zemGasDataPage", 0);
    const struct
    {
        // 472 lies above 100 and 473 below 0, while 494 and 516 give a maximum of 10 with a
        // minimum of 20. All five numbers have an exact binary form, so they can be compared with
        // EXPECT_EQ.
        uint16_t id;
        const char* text;
        double stored;
    } entries[] = {{472, "150", 150}, {473, "-5", -5}, {494, "10", 10}, {516, "20", 20}, {746, "0.25", 0.25}};
    for (const auto& e : entries)
        Type(RowOf(page, Id(e.id)), e.text);
    ASSERT_TRUE(page->Validate());
    page->Store();
    for (const auto& e : entries)
        EXPECT_EQ(Id(e.id)->GetValue()->GetDouble(), e.stored) << e.id;

    // A text that is no number: the framework's message, and its tab comes forward.
    Tabs(page)->SetSelection(0);
    Type(RowOf(page, Id(700)), "1,5");
    zemMessageRecorder boxes;
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
    EXPECT_EQ(Tabs(page)->GetSelection(), 2);
}

TEST_F(zemGasPagesTest, GasData_ReadOnlyShowsEveryTabAndStoresNothing)
{
    // Set before hosting, so 40 is what the page loads; 60 is then typed into the field but must
    // not get past Store.
    Id(472)->GetValue()->SetDouble(40);
    auto* page = HostStream<zemGasDataPage>(0x12, "zemGasDataPage", 0, true);
    ASSERT_EQ(Tabs(page)->GetPageCount(), 3u);
    EXPECT_EQ(BoundCount(page), 281);
    Type(RowOf(page, Id(472)), "60");
    Choose(RowOf(page, Id(466)), 2);
    page->Store();
    EXPECT_EQ(Id(472)->GetValue()->GetDouble(), 40);
    EXPECT_EQ(Id(466)->GetValue()->GetUShort(), 0);
}

// On the page built for a report the values are the ids' own texts, not the fields'.
TEST_F(zemGasPagesTest, GasData_PrintsTheIdsFormattedValues)
{
    Id(472)->GetValue()->SetDouble(85.5);
    // 1e38 is the value shown and printed as dashes for "not set".
    Id(538)->GetValue()->SetDouble(1e38);
    // 9 matches no entry of the list, so the report prints the number itself.
    Id(469)->GetValue()->SetUShort(9);
    // No ids were added for element 1, and the rows are expected to show what was set through
    // element 0.
    const auto rows = PrintedForReport<zemGasDataPage>(1);
    // 58 is 55 components and 3 rows besides them. One row stands before the lists, so 469, the
    // fourth list, is at index 4, and methane follows the sixth list and one more row at index 8.
    ASSERT_EQ(rows.size(), 6u + 58u);
    EXPECT_EQ(rows[4], (std::vector<wxString>{"Gas avg select", "Unknown (9)"}));
    ASSERT_EQ(rows[8].size(), 6u);
    EXPECT_EQ(rows[8][0], "Methane:");
    // Padded to ten characters with five decimals, unlike the field's 85.5 below.
    EXPECT_EQ(rows[8][1], "  85.50000");
    EXPECT_EQ(rows[8][4], "--------");
    // The hosted page itself shows the field's own format.
    auto* page = HostStream<zemGasDataPage>(0x12, "zemGasDataPage", 0);
    EXPECT_EQ(Field(RowOf(page, Id(472)))->GetValue(), "85.5");
}

TEST_F(zemGasPagesTest, RelativeDensity_TenRowsAndTheErrorOptionSurvivesStore)
{
    // 432 has no row on the page, so Store has to leave its 1 alone. 436 is set to 0.5 to stand
    // above the 0.4 typed later.
    Id(432)->GetValue()->SetUShort(1);
    Id(436)->GetValue()->SetDouble(0.5);
    auto* page = HostStream<zemRelativeDensityPage>(0x10, "zemRelativeDensityPage", 0);
    ASSERT_EQ(BoundCount(page), 10);
    const uint16_t ids[] = {428, 429, 430, 431, 433, 434, 435, 436, 437, 438};
    for (size_t r = 0; r < 10; ++r)
        EXPECT_EQ(page->GetRows()[r]->id, Id(ids[r])) << r;
    EXPECT_EQ(RowOf(page, Id(432)), nullptr);
    EXPECT_EQ(page->GetRows()[0]->firstWindow->GetLabel(), "d<sub>b</sub> select1:");
    // A minimum above the maximum is stored as entered.
    Type(RowOf(page, Id(435)), "0.4");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(435)->GetValue()->GetDouble(), 0.4);
    EXPECT_EQ(Id(436)->GetValue()->GetDouble(), 0.5);
    EXPECT_EQ(Id(432)->GetValue()->GetUShort(), 1);
}

TEST_F(zemGasPagesTest, HeatingValue_ReferenceTemperatureFollowsTheIsoSources)
{
    // The stored 2 is what the report prints as 20 degrees, and it has to come through all the
    // choices below unchanged.
    Id(445)->GetValue()->SetUShort(2);
    auto* page = HostStream<zemHeatingValuePage>(0x11, "zemHeatingValuePage", 0);
    EXPECT_EQ(BoundCount(page), 27);
    GenericPageRow* refTemp = RowOf(page, Id(445));
    ASSERT_NE(refTemp, nullptr);
    EXPECT_FALSE(refTemp->valueControl->IsEnabled());
    for (uint16_t select : {439, 440, 441})
    {
        Choose(RowOf(page, Id(select)), 3); // ISO 6976:1995
        EXPECT_TRUE(refTemp->valueControl->IsEnabled()) << select;
        // Going back to 7 disables the field again, so the next pass starts from a disabled field
        // and shows that its own list enables it.
        Choose(RowOf(page, Id(select)), 7);
        EXPECT_FALSE(refTemp->valueControl->IsEnabled()) << select;
    }
    // Disabled, it is still stored and printed.
    page->Store();
    EXPECT_EQ(Id(445)->GetValue()->GetUShort(), 2);
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 27u);
    // Rows 0 to 6 are 439 to 445, so index 6 is the reference temperature.
    EXPECT_EQ(rows[6][1], "20&deg;C");
    // The panel fields: keypad, max, min, hi, lo by volume, then by mass.
    const uint16_t superior[] = {446, 450, 454, 458, 462, 447, 451, 455, 459, 463};
    const uint16_t inferior[] = {448, 452, 456, 460, 464, 449, 453, 457, 461, 465};
    std::vector<zemIdType*> bound;
    for (GenericPageRow* row : page->GetRows())
        if (row->id && row->valueControl)
            bound.push_back(row->id);
    ASSERT_EQ(bound.size(), 27u);
    for (size_t r = 0; r < 10; ++r)
    {
        // 7 rows precede the panels, so r = 9 checks indexes 16 and 26, the last of the 27.
        EXPECT_EQ(bound[7 + r], Id(superior[r])) << r;
        EXPECT_EQ(bound[17 + r], Id(inferior[r])) << r;
    }
}

// (row, column) of a window in its grid.
wxGBPosition Cell(wxWindow* window)
{
    auto* grid = window ? dynamic_cast<wxGridBagSizer*>(window->GetContainingSizer()) : nullptr;
    // (-1, -1) for a missing window or another kind of sizer makes the comparison fail instead of
    // crashing.
    return grid ? grid->GetItemPosition(window) : wxGBPosition(-1, -1);
}

class zemGPA2145PageTest : public zemGasPagesTest
{
protected:
    zemGPA2145Page* Open(int stream = 0, bool readOnly = false)
    {
        return HostStream<zemGPA2145Page>(0x3E, "zemGPA2145Page", stream, readOnly);
    }
    // The user's click on a button of the page.
    static void Click(zemGenericPage* page, const wxString& label)
    {
        for (GenericPageRow* row : page->GetRows())
            if (auto* button = dynamic_cast<wxButton*>(row->firstWindow))
                if (button->GetLabel() == label)
                {
                    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                    click.SetEventObject(button);
                    // The return right after the event ends the loop, so nothing the handler does
                    // to the rows can upset the walk over them.
                    button->GetEventHandler()->ProcessEvent(click);
                    return;
                }
        // Keeps a renamed button from passing for a click that changed nothing.
        ADD_FAILURE() << "no button " << label;
    }
    int NonZero()
    {
        int count = 0;
        // Covers 385 ids. A "not set" 1e38 counts as nonzero too.
        for (uint16_t n = 748; n <= 1132; ++n)
            count += Id(n)->GetValue()->GetDouble() != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(zemGPA2145PageTest, ConstantsSitInThePageColumnsOfTheirTabs)
{
    AddElementIds(5, 748, 1132, ZEM_TYPE_DOUBLE);
    auto* page = Open(5);
    EXPECT_EQ(BoundCount(page), 385);
    ExpectElement(page, 5);
    int labels = 0;
    std::vector<wxString> titles, buttons;
    for (GenericPageRow* row : page->GetRows())
    {
        // Sorts the rows into constants, buttons and titles. The notebook has a row of its own and
        // must not count as a title.
        if (row->id)
        {
            labels += row->firstWindow ? 1 : 0;
            EXPECT_EQ(row->unitsWindow, nullptr);
        }
        else if (dynamic_cast<wxButton*>(row->firstWindow))
            buttons.push_back(row->firstWindow->GetLabel());
        else if (row->firstWindow && !dynamic_cast<wxNotebook*>(row->firstWindow))
            titles.push_back(row->firstWindow->GetLabel());
    }
    // The seven constants of a component share one label, hence 385 / 7 = 55.
    EXPECT_EQ(labels, 55);
    const std::vector<wxString> columns = {"Mr", "Gid", "Hmid", "Hvid", "hmid", "hvid", "bi"};
    // Both component tabs carry the same seven headings, so the list is expected twice.
    std::vector<wxString> both = columns;
    both.insert(both.end(), columns.begin(), columns.end());
    EXPECT_EQ(titles, both);
    EXPECT_EQ(buttons, (std::vector<wxString>{"GPA2145-1989", "GPA2145-2003"}));
    wxNotebook* tabs = Tabs(page);
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetPageText(0), "Normal");
    EXPECT_EQ(tabs->GetPageText(1), "Extended");
    EXPECT_EQ(tabs->GetPageText(2), "Select Standard");

    const struct
    {
        // A constant is a block of 55 ids: the first 22 on the Normal tab, the other 33 on
        // Extended. 1099 = 1078 + 21 is row 22 of Normal, and 1132 = 1078 + 54 is row 33 of
        // Extended. The blocks do not follow the columns in number order: 913 stands before 858
        // and 1023 before 968, so a column cannot be found by counting up.
        uint16_t id;
        int tab, row, column;
    } cells[] = {
        {748, 0, 1, 1},  {803, 0, 1, 2},   {913, 0, 1, 3}, {858, 0, 1, 4},   {1023, 0, 1, 5}, {968, 0, 1, 6},
        {1078, 0, 1, 7}, {1099, 0, 22, 7}, {770, 1, 1, 1}, {1132, 1, 33, 7}, {792, 1, 23, 1}, {1122, 1, 23, 7},
    };
    for (const auto& c : cells)
    {
        GenericPageRow* row = RowOf(page, t->Ids().FindById(c.id, 5));
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(Cell(row->valueControl), wxGBPosition(c.row, c.column)) << c.id;
        EXPECT_TRUE(tabs->GetPage(size_t(c.tab))->IsDescendant(row->valueControl)) << c.id;
        // The label only beside the molar mass.
        EXPECT_EQ(row->firstWindow != nullptr, c.column == 1) << c.id;
    }
    EXPECT_EQ(RowOf(page, t->Ids().FindById(748, 5))->firstWindow->GetLabel(), "Methane:");
    // Six blocks of 55 back from 1132 is 802, the molar mass of the same last component, and the
    // label stands beside that one.
    EXPECT_EQ(RowOf(page, t->Ids().FindById(1132 - 6 * 55, 5))->firstWindow->GetLabel(), "Sulfur Dioxide:");
}

TEST_F(zemGPA2145PageTest, SetIdValueWritesTheIdAndTheFieldWaitsForExtract)
{
    Id(748)->GetValue()->SetDouble(16.043);
    Id(749)->GetValue()->SetDouble(0.5);
    Id(750)->GetValue()->SetDouble(1e38);
    auto* page = Open();
    EXPECT_EQ(Field(RowOf(page, Id(748)))->GetValue(), "16.043");
    EXPECT_EQ(Field(RowOf(page, Id(749)))->GetValue(), "0.5");
    EXPECT_EQ(Field(RowOf(page, Id(750)))->GetValue(), "--------");
    // The id number goes in the upper 16 bits. The id changes at once, while the field keeps its
    // text until Extract.
    page->SetIdValue(748u << 16, 44.5);
    EXPECT_EQ(Id(748)->GetValue()->GetDouble(), 44.5);
    EXPECT_EQ(Field(RowOf(page, Id(748)))->GetValue(), "16.043");
    // Neither of these two calls may disturb the page: the Extract below still has to show 44.5.
    page->SetIdValue(0, 1);            // the none id
    page->SetIdValue(60000u << 16, 1); // no such id
    page->Extract();
    EXPECT_EQ(Field(RowOf(page, Id(748)))->GetValue(), "44.5");
}

TEST_F(zemGPA2145PageTest, The1989ButtonFillsEveryCellAndReloads)
{
    auto* page = Open();
    // Starting with no zero anywhere shows that the fill writes its zeros too: 385 - 225 = 160
    // cells have to change to 0.
    for (uint16_t n = 748; n <= 1132; ++n)
        Id(n)->GetValue()->SetDouble(n == 1085 ? 1e38 : 3.25); // hand-entered, one not set
    Type(RowOf(page, Id(1132)), "7");                          // typed, not stored: the fill replaces it
    Click(page, "GPA2145-1989");
    EXPECT_EQ(NonZero(), 225);
    // 1085 is 1078 + 7, the eighth component; its molar mass is 755 = 748 + 7, checked below as
    // 72.15.
    EXPECT_EQ(Id(1085)->GetValue()->GetDouble(), 0) << "bi of neoPentane";
    EXPECT_EQ(Id(748)->GetValue()->GetDouble(), 16.043);
    EXPECT_EQ(Field(RowOf(page, Id(748)))->GetValue(), "16.043");
    EXPECT_EQ(Field(RowOf(page, Id(1132)))->GetValue(), "0");
    EXPECT_EQ(Field(RowOf(page, Id(1085)))->GetValue(), "0");
    Click(page, "GPA2145-1989");
    EXPECT_EQ(NonZero(), 225);
    // Store takes the values back from the field texts, so this shows that the reload lost no
    // digits.
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(748)->GetValue()->GetDouble(), 16.043);
    EXPECT_EQ(Id(755)->GetValue()->GetDouble(), 72.15);
}

// The 2003 edition is refused until every cell it supplies has a source; nothing is lost.
TEST_F(zemGPA2145PageTest, The2003ButtonSaysItIsIncompleteAndChangesNothing)
{
    auto* page = Open();
    // Filled first, so there are 225 values to lose when the other edition is refused.
    Click(page, "GPA2145-1989");
    zemMessageRecorder boxes;
    Click(page, "GPA2145-2003");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message,
              "The GPA 2145-2003 constants are not complete in this version; no value was changed.");
    EXPECT_EQ(NonZero(), 225);
    EXPECT_EQ(Id(748)->GetValue()->GetDouble(), 16.043);
}

TEST_F(zemGPA2145PageTest, AReadOnlyPageChangesNothing)
{
    // With 2 in all 385 cells, a single zero written by the fill would lower the count.
    for (uint16_t n = 748; n <= 1132; ++n)
        Id(n)->GetValue()->SetDouble(2);
    auto* page = Open(0, true);
    zemMessageRecorder boxes;
    Click(page, "GPA2145-1989");
    Click(page, "GPA2145-2003");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(NonZero(), 385);
    EXPECT_EQ(Id(748)->GetValue()->GetDouble(), 2);
    EXPECT_EQ(Field(RowOf(page, Id(748)))->GetValue(), "2");
}

TEST_F(zemGPA2145PageTest, PrintsTheIdsOwnTexts)
{
    for (uint16_t n = 748; n <= 1132; ++n)
        Id(n)->GetValue()->SetDouble(0);
    Id(748)->GetValue()->SetDouble(16.043);
    const auto rows = PrintedForReport<zemGPA2145Page>(0);
    // The normal components take rows 2 to 23, one row stands between, and the extended ones run
    // from 25 to 57: 58 in all.
    ASSERT_EQ(rows.size(), 58u);
    EXPECT_EQ(rows[0], std::vector<wxString>{"Standard"});
    EXPECT_EQ(rows[2][0], "Methane:");
    EXPECT_EQ(rows[2][1], "  16.04300");
    EXPECT_EQ(rows[2][2], "   0.00000");
    EXPECT_EQ(rows[25][0], "2 Methylpentane:");
}

// The two source pages switch the folder's "GPA 2145" entry in a setup window.
class zemGasSourceSwitchTest : public zemGasPagesTest
{
protected:
    void SetUp() override
    {
        zemGasPagesTest::SetUp();
        // A skipped test stops here with window and folder still null; TearDown tests t for the
        // same case.
        if (IsSkipped())
            return;
        zemRegisterStreamPageFactories();
        t->unit->SetStreamConfiguration(0x01, 0);
        // Built after the factories and the stream configuration are in place, as its tabs depend
        // on them.
        window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
        t->unit->SetSetupWindow(window); // as the unit window does
        wxNotebook* book = window->GetNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            if (book->GetPageText(i) == "Stream 1")
                book->SetSelection(i);
        // Null when the tab is absent, so the tests check folder before they open a page.
        folder = dynamic_cast<zemSetupWindowPage*>(window->GetCurrentPage());
    }
    void TearDown() override
    {
        // The unit must let go of the window before the base tears the rest down, or it would keep
        // a dangling pointer.
        if (t)
            t->unit->SetSetupWindow(nullptr);
        zemGasPagesTest::TearDown();
    }
    // Opens a page of the folder; the page shown or null.
    zemGenericPage* Open(int code)
    {
        zemPageClassInfo* info = window->FindPageInfo(0x01000000u | uint32_t(code));
        if (!info)
            return nullptr;
        window->SelectPage(info);
        return dynamic_cast<zemGenericPage*>(folder->GetChildPage());
    }
    bool GpaListed()
    {
        zemPageClassInfo* gpa = window->FindPageInfo(0x0100003Eu);
        return gpa && folder->GetPageTree()->GetPageItem(gpa).IsOk();
    }
    zemFlowComputerSetupWnd* window = nullptr;
    zemSetupWindowPage* folder = nullptr;
};

TEST_F(zemGasSourceSwitchTest, RelativeDensity_AGpaSourceListsTheEntryAtOnce)
{
    ASSERT_NE(folder, nullptr);
    zemGenericPage* page = Open(0x10);
    ASSERT_NE(dynamic_cast<zemRelativeDensityPage*>(page), nullptr);
    EXPECT_FALSE(GpaListed());
    for (uint16_t select : {428, 429, 430})
    {
        Choose(RowOf(page, Id(select)), 7); // GPA 2172:1996
        EXPECT_TRUE(GpaListed()) << select;
        // Back to an item that does not list the entry, so the next list has to bring it in by
        // itself.
        Choose(RowOf(page, Id(select)), 1);
        EXPECT_FALSE(GpaListed()) << select;
    }
    // Left on 7 this time, so the entry has to come from the stored id once the page is gone.
    Choose(RowOf(page, Id(429)), 7);
    Open(0x11); // leaving the page stores it
    EXPECT_EQ(Id(429)->GetValue()->GetUShort(), 7);
    EXPECT_TRUE(GpaListed());
}

// A stored relative density select of 7 keeps the entry whatever the heating value lists say.
TEST_F(zemGasSourceSwitchTest, HeatingValue_StoredRelativeDensityKeepsTheEntry)
{
    ASSERT_NE(folder, nullptr);
    Id(430)->GetValue()->SetUShort(7);
    zemGenericPage* page = Open(0x11);
    ASSERT_NE(dynamic_cast<zemHeatingValuePage*>(page), nullptr);
    EXPECT_TRUE(GpaListed());
    for (uint16_t select : {439, 440, 441})
        for (int item : {7, 0, 3})
        {
            Choose(RowOf(page, Id(select)), item);
            EXPECT_TRUE(GpaListed()) << select << "=" << item;
        }
    // Writing the id raises no event; the choice after it makes the page work the entry out again.
    // 440 at 7 is enough to list it, and with 440 at 0 and the other two lists left on 3 it goes.
    Id(430)->GetValue()->SetUShort(0);
    Choose(RowOf(page, Id(440)), 7);
    EXPECT_TRUE(GpaListed());
    Choose(RowOf(page, Id(440)), 0);
    EXPECT_FALSE(GpaListed());
}

// Regression: a read-only page still switched the entry with the choice it shows but cannot store.
TEST_F(zemGasSourceSwitchTest, ReadOnly_AChoiceLeavesTheEntryAsStored)
{
    ASSERT_NE(folder, nullptr);
    const struct
    {
        int page;
        uint16_t select;
    } cases[] = {{0x10, 428}, {0x10, 430}, {0x11, 439}, {0x11, 441}};
    for (const auto& c : cases)
    {
        zemGenericPage* page = Open(c.page);
        ASSERT_NE(page, nullptr);
        // Set on the page after opening and again on each pass, as Open may hand back another
        // page.
        page->SetReadOnly(true);
        Choose(RowOf(page, Id(c.select)), 7); // GPA 2172:1996, not stored
        EXPECT_FALSE(GpaListed()) << c.select;
        EXPECT_EQ(Id(c.select)->GetValue()->GetUShort(), 0) << c.select;
    }
}
} // namespace
