/*
 * Builds the dialog from sizers, shows the format the selected blocks have in common, and writes
 * the user's choice back to the sheet. Both directions pass through one zemCustomCalcFormatChoice:
 * LoadSelection spreads what the rules loaded over the controls, and ReadChoice gathers a new one
 * that ApplyFormat hands to the rules. The constructor has to create every control before it calls
 * LoadSelection, which uses them without null tests. The edge boxes also depend on m_edgeSet,
 * which a click or a preset raises and ReadChoice consults.
 */
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"

#include <algorithm>
#include <initializer_list>

#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "common/zemCommon.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ui/controls/zemProgressBar.h"

namespace
{
using C = zemCustomCalcFormatChoice;
constexpr int kGap = 4;

// Lets a list be written in place. The order matters to callers, who pair the entries with codes
// or with enum values by their index.
wxArrayString Strings(std::initializer_list<wxString> list)
{
    wxArrayString out;
    for (const wxString& s : list)
        out.Add(s);
    return out;
}

wxColour ToColour(const uint8_t rgb[3])
{
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

// Only red, green and blue are kept; alpha is dropped. Three bytes sent through ToColour and back
// come out unchanged.
void FromColour(const wxColour& colour, uint8_t rgb[3])
{
    rgb[0] = colour.Red();
    rgb[1] = colour.Green();
    rgb[2] = colour.Blue();
}

wxCheckBox* TriBox(wxWindow* parent, const wxString& label)
{
    // Three states to show, two for the user to choose.
    return new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE | wxALIGN_RIGHT);
}

// The inverse of ToBox. The default branch is the plain unchecked state.
int FromBox(const wxCheckBox* box)
{
    switch (box->Get3StateValue())
    {
    case wxCHK_CHECKED:
        return C::CHECKED;
    case wxCHK_UNDETERMINED:
        return C::UNDETERMINED;
    default:
        return C::UNCHECKED;
    }
}

// A state other than CHECKED or UNDETERMINED clears the box. Set3StateValue sends no checkbox
// event, so filling a box from the program never runs the handler that marks an edge as set by the
// user.
void ToBox(wxCheckBox* box, int state)
{
    box->Set3StateValue(state == C::CHECKED        ? wxCHK_CHECKED
                        : state == C::UNDETERMINED ? wxCHK_UNDETERMINED
                                                   : wxCHK_UNCHECKED);
}

// The user can pick an entry but not type one. The height of -1 leaves the row height to the
// toolkit.
wxComboBox* ReadOnlyCombo(wxWindow* parent, int id, int width, const wxArrayString& entries)
{
    return new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxSize(width, -1), entries, wxCB_READONLY);
}

// A list whose entries carry the values they write.
zemCodedChoice* CodedCombo(wxWindow* parent, int width, const wxArrayString& entries, const uint8_t* codes)
{
    // codes needs at least as many elements as entries, since the two are paired by index: in the
    // width list entry 2, "3", carries widths[2], which is 3.
    auto* box = new zemCodedChoice(parent, wxID_ANY, wxSize(width, -1));
    for (size_t i = 0; i < entries.size(); ++i)
        box->AppendCode(entries[i], codes[i]);
    return box;
}

// The line has proportion 1, so it takes the width the label leaves; lineWidth is only what it
// asks for at the start.
void Heading(wxWindow* parent, wxSizer* sizer, const wxString& text, int lineWidth)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    row->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxSize(lineWidth, -1)), 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, kGap);
}

// The common width of 130 makes the controls behind the labels start at the same x in the text
// grid and in the cell row, although these are separate sizers.
wxStaticText* RightLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(130, -1), wxALIGN_RIGHT);
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(zemCustomCalcFormatDlg, wxDialog)
    EVT_BUTTON(wxID_OK, zemCustomCalcFormatDlg::OnOK)
    EVT_CHECKBOX(zemCustomCalcFormatDlg::ID_TEXT_COLOUR_OPTION, zemCustomCalcFormatDlg::OnTextColourOption)
    EVT_CHECKBOX(zemCustomCalcFormatDlg::ID_CELL_COLOUR_OPTION, zemCustomCalcFormatDlg::OnCellColourOption)
    EVT_CHECKBOX(zemCustomCalcFormatDlg::ID_BORDER_COLOUR_OPTION, zemCustomCalcFormatDlg::OnBorderColourOption)
    EVT_COMBOBOX(zemCustomCalcFormatDlg::ID_PRESETS, zemCustomCalcFormatDlg::OnPreset)
