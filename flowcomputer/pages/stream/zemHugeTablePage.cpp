/*
 * Edits a two-axis table whose counts, axis samples and cells are each stored under an id number
 * of the page's stream. CreateControls builds fields for the largest table once; after that,
 * changing a count only shows or hides them. Extract loads the ids into the fields, Validate
 * checks the fields and Store writes them back, all three pairing field and id number through
 * ForEachField. Each field leaves the meaning of its text, including "no value", to its
 * zemTableField and only shows the outcome. Printing reads the texts on the page, not the stored
 * values.
 */
#include "pages/stream/zemHugeTablePage.h"

#include <algorithm>
#include <cmath>

#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "report/zemReport.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemGenericPageRules.h"
#include "ui/page/zemNotSetCover.h"
#include "ui/setupwindow/zemPrintable.h"
#include "unit/zemFlowComputer.h"

// Cyan marks a field that has no value or may be set to none, red one whose text is wrong.
const wxColour zemHugeTablePage::zemNumEditInvalid::LIGHT_CYAN(192, 255, 255);
const wxColour zemHugeTablePage::zemNumEditInvalid::LIGHT_RED(255, 192, 192);

zemHugeTablePage::zemNumEditInvalid::zemNumEditInvalid(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                       const wxSize& size)
    : wxTextCtrl(parent, id, wxString(), pos, size, 0)
{
    // The menu commands share the numbers 6000 and 6001 with the page's count lists. They do not
    // clash, because the field binds them for wxEVT_MENU and the page for wxEVT_COMBOBOX.
    Bind(wxEVT_TEXT, &zemNumEditInvalid::UpdateColour, this);
    Bind(wxEVT_CONTEXT_MENU, &zemNumEditInvalid::OnContextMenu, this);
    Bind(wxEVT_MENU, &zemNumEditInvalid::OnSetToDefault, this, ID_SET_TO_DEFAULT);
    Bind(wxEVT_MENU, &zemNumEditInvalid::OnInvalidate, this, ID_INVALIDATE);
    Bind(wxEVT_LEFT_DOWN, &zemNumEditInvalid::OnMouseButton, this);
    Bind(wxEVT_LEFT_UP, &zemNumEditInvalid::OnMouseButton, this);
    Bind(wxEVT_KEY_DOWN, &zemNumEditInvalid::OnKey, this);
    zemCoverWhenNotSet(this, [this]() { return m_state.IsInvalid(); });
    SetCanInvalidate(true);
}

// ChangeValue sends no wxEVT_TEXT, so UpdateColour does not run and the colour has to be brought
// up to date here.
void zemHugeTablePage::zemNumEditInvalid::ShowText(const wxString& text)
{
    ChangeValue(text);
    ApplyLook();
}

void zemHugeTablePage::zemNumEditInvalid::ApplyLook()
{
    // The text is read through wxTextCtrl because this class's own GetValue returns the number.
    wxColour wanted;
    switch (m_state.LookOf(wxTextCtrl::GetValue()))
    {
    case zemTableField::NO_VALUE:
    case zemTableField::INVALIDATABLE:
        wanted = LIGHT_CYAN;
        break;
    case zemTableField::WRONG:
        wanted = LIGHT_RED;
        break;
    case zemTableField::PLAIN:
        wanted = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        break;
    }
    // Most refreshes change nothing; 120 fields repaint on every count change otherwise.
    if (GetBackgroundColour() != wanted)
    {
        SetBackgroundColour(wanted);
        Refresh();
    }
}

// Load both sets the field's state and returns the text to show. Putting a text straight into the
// control would leave the state behind.
void zemHugeTablePage::zemNumEditInvalid::SetValue(double value)
{
    ShowText(m_state.Load(value));
}

double zemHugeTablePage::zemNumEditInvalid::GetValue()
{
    return m_state.Value(wxTextCtrl::GetValue());
}

bool zemHugeTablePage::zemNumEditInvalid::IsValid()
{
    return m_state.IsValid(wxTextCtrl::GetValue());
}

