/*
 * Lets the user edit one FAT item: its moment, its check and resume flags, and its id/value pairs.
 * The dialog works on its own copies: the constructor fills the controls and the pair list from
 * the item, and Validate writes everything back once OK is pressed, so Cancel leaves the item as
 * it was. Ids dragged from the tree land in the list, which asks for a value before it takes a new
 * one. That same value prompt also serves double-clicks on a row and, outside the dialog, the page
 * that lists the items.
 */
#include "pages/general/zemEditFATItemDlg.h"

#include <algorithm>

#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "pages/general/zemFatCheckItems.h"
#include "pages/zemPageSupport.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/page/zemGenericPageRules.h"
#include "unit/zemFlowComputer.h"

namespace
{
using PairData = zemTreeDataPtr<zemIdValuePair*>;

// Millisecond entries and the hundredths they store.
constexpr std::pair<const char*, int> kMilliseconds[] = {{"0", 0}, {"250", 25}, {"500", 50}, {"750", 75}};
} // namespace

// "%g" keeps six significant digits, so 1234567 is shown as 1.23457e+06. The text may therefore
// say less than the stored value, which matters to zemAskFatValue.
wxString zemFatValueText(const zemIdValuePair& pair)
{
    return zemIdFormat::CFormat("%g", pair.value.GetDouble());
}

// The pair is written only after a successful parse; cancelling, even after several bad answers,
// leaves its value alone.
bool zemAskFatValue(wxWindow* parent, zemIdValuePair& pair)
{
    const wxString name = pair.id ? pair.id->GetFullName() : wxString();
    const wxString shown = zemFatValueText(pair);
    wxString answer = shown;
    for (;;)
    {
        // The previous answer is offered again, so after a typing error the user corrects the text
        // instead of starting over.
        answer = wxGetTextFromUser(wxString::Format(zemTranslate("Enter value for %s:"), name),
                                   zemTranslate("Enter value..."), answer, parent);
        // wxGetTextFromUser returns an empty string for Cancel as well, so the two cases cannot be
        // told apart and both end the prompt.
        if (answer.empty())
            return false;
        // The text as offered keeps the number it may have rounded.
        if (answer == shown)
            return true;
        double value = 0;
        if (zemNumberText::Parse(answer, &value))
        {
            pair.value.SetDouble(value);
            return true;
        }
        zemMessageBox(zemTranslate("Invalid value!"), wxMessageBoxCaptionStr, wxOK, parent);
    }
}

// ---------------------------------------------------------------------------

zemIdValueList::zemIdValueList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : zemTreeListCtrl(parent, id, pos, size,
                      wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT, wxDefaultValidator,
                      "treelistctrl")
{
    AddColumn(zemTranslate("ID"), 100);
    AddColumn(zemTranslate("Value"), 100);
    AddRoot("ROOT");
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &zemIdValueList::OnItemActivated, this);
    Bind(wxEVT_TREE_KEY_DOWN, &zemIdValueList::OnKeyDown, this);
    Bind(zemEVT_ID_DRAG_BEGIN, &zemIdValueList::OnIdBeginDrag, this);
    Bind(zemEVT_ID_DRAG_OVER, &zemIdValueList::OnIdDragOver, this);
    Bind(zemEVT_ID_DROP, &zemIdValueList::OnIdDrop, this);
}

// The list owns what it shows. With `copy` the caller keeps its own pair; without it the pointer
// must come from new and belongs to the list from here on.
void zemIdValueList::AddPair(zemIdValuePair* pair, bool copy)
{
    if (!GetRootItem().IsOk())
        AddRoot("ROOT");
    m_pairs.push_back(copy ? std::make_unique<zemIdValuePair>(*pair) : std::unique_ptr<zemIdValuePair>(pair));
    zemIdValuePair* added = m_pairs.back().get();
    // The row keeps a bare pointer to the pair. It stays good when m_pairs grows, because the
    // vector moves the unique_ptrs and not the pairs themselves.
    const wxTreeItemId row =
        AppendItem(GetRootItem(), added->id ? added->id->GetFullName() : wxString(), -1, -1, new PairData(added));
    SetItemText(row, 1, zemFatValueText(*added));
}

// The value is asked for before the pair joins the list, so a cancelled prompt leaves neither a
// row nor a pair behind. Accepting the offered 0 unchanged counts as giving a value.
bool zemIdValueList::AddId(zemIdType* id)
{
    // The id's own object stands for its element, so one pointer names one id and element.
    if (std::any_of(m_pairs.begin(), m_pairs.end(),
                    [id](const std::unique_ptr<zemIdValuePair>& pair) { return pair->id == id; }))
        return true;
    auto pair = std::make_unique<zemIdValuePair>();
    pair->id = id;
    pair->value.SetDouble(0);
    if (!EditValue(*pair))
        return false;
    AddPair(pair.release(), false);
    return true;
}