wxEND_EVENT_TABLE()
// clang-format on

zemCustomCalcFormatDlg::zemCustomCalcFormatDlg(wxWindow* parent, zemCustomCalcSheet& sheet,
                                               const std::vector<zemCustomCalcRange>& blocks)
    : wxDialog(parent, wxID_ANY, zemTranslate("Format Cells"), wxDefaultPosition, wxSize(310, 410),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_sheet(sheet), m_blocks(blocks)
{
    CenterDialogOnParent(this);
    auto* top = new wxBoxSizer(wxVERTICAL);

    Heading(this, top, zemTranslate("Text:"), 258);
    auto* styles = new wxBoxSizer(wxHORIZONTAL);
    m_bold = TriBox(this, zemTranslate("Bold"));
    m_italic = TriBox(this, zemTranslate("Italic"));
    styles->Add(m_bold, 0, wxRIGHT, 20);
    styles->Add(m_italic, 0);
    top->Add(styles, 0, wxLEFT | wxRIGHT, 20);

    // The order of both lists has to match HORIZONTAL_CODES and VERTICAL_CODES: entry i writes
    // code i, so a new or moved entry needs the same change there.
    const wxArrayString horizontal = Strings({zemTranslate("Left"), zemTranslate("Center"), zemTranslate("Right")});
    const wxArrayString vertical = Strings({zemTranslate("Top"), zemTranslate("Middle"), zemTranslate("Bottom")});
    auto* text = new wxFlexGridSizer(2, kGap, kGap);
    m_horizontal = CodedCombo(this, 90, horizontal, C::HORIZONTAL_CODES);
    m_vertical = CodedCombo(this, 90, vertical, C::VERTICAL_CODES);
    m_textColour = new wxColourPickerCtrl(this, wxID_ANY, *wxBLACK);
    // The box without a label beside a picker says whether that colour is part of the choice; its
    // handler greys the picker when it is off. The cell and border rows work the same way.
    m_textOption = new wxCheckBox(this, ID_TEXT_COLOUR_OPTION, wxString());
    text->Add(RightLabel(this, zemTranslate("Horizontal Alignment:")), 0, wxALIGN_CENTER_VERTICAL);
    text->Add(m_horizontal);
    text->Add(RightLabel(this, zemTranslate("Vertical Alignment:")), 0, wxALIGN_CENTER_VERTICAL);
    text->Add(m_vertical);
    auto* textColourRow = new wxBoxSizer(wxHORIZONTAL);
    textColourRow->Add(m_textColour, 0, wxRIGHT, kGap);
    textColourRow->Add(m_textOption, 0, wxALIGN_CENTER_VERTICAL);
    text->Add(RightLabel(this, zemTranslate("Colour:")), 0, wxALIGN_CENTER_VERTICAL);
    text->Add(textColourRow);
    top->Add(text, 0, wxALL, kGap);

    Heading(this, top, zemTranslate("Cell:"), 268);
    auto* cell = new wxBoxSizer(wxHORIZONTAL);
    m_cellColour = new wxColourPickerCtrl(this, wxID_ANY, *wxWHITE);
    m_cellOption = new wxCheckBox(this, ID_CELL_COLOUR_OPTION, wxString());
    cell->Add(RightLabel(this, zemTranslate("Colour:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    cell->Add(m_cellColour, 0, wxRIGHT, kGap);
    cell->Add(m_cellOption, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(cell, 0, wxALL, kGap);

    Heading(this, top, zemTranslate("Border:"), 253);
    auto* border = new wxBoxSizer(wxHORIZONTAL);
    const uint8_t widths[] = {1, 2, 3, 4, 5};
    m_width = CodedCombo(this, 60, Strings({"1", "2", "3", "4", "5"}), widths);
    m_borderColour = new wxColourPickerCtrl(this, wxID_ANY, wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));
    m_borderOption = new wxCheckBox(this, ID_BORDER_COLOUR_OPTION, wxString());
    border->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Width:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    border->Add(m_width, 0, wxRIGHT, 2 * kGap);
    border->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Colour:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    border->Add(m_borderColour, 0, wxRIGHT, kGap);
    border->Add(m_borderOption, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(border, 0, wxALL, kGap);

    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    // The order has to follow zemCustomCalcFormatRules::Preset, since OnPreset casts the selected
    // index straight to it: "Outline" is entry 2 and becomes Preset(2).
    const wxArrayString presets = Strings({zemTranslate("None"), zemTranslate("All"), zemTranslate("Outline"),
                                           zemTranslate("Outline + Horizontal"), zemTranslate("Outline + Vertical"),
                                           zemTranslate("Horizontal"), zemTranslate("Vertical")});
    m_presets = ReadOnlyCombo(this, ID_PRESETS, 100, presets);
    presetRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Presets:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   kGap);
    presetRow->Add(m_presets);
    top->Add(presetRow, 0, wxALL, kGap);

    auto* edgesArea = new wxBoxSizer(wxHORIZONTAL);
    auto* edges = new wxFlexGridSizer(2, kGap, 2 * kGap);
    // The order follows the Edge enum. The same index i then serves names, m_edges, m_edgeSet and
    // the edges of the choice.
    const char* const names[BOX_COUNT] = {"Left", "Right", "Top", "Bottom", "Vertical", "Horizontal"};
    for (int i = 0; i < BOX_COUNT; ++i)
    {
        m_edges[i] = TriBox(this, zemTranslate(names[i]));
        // The index is captured by value because i is gone when the click comes. A click counts as
        // a user's decision even if a later click brings the box back to the state it was loaded
        // with. Skip lets other handlers see the event.
        m_edges[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent& event) {
            m_edgeSet[i] = true;
            event.Skip();
        });
        edges->Add(m_edges[i], 0, wxALIGN_RIGHT);
    }
    edgesArea->Add(edges, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    edgesArea->Add(new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(120, 100), wxBORDER_SUNKEN));
    top->Add(edgesArea, 0, wxALL, kGap);

    top->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxSize(285, -1)), 0, wxEXPAND | wxALL, kGap);
    if (wxSizer* buttons = CreateButtonSizer(wxOK | wxCANCEL))
        top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kGap);
    SetSizer(top);

    // Comes after the last control is made, and before the best size is taken, so that an added
    // "Mixed" entry is already in its list by then.
    LoadSelection();
    Layout();
    // The fixed size, or what this theme's fonts need when that is more.
    const wxSize best = GetBestSize();
    SetSize(wxSize(std::max(310, best.x), std::max(410, best.y)));
}