void zemHugeTablePage::zemNumEditInvalid::UpdateColour(wxCommandEvent& event)
{
    ApplyLook();
    event.Skip();
}

// When the state reports that the shown text no longer fits, the remembered one is put back. The
// look is refreshed in either case, since it depends on the flag as well as on the text.
void zemHugeTablePage::zemNumEditInvalid::SetCanInvalidate(bool flag)
{
    if (m_state.SetCanInvalidate(flag))
        ChangeValue(m_state.Remembered());
    ApplyLook();
}

// A "no value" field offers only the way back to a value; one with a value offers "Invalidate", a
// separator and the usual edit commands.
std::vector<std::pair<int, wxString>> zemHugeTablePage::zemNumEditInvalid::GetMenuEntries()
{
    // A read-only page's fields take no typing: "not set" is no edit there either.
    if (!IsEditable())
        return zemGenericPage::zemGenericNumEdit::EditMenuEntries();
    if (m_state.IsInvalid())
        return {{ID_SET_TO_DEFAULT, zemTranslate("Set to default")}};
    std::vector<std::pair<int, wxString>> entries{{ID_INVALIDATE, zemTranslate("Invalidate")}, {0, wxString()}};
    const auto edit = zemGenericPage::zemGenericNumEdit::EditMenuEntries();
    entries.insert(entries.end(), edit.begin(), edit.end());
    return entries;
}

void zemHugeTablePage::zemNumEditInvalid::OnContextMenu(wxContextMenuEvent& event)
{
    if (!m_state.CanInvalidate())
    {
        event.Skip(); // the text control's own menu
        return;
    }
    zemGenericPage::zemGenericNumEdit::PopupEntries(this, GetMenuEntries());
}

// The state gets the current text before ShowText replaces it.
void zemHugeTablePage::zemNumEditInvalid::OnInvalidate(wxCommandEvent&)
{
    ShowText(m_state.Invalidate(wxTextCtrl::GetValue()));
}

void zemHugeTablePage::zemNumEditInvalid::OnSetToDefault(wxCommandEvent&)
{
    ShowText(m_state.SetToDefault());
}

void zemHugeTablePage::zemNumEditInvalid::OnMouseButton(wxMouseEvent& event)
{
    // A click on a "no value" field acts like "Set to default". The event is skipped afterwards,
    // so that the text control still handles the click itself.
    if (m_state.IsInvalid() && IsEditable())
        ShowText(m_state.SetToDefault());
    event.Skip();
}

void zemHugeTablePage::zemNumEditInvalid::OnKey(wxKeyEvent& event)
{
    // Typing into a "no value" cell brings its value back to be replaced, as
    // in the generic pages' fields; keys that only move or copy leave it.
    if (m_state.IsInvalid() && IsEditable() &&
        zemNumberText::KeyChangesText(event.GetKeyCode(), int(event.GetUnicodeKey()), event.ControlDown(),
                                      event.AltDown(), event.ShiftDown()))
    {
        // The restored text is selected before the key is passed on, so that the typed character
        // replaces it instead of being added to it.
        ShowText(m_state.SetToDefault());
        SelectAll();
    }
    event.Skip();
}

// ---------------------------------------------------------------------------

zemHugeTablePage::zemHugeTablePage(int rowLimit, int columnLimit) : m_rowLimit(rowLimit), m_columnLimit(columnLimit)
{
    // Command events travel up from child to parent, so the page can bind by id before the lists
    // exist.
    Bind(wxEVT_COMBOBOX, &zemHugeTablePage::OnCountSelected, this, ID_ROW_COUNT);
    Bind(wxEVT_COMBOBOX, &zemHugeTablePage::OnCountSelected, this, ID_COLUMN_COUNT);
}

zemHugeTablePage::~zemHugeTablePage() = default;