bool zemIdValueList::EditValue(zemIdValuePair& pair)
{
    return zemAskFatValue(this, pair);
}

// Null for an invalid row and for one without pair data, such as the root, so the event handlers
// need just this one test.
zemIdValuePair* zemIdValueList::GetRowPair(const wxTreeItemId& row) const
{
    auto* data = row.IsOk() ? dynamic_cast<PairData*>(GetItemData(row)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

// The prompt changes the list's own pair in place; the row text does not follow by itself and is
// set again here.
void zemIdValueList::OnItemActivated(wxTreeEvent& event)
{
    zemIdValuePair* pair = GetRowPair(event.GetItem());
    if (pair && EditValue(*pair))
        SetItemText(event.GetItem(), 1, zemFatValueText(*pair));
}

void zemIdValueList::OnKeyDown(wxTreeEvent& event)
{
    zemIdValuePair* pair = GetRowPair(event.GetItem());
    if (event.GetKeyCode() != WXK_DELETE || !pair)
        return;
    // The row goes first because its data points at the pair that the erase below frees.
    Delete(event.GetItem());
    m_pairs.erase(std::find_if(m_pairs.begin(), m_pairs.end(),
                               [pair](const std::unique_ptr<zemIdValuePair>& p) { return p.get() == pair; }));
}

void zemIdValueList::OnIdBeginDrag(zemIdDragEvent& event)
{
    event.Allow();
}

// No id is turned away while it is dragged over the list; duplicates are sorted out at the drop,
// in AddId.
void zemIdValueList::OnIdDragOver(zemIdDragEvent& event)
{
    event.Allow();
}

void zemIdValueList::OnIdDrop(zemIdDragEvent& event)
{
    // Cancelling the prompt for one id ends the whole drop: with three ids and a cancel at the
    // second, the first stays listed and the third is not asked for. An id already listed returns
    // true and does not stop the loop.
    for (zemIdType* id : event.GetIds())
        if (!AddId(id))
            break;
}

// ---------------------------------------------------------------------------

zemEditFATItemDlg::zemEditFATItemDlg(wxWindow* parent, zemFlowComputer* unit, zemFatCheckItem* item)
    : wxDialog(parent, wxID_ANY, zemTranslate("New/Edit item")), m_item(item)
{
    auto* column = new wxFlexGridSizer(1, 5, 5);
    column->AddGrowableCol(0);
    column->AddGrowableRow(1);

    auto* box = new wxStaticBox(this, wxID_ANY, zemTranslate("Date / Time"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    auto* time = new wxGridBagSizer(0, 0);
    time->Add(new wxStaticText(box, wxID_ANY, zemTranslate("Date:")), wxGBPosition(0, 0), wxGBSpan(1, 7));
    m_calendar = new wxGenericCalendarCtrl(box, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                           wxCAL_SHOW_HOLIDAYS);
    time->Add(m_calendar, wxGBPosition(1, 0), wxGBSpan(1, 7), wxEXPAND);
    time->Add(1, 2, wxGBPosition(2, 0));
    time->Add(new wxStaticText(box, wxID_ANY, zemTranslate("Time:")), wxGBPosition(3, 0), wxGBSpan(1, 7));
    zemMakeTimeChoices(box, m_hour, m_minute, m_second);
    m_millisecond = zemNewCodedChoice(box, wxID_ANY, zemTIME_CHOICE_SIZE);
    for (const auto& entry : kMilliseconds)
        zemAppendCoded(m_millisecond, entry.first, entry.second);
    // Four choices and three separators fill columns 0 to 6, which is why the labels and the
    // calendar above span seven columns.
    int col = 0;
    for (wxWindow* control :
         {static_cast<wxWindow*>(m_hour), static_cast<wxWindow*>(new wxStaticText(box, wxID_ANY, ":")),
          static_cast<wxWindow*>(m_minute), static_cast<wxWindow*>(new wxStaticText(box, wxID_ANY, ":")),
          static_cast<wxWindow*>(m_second), static_cast<wxWindow*>(new wxStaticText(box, wxID_ANY, ".")),
          static_cast<wxWindow*>(m_millisecond)})
        time->Add(control, wxGBPosition(4, col++), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    time->AddGrowableRow(1);
    boxSizer->Add(time, 1, wxEXPAND);
    column->Add(boxSizer, 0, wxEXPAND);

    auto* lists = new wxFlexGridSizer(2, 5, 5);
    lists->AddGrowableCol(0);
    lists->AddGrowableCol(1);
    lists->AddGrowableRow(0);
    m_tree = new zemIDTree(this, ID_TREE, wxDefaultPosition, wxSize(250, 250), wxTR_HIDE_ROOT | zemTR_SPAN_COLUMN);
    m_list = new zemIdValueList(this, ID_VALUE_LIST, wxDefaultPosition, wxSize(250, 250));
    lists->Add(m_tree, 1, wxEXPAND);
    lists->Add(m_list, 1, wxEXPAND);
    column->Add(lists, 1, wxEXPAND);

    auto* checks = new wxFlexGridSizer(4, 5, 5);
    const char* labels[] = {"Check Hour", "Check Minute", "Check Second", "Check Millisecond",
                            "Check Day",  "Check Month",  "Check Year"};
    // Same order as the labels above, as GetCheckBoxes promises and as the pointers in Validate; a
    // change to one must be made in all of them.
    const bool flags[] = {item->checkHour, item->checkMinute, item->checkSecond, item->checkMillisecond,
                          item->checkDay,  item->checkMonth,  item->checkYear};
    for (size_t i = 0; i < m_checks.size(); ++i)
    {
        m_checks[i] = new wxCheckBox(this, wxID_ANY, zemTranslate(labels[i]));
        m_checks[i]->SetValue(flags[i]);
        checks->Add(m_checks[i]);
    }
    column->Add(checks);
    m_resume = new wxCheckBox(this, wxID_ANY, zemTranslate("Resume Normal Operation"));
    m_resume->SetValue(item->resume);
    column->Add(m_resume);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(column, 1, wxEXPAND | wxALL, 10);
    SetSizer(border);

    // Byte order of timeDate: second, minute, hour, weekday, day, month, two-digit year,
    // hundredths of a second. The last choice thus looks for 25 to show "250".
    zemSelectCode(m_hour, item->timeDate[2]);
    zemSelectCode(m_minute, item->timeDate[1]);
    zemSelectCode(m_second, item->timeDate[0]);
    zemSelectCode(m_millisecond, item->timeDate[7]);
    // The unit decodes the stored bytes into a date; without a unit the moment stays invalid and
    // the calendar is not moved.
    const wxDateTime moment = unit ? zemFatItemMoment(*unit, *item) : wxDateTime();
    // A date no calendar holds leaves the calendar on today.
    if (moment.IsValid())
        m_calendar->SetDate(moment);

    m_tree->SetUnit(unit);
    m_tree->EnableDrag(true);
    m_tree->SetSingleSelection(true);
    m_tree->SetDropTarget(m_list);
    if (unit)
        m_tree->Fill(*unit->GetIdManager(), ~uint64_t(0), 0);
    Fit();
    // The list gets copies, so edits and deletions in it do not reach the item before Validate.
    for (const auto& pair : item->values)
        m_list->AddPair(pair.get(), true);
    CenterDialogOnParent(this);
}

// wxDialog calls this when OK is pressed and closes only if it returns true, so the item is
// complete by the time ShowModal returns wxID_OK. The base check comes first, before anything is
// written.
bool zemEditFATItemDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    const wxDateTime date = m_calendar->GetDate();
    if (date.IsValid())
    {
        // The weekday counts from Sunday as 0, and wxDateTime counts months from 0, hence the + 1.
        // 1 January 2027, a Friday, is stored as 5, 1, 1, 27.
        m_item->timeDate[3] = uint8_t(date.GetWeekDay());
        m_item->timeDate[4] = uint8_t(date.GetDay());
        m_item->timeDate[5] = uint8_t(date.GetMonth() + 1);
        m_item->timeDate[6] = uint8_t(date.GetYear() % 100);
    }
    m_item->timeDate[2] = uint8_t(zemSelectedCode(m_hour));
    m_item->timeDate[1] = uint8_t(zemSelectedCode(m_minute));
    m_item->timeDate[0] = uint8_t(zemSelectedCode(m_second));
    m_item->timeDate[7] = uint8_t(zemSelectedCode(m_millisecond));
    // The old pairs are freed here, so pointers to them held elsewhere are dead after OK. The item
    // gets fresh copies because the list and its pairs go away with the dialog.
    m_item->values.clear();
    for (const auto& pair : m_list->GetPairs())
        m_item->values.push_back(std::make_unique<zemIdValuePair>(*pair));
    bool* flags[] = {&m_item->checkHour, &m_item->checkMinute, &m_item->checkSecond, &m_item->checkMillisecond,
                     &m_item->checkDay,  &m_item->checkMonth,  &m_item->checkYear};
    for (size_t i = 0; i < m_checks.size(); ++i)
        *flags[i] = m_checks[i]->GetValue();
    m_item->resume = m_resume->GetValue();
    return true;
}