// Adds the "Mixed" entry only when it is needed, so a selection with one common value doesn't
// offer it. The Offers test keeps a second LoadSelection from adding it twice.
void zemCustomCalcFormatDlg::SelectOrMixed(zemCodedChoice* box, int code)
{
    if (code == C::MIXED && !box->Offers(C::MIXED))
        box->AppendCode(zemTranslate("Mixed"), C::MIXED);
    box->ShowCode(code);
}

void zemCustomCalcFormatDlg::LoadSelection()
{
    // The first entries are chosen before the test for blocks, so that the lists show something
    // even when no blocks were given and nothing is loaded.
    m_horizontal->SetSelection(0);
    m_vertical->SetSelection(0);
    m_width->SetSelection(0);
    m_presets->SetSelection(0);
    if (m_blocks.empty())
        return;
    const C choice = zemCustomCalcFormatRules::Load(m_sheet, m_blocks);
    m_textColour->SetColour(ToColour(choice.textColour));
    m_cellColour->SetColour(ToColour(choice.cellColour));
    m_borderColour->SetColour(ToColour(choice.borderColour));
    m_textOption->SetValue(choice.setTextColour);
    m_cellOption->SetValue(choice.setCellColour);
    m_borderOption->SetValue(choice.setBorderColour);
    // SetValue sends no event, so the option handlers don't run here; the pickers are enabled by
    // hand to agree with their boxes.
    m_textColour->Enable(choice.setTextColour);
    m_cellColour->Enable(choice.setCellColour);
    m_borderColour->Enable(choice.setBorderColour);
    ToBox(m_bold, choice.bold);
    ToBox(m_italic, choice.italic);
    // Shows a summary only: m_edgeSet is not raised here, so a box the user leaves alone is not
    // read back as a choice.
    for (int i = 0; i < BOX_COUNT; ++i)
        ToBox(m_edges[i], choice.edges[i]);
    SelectOrMixed(m_horizontal, choice.horizontal);
    SelectOrMixed(m_vertical, choice.vertical);
    SelectOrMixed(m_width, choice.width);
}