// Looks the id up anew on each call, with stream 0 when the page has no class info. Callers must
// expect null: there may be no unit, no id manager or no such id.
zemIdType* zemHugeTablePage::FindId(uint16_t number)
{
    zemFlowComputer* unit = GetUnit();
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    if (!ids)
        return nullptr;
    const int stream = GetClassInfo() ? GetClassInfo()->GetValue() : 0;
    zemIdType* id = ids->FindById(number, uint16_t(stream));
    // The shared none id stands for every missing id: writing into it would
    // change what every failed lookup reads.
    return zemIdType::IsEmptyId(id) ? nullptr : id;
}

// An entry's code is one less than its text: with a limit of 12 the texts run from 1 to 12 and the
// codes from 0 to 11. The ids store the code.
zemCodedChoice* zemHugeTablePage::NewCountList(wxWindowID id, int limit, zemIdType* countId)
{
    auto* list = new zemCodedChoice(this, id);
    for (int i = 0; i < limit; ++i)
        list->AppendCode(wxString::Format("%d", i + 1), i);
    if (countId)
        list->SetToolTip(countId->GetDisplayName());
    return list;
}

// A missing id still gets a field, only without a tooltip, so that the field lists keep their full
// length and their indices stay in step with the axes.
zemHugeTablePage::zemNumEditInvalid* zemHugeTablePage::NewField(zemIdType* id)
{
    auto* field = new zemNumEditInvalid(this, wxID_ANY);
    if (id)
        field->SetToolTip(id->GetDisplayName());
    return field;
}

// Lays out the whole table up to both limits. Grid row 0 and column 0 hold the axis titles, row 1
// and column 1 the axis samples, and cell (i, j) goes to row j + 2, column i + 2: cell (0, 3)
// lands in row 5, column 2. The page, as parent window, owns the controls; the vectors only point
// to them.
void zemHugeTablePage::CreateControls()
{
    zemIdType* rowCountId = FindId(GetRowCountId());
    zemIdType* columnCountId = FindId(GetColumnCountId());
    m_rowCount = NewCountList(ID_ROW_COUNT, m_rowLimit, rowCountId);
    m_columnCount = NewCountList(ID_COLUMN_COUNT, m_columnLimit, columnCountId);

    // Five columns: two pairs of label and list, then a spacer in column 4 that takes up the spare
    // width.
    auto* top = new wxFlexGridSizer(5, 5, 5);
    auto label = [this](zemIdType* id) {
        return new wxStaticText(this, wxID_ANY, id ? id->GetFullName() : wxString());
    };
    top->Add(label(rowCountId), 1, wxEXPAND);
    top->Add(m_rowCount, 1, wxEXPAND);
    top->Add(label(columnCountId), 1, wxEXPAND);
    top->Add(m_columnCount, 1, wxEXPAND);
    top->AddStretchSpacer(1);
    top->AddGrowableCol(4, 1);

    auto* table = new wxGridBagSizer(5, 5);
    // Grid rows and columns whose fields are all hidden fall back to this size, so with zero they
    // take up no room of their own.
    table->SetEmptyCellSize(wxSize(0, 0));
    m_rowFields.clear();
    m_columnFields.clear();
    m_cells.clear();
    for (int i = 0; i < m_rowLimit; ++i)
    {
        zemNumEditInvalid* field = NewField(FindId(GetRowValueId(i)));
        // The constructor lets a field be set to "no value"; an axis sample must not offer that,
        // as the axis has to rise from sample to sample.
        field->SetCanInvalidate(false);
        table->Add(field, wxGBPosition(1, i + 2), wxGBSpan(1, 1), wxEXPAND, 0);
        m_rowFields.push_back(field);
    }
    for (int j = 0; j < m_columnLimit; ++j)
    {
        zemNumEditInvalid* field = NewField(FindId(GetColumnValueId(j)));
        field->SetCanInvalidate(false);
        table->Add(field, wxGBPosition(j + 2, 1), wxGBSpan(1, 1), wxEXPAND, 0);
        m_columnFields.push_back(field);
    }
    for (int i = 0; i < m_rowLimit; ++i)
    {
        std::vector<zemNumEditInvalid*> column;
        for (int j = 0; j < m_columnLimit; ++j)
        {
            // Cells keep the constructor's setting for now; UpdateCells takes it away from the
            // corners once the counts are known.
            zemNumEditInvalid* field = NewField(FindId(GetCellId(i, j)));
            table->Add(field, wxGBPosition(j + 2, i + 2), wxGBSpan(1, 1), wxEXPAND, 0);
            column.push_back(field);
        }
        m_cells.push_back(column);
    }
    // The label draws its text from the top: placed in the middle of its
    // cells rather than stretched over them, it reads centred both ways.
    const long centred = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL;
    // The title spans all sample rows; std::max keeps the span at one when the limit is 0, since a
    // wxGBSpan must be at least 1.
    table->Add(new zemHtmlStaticText(this, wxID_ANY, GetColumnAxisTitle(), wxDefaultPosition, wxDefaultSize, centred),
               wxGBPosition(2, 0), wxGBSpan(std::max(m_columnLimit, 1), 1), wxALIGN_CENTRE, 0);
    table->Add(new zemHtmlStaticText(this, wxID_ANY, GetRowAxisTitle(), wxDefaultPosition, wxDefaultSize, centred),
               wxGBPosition(0, 2), wxGBSpan(1, std::max(m_rowLimit, 1)), wxALIGN_CENTRE, 0);

    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->Add(top, 1, wxEXPAND);
    outer->Add(table, 1, wxEXPAND);
    SetSizer(outer);
    Layout();
}

// Returns the selected code, which is one less than the number of samples. A missing list and a
// negative code both give 0.
int zemHugeTablePage::SelectedCount(zemCodedChoice* list)
{
    return list ? std::max(0, int(list->GetCode(0))) : 0;
}

void zemHugeTablePage::SelectCount(zemCodedChoice* list, zemIdType* id, int limit)
{
    if (!list)
        return;
    // A count the list lacks shows as it is stored (one more than the value,
    // as the entries do); the table shows what it can hold.
    const double stored = id ? id->GetValue()->GetDouble() : 0;
    // A stored 4 is shown as "5". A stored 2.5 is no whole count: it is shown as "3.5", while the
    // table takes its size from the clamped count. A missing id counts as 0 and shows "1".
    if (WholeCount(stored))
        list->ShowCode(int64_t(stored), wxString::Format("%d", int(stored) + 1));
    else
        list->ShowCodeAt(-1, zemTableShape::ClampCount(stored, limit), zemIdFormat::CFormat("%g", stored + 1));
}

// The bound keeps the casts to int in SelectCount within range, and the finite test rules out NaN
// and infinity. So 3.0 passes, while 2.5 and 1e9 do not.
bool zemHugeTablePage::WholeCount(double stored)
{
    return std::isfinite(stored) && stored == std::trunc(stored) && std::fabs(stored) < 1e9;
}

// Codes become sample counts here: code 4 means 5 samples. Code that needs a count should take it
// from the shape, not from the lists.
zemTableShape zemHugeTablePage::Shape() const
{
    return zemTableShape(m_rowLimit, m_columnLimit, SelectedCount(m_rowCount) + 1, SelectedCount(m_columnCount) + 1);
}

// Fits the page to the selected counts without touching any number. Hidden fields keep their
// contents, and these are still validated and stored. Before CreateControls has run there is
// nothing to do.
void zemHugeTablePage::UpdateCells()
{
    if (!m_rowCount || !m_columnCount)
        return;
    const zemTableShape shape = Shape();
    {
        // The inner block ends the update lock before Layout runs.
        wxWindowUpdateLocker frozen(this);
        for (int i = 0; i < m_rowLimit; ++i)
            m_rowFields[size_t(i)]->Show(shape.RowAxisShown(i));
        for (int j = 0; j < m_columnLimit; ++j)
            m_columnFields[size_t(j)]->Show(shape.ColumnAxisShown(j));
        for (int i = 0; i < m_rowLimit; ++i)
            for (int j = 0; j < m_columnLimit; ++j)
            {
                zemNumEditInvalid* cell = m_cells[size_t(i)][size_t(j)];
                cell->Show(shape.CellShown(i, j));
                // The corners move with the counts, so the flag is set anew for every cell: a
                // shown corner must hold a value, and a cell that is no longer one may be set to
                // "no value" again.
                cell->SetCanInvalidate(!(shape.CellShown(i, j) && shape.IsCorner(i, j)));
            }
    }
    Layout();
}