// Reads the controls without changing them. The colours are read even where the option is off; the
// setTextColour, setCellColour and setBorderColour flags tell whether they count.
zemCustomCalcFormatChoice zemCustomCalcFormatDlg::ReadChoice() const
{
    C choice;
    choice.bold = FromBox(m_bold);
    choice.italic = FromBox(m_italic);
    choice.horizontal = int(m_horizontal->GetCode(C::MIXED));
    choice.vertical = int(m_vertical->GetCode(C::MIXED));
    choice.width = int(m_width->GetCode(C::MIXED));
    choice.setTextColour = m_textOption->GetValue();
    choice.setCellColour = m_cellOption->GetValue();
    choice.setBorderColour = m_borderOption->GetValue();
    FromColour(m_textColour->GetColour(), choice.textColour);
    FromColour(m_cellColour->GetColour(), choice.cellColour);
    FromColour(m_borderColour->GetColour(), choice.borderColour);
    // With the left box loaded as checked and only the right one clicked, the left edge is read as
    // UNDETERMINED and the right one as its box shows.
    for (int i = 0; i < BOX_COUNT; ++i)
        choice.edges[i] = m_edgeSet[i] ? FromBox(m_edges[i]) : int(C::UNDETERMINED);
    return choice;
}

bool zemCustomCalcFormatDlg::ApplyFormat()
{
    // Cleared first, so that nothing of an earlier call is left in GetChangedCells.
    m_changed.clear();
    return zemCustomCalcFormatRules::Apply(m_sheet, m_blocks, ReadChoice(), &m_changed);
}

// The result of ApplyFormat is ignored on purpose of the return value: false there only says that
// no undo entry was added, and that must not keep the dialog open.
bool zemCustomCalcFormatDlg::TransferDataFromWindow()
{
    ApplyFormat();
    return true;
}

// Validates, writes and closes in the order wxDialog itself uses. The event is not skipped, so the
// base class doesn't run its own handler and write a second time.
void zemCustomCalcFormatDlg::OnOK(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    if (IsModal())
        EndModal(wxID_OK);
    else
    {
        // A modeless dialog is only hidden, not destroyed: its owner can still read the return
        // code and GetChangedCells.
        SetReturnCode(wxID_OK);
        Hide();
    }
}

// A greyed picker keeps its colour, so switching the option off and on again brings the same
// colour back.
void zemCustomCalcFormatDlg::OnTextColourOption(wxCommandEvent&)
{
    m_textColour->Enable(m_textOption->GetValue());
}

void zemCustomCalcFormatDlg::OnCellColourOption(wxCommandEvent&)
{
    m_cellColour->Enable(m_cellOption->GetValue());
}

void zemCustomCalcFormatDlg::OnBorderColourOption(wxCommandEvent&)
{
    m_borderColour->Enable(m_borderOption->GetValue());
}

void zemCustomCalcFormatDlg::OnPreset(wxCommandEvent&)
{
    // GetSelection gives -1 when nothing is selected; the range test has to stand before the cast
    // to Preset.
    const int preset = m_presets->GetSelection();
    if (preset < 0 || preset >= zemCustomCalcFormatRules::PRESET_COUNT)
        return;
    // A fresh choice, so the result depends on the preset alone and not on what the edge boxes
    // show at the moment.
    C choice;
    zemCustomCalcFormatRules::ApplyPreset(zemCustomCalcFormatRules::Preset(preset), choice);
    for (int i = 0; i < BOX_COUNT; ++i)
    {
        ToBox(m_edges[i], choice.edges[i]);
        // Set for all edges, also those the preset leaves unchecked: otherwise ReadChoice would
        // read them as undetermined and their removal would be lost.
        m_edgeSet[i] = true;
    }
}