// Only the display changes here; the ids keep the old count until Store.
void zemHugeTablePage::OnCountSelected(wxCommandEvent&)
{
    UpdateCells();
}

// The counts and values must be in place before UpdateCells, which takes the shape from the lists
// and applies the corner rule to the loaded cells.
void zemHugeTablePage::Extract()
{
    SelectCount(m_rowCount, FindId(GetRowCountId()), m_rowLimit);
    SelectCount(m_columnCount, FindId(GetColumnCountId()), m_columnLimit);
    // A field without an id shows "no value" and is never stored.
    ForEachField([this](zemNumEditInvalid* field, uint16_t number) {
        zemIdType* id = FindId(number);
        field->SetValue(id ? id->GetValue()->GetDouble() : zemNumberText::INVALID_VALUE);
    });
    UpdateCells();
}

// Checks in three steps: every field must be valid, hidden ones included, then the axes must rise,
// then the shown cells must keep their limits. The first step comes first because the axis check
// reads the fields as numbers. The first failure ends the check.
bool zemHugeTablePage::Validate()
{
    zemNumEditInvalid* bad = nullptr;
    // The test on bad keeps the first invalid field in visiting order, though the walk goes on to
    // the end.
    ForEachField([&bad](zemNumEditInvalid* field, uint16_t) {
        if (!bad && !field->IsValid())
            bad = field;
    });
    if (bad)
        return Refuse(bad, zemTranslate("Please enter a valid number!"));
    // The unit looks values up between the samples: each axis must rise.
    const zemTableShape shape = Shape();
    const struct
    {
        const std::vector<zemNumEditInvalid*>& fields;
        int count;
        wxString title;
    } axes[] = {{m_rowFields, shape.RowCount(), GetRowAxisTitle()},
                {m_columnFields, shape.ColumnCount(), GetColumnAxisTitle()}};
    for (const auto& axis : axes)
    {
        std::vector<double> samples;
        for (zemNumEditInvalid* field : axis.fields)
            samples.push_back(field->GetValue());
        // Takes all samples but passes the selected count along with them. The result is the index
        // of the offending sample, or negative if there is none: 10, 20, 20 with a count of 3
        // gives 2, the field that then gets the focus.
        const int falling = zemFirstSampleNotRising(samples, axis.count);
        if (falling >= 0)
            return Refuse(
                axis.fields[size_t(falling)],
                wxString::Format(zemTranslate("Each %s sample must be greater than the one before it!"), axis.title));
    }
    double minimum = 0, maximum = 0;
    GetCellLimits(minimum, maximum);
    for (int i = 0; i < shape.RowCount(); ++i)
        for (int j = 0; j < shape.ColumnCount(); ++j)
        {
            zemNumEditInvalid* cell = m_cells[size_t(i)][size_t(j)];
            // A "no value" cell shows dashes, which cannot be checked as a number.
            if (cell->IsInvalid())
                continue;
            const zemNumberText::Check check = zemNumberText::CheckText(cell->GetText(), minimum, maximum);
            if (check != zemNumberText::OK)
                return Refuse(cell, zemNumberText::Message(check, minimum, maximum));
        }
    return true;
}

// The focus is set after the message box has closed, because the box takes it while open. The
// result is always false, so that Validate can return it directly.
bool zemHugeTablePage::Refuse(zemNumEditInvalid* field, const wxString& message)
{
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    field->SetFocus();
    return false;
}

// The one place that pairs fields with id numbers, so loading and storing cannot disagree. It goes
// by the sizes of the vectors and so visits nothing before CreateControls.
void zemHugeTablePage::ForEachField(const std::function<void(zemNumEditInvalid*, uint16_t)>& visit)
{
    for (int i = 0; i < int(m_rowFields.size()); ++i)
        visit(m_rowFields[size_t(i)], GetRowValueId(i));
    for (int j = 0; j < int(m_columnFields.size()); ++j)
        visit(m_columnFields[size_t(j)], GetColumnValueId(j));
    for (int i = 0; i < int(m_cells.size()); ++i)
        for (int j = 0; j < int(m_cells[size_t(i)].size()); ++j)
            visit(m_cells[size_t(i)][size_t(j)], GetCellId(i, j));
}

void zemHugeTablePage::StoreCount(zemCodedChoice* list, zemIdType* id)
{
    if (!id || !list)
        return;
    // A count that is no whole number stays as it is until the user picks one.
    if (list->ShowsKeptCode() && !WholeCount(id->GetValue()->GetDouble()))
        return;
    // The code is stored as it is: the entry "5" writes 4.
    id->GetValue()->SetInt(int32_t(list->GetCode(0)));
}

// Does nothing on a read-only page or before the controls exist. It does not check the fields, so
// Validate has to pass first. Hidden fields are written too, and a field without an id is passed
// over.
void zemHugeTablePage::Store()
{
    if (IsReadOnly() || !m_rowCount)
        return;
    StoreCount(m_rowCount, FindId(GetRowCountId()));
    StoreCount(m_columnCount, FindId(GetColumnCountId()));
    ForEachField([this](zemNumEditInvalid* field, uint16_t number) {
        if (zemIdType* id = FindId(number))
            id->GetValue()->SetDouble(field->GetValue());
    });
}

void zemHugeTablePage::Print(zemReport* report, wxProgressDialog*)
{
    // Without a report there is no one to hand a new one to.
    if (report)
        PrintTables(report);
}

// Gathers all texts first and writes them in one call. Edits not yet stored are printed as they
// stand, and a "no value" cell prints its dashes.
zemReport* zemHugeTablePage::PrintTables(zemReport* report)
{
    const bool own = report == nullptr;
    if (own)
        report = zemReport::Create();
    zemTablePrint print;
    if (GetClassInfo())
        print.pageTitle = zemPrintedTitle(GetClassInfo()->GetTitle());
    zemIdType* rowCountId = FindId(GetRowCountId());
    zemIdType* columnCountId = FindId(GetColumnCountId());
    print.rowCountLabel = rowCountId ? rowCountId->GetFullName() : wxString();
    print.columnCountLabel = columnCountId ? columnCountId->GetFullName() : wxString();
    print.rowCountText = m_rowCount ? m_rowCount->GetStringSelection() : wxString();
    print.columnCountText = m_columnCount ? m_columnCount->GetStringSelection() : wxString();
    print.rowAxisTitle = GetRowAxisTitle();
    print.columnAxisTitle = GetColumnAxisTitle();
    // Without controls only the titles and count labels are filled in; with them, the axes and
    // cells go as far as the selected counts.
    if (m_rowCount)
    {
        const zemTableShape shape = Shape();
        for (int i = 0; i < shape.RowCount(); ++i)
            print.rowAxis.push_back(m_rowFields[size_t(i)]->GetText());
        for (int j = 0; j < shape.ColumnCount(); ++j)
            print.columnAxis.push_back(m_columnFields[size_t(j)]->GetText());
        for (int i = 0; i < shape.RowCount(); ++i)
        {
            print.cells.emplace_back();
            for (int j = 0; j < shape.ColumnCount(); ++j)
                print.cells.back().push_back(m_cells[size_t(i)][size_t(j)]->GetText());
        }
    }
    // The last argument tells whether the report was created here, which is when it gets the page
    // title as its heading.
    zemWriteTablePrint(*report, print, own);
    return report;
}
