/*
 * Builds the settings window of a chromatograph's Modbus master and passes its values through a
 * zemChromatForm. LoadSettings reads the master into m_held and shows it; ReadForm lays the
 * controls' values over a copy of m_held, which Validate checks and SaveSettings writes. The masks
 * have no controls in the window: zemEditMaskDialog edits them, and m_held carries them until the
 * save. Which controls exist depends on the model, and the code that shows and reads them allows
 * for missing ones. The last function registers a maker for each window class.
 */
#include "pages/hardware/zemChromatWindows.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "setup/zemModbusMasterBase.h"
#include "ui/controls/zemProgressBar.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Entry i labels components[i] of the form. The tags need zemHtmlStaticText; a plain wxStaticText
// would show them as text.
const char* const kComponentLabels[zemChromatForm::COMPONENTS] = {
    "C<sub>2</sub>H<sub>6</sub>:",   "C<sub>3</sub>H<sub>8</sub>:",   "NC<sub>4</sub>H<sub>10</sub>:",
    "NC<sub>5</sub>H<sub>12</sub>:", "NC<sub>6</sub>H<sub>14</sub>:", "NC<sub>7</sub>H<sub>16</sub>:",
    "NC<sub>8</sub>H<sub>18</sub>:", "NC<sub>9</sub>H<sub>20</sub>:", "NC<sub>10</sub>H<sub>22</sub>:"};
// The stored code is the index plus one: "Continuous" is 1 and "1 Hour" is 9.
const char* const kIntervals[] = {"Continuous", "1 Minute",   "2 Minutes",  "5 Minutes", "10 Minutes",
                                  "15 Minutes", "20 Minutes", "30 Minutes", "1 Hour"};
const char* const kLetters[] = {"a", "b"};

zemCodedChoice* Choice(wxWindow* parent)
{
    return new zemCodedChoice(parent, wxID_ANY);
}

void Add(zemCodedChoice* choice, const wxString& text, long code)
{
    choice->AppendCode(text, code);
}

// A choice the model does not have reads as 0, so ReadForm can ask for every field without looking
// at the model.
long CodeOf(zemCodedChoice* choice)
{
    return choice ? long(choice->GetCode(0)) : 0;
}

void Select(zemCodedChoice* choice, long code)
{
    if (choice)
        choice->ShowCode(code);
}

// The codes 1 and 0 are the form's own values, so they pass in both directions unchanged.
zemCodedChoice* YesNo(wxWindow* parent)
{
    zemCodedChoice* choice = Choice(parent);
    Add(choice, "Yes", 1);
    Add(choice, "No", 0);
    return choice;
}

// A three-cell row: right-aligned label, control, unit text or nothing.
void Row(wxWindow* parent, wxFlexGridSizer* grid, wxWindow* label, wxWindow* control, const wxString& unit)
{
    // Each label stands before its control among the children, as on screen.
    label->MoveBeforeInTabOrder(control);
    grid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
    // The spacer fills the third cell. Without it every later control would slide one cell to the
    // left in the three-column grid.
    if (unit.empty())
        grid->AddSpacer(0);
    else
        grid->Add(new wxStaticText(parent, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
}

wxStaticText* Label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
}
} // namespace

// Only creates the controls; they hold no settings until LoadSettings runs. The master and unit
// pointers are kept for loading and saving, so both must still exist then.
zemChromatWindow::zemChromatWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master,
                                   zemChromatForm::Model model)
    : zemAutoLayoutWnd(parent), m_master(master), m_unit(unit), m_model(model), m_held(model)
{
    const bool d2350 = model == zemChromatForm::DANIEL2350;
    auto* left = new wxFlexGridSizer(3, 5, 5);
    m_config = Choice(this);
    Add(m_config, "A", 0);
    Add(m_config, "B", 1);
    Row(this, left, Label(this, zemTranslate("Chromat Config:")), m_config, wxString());
    m_chromatId = new wxTextCtrl(this, wxID_ANY);
    Row(this, left, Label(this, zemTranslate("Chromat ID:")), m_chromatId, wxString());
    m_readInterval = Choice(this);
    for (int i = 0; i < 9; ++i)
        Add(m_readInterval, kIntervals[i], i + 1);
    Row(this, left, Label(this, zemTranslate("Read Interval:")), m_readInterval, wxString());
    m_delay = new wxTextCtrl(this, wxID_ANY);
    Row(this, left, Label(this, zemTranslate("Delay:")), m_delay, zemTranslate("seconds"));
    // A row for every stream of the unit, up to its eight.
    const int streams = unit ? unit->GetStreamCount() : 0;
    // m_streams[n - 1] belongs to FC stream n. Without a unit there are no stream rows and the
    // list stays empty.
    for (int n = 1; n <= streams; ++n)
    {
        zemCodedChoice* choice = Choice(this);
        // Code 0 stands for no stream, so each other code equals the number in its text.
        Add(choice, zemTranslate("None"), 0);
        for (int j = 1; j <= 9; ++j)
            Add(choice, wxString::Format("GC Stream %d", j), j);
        m_streams.push_back(choice);
        Row(this, left, Label(this, wxString::Format(zemTranslate("FC Stream %d:"), n)), choice, wxString());
    }
    // Either the hardware and software pair or the single GC status is created. Select and CodeOf
    // pass over the choices that are not there.
    if (d2350)
    {
        m_useHardware = YesNo(this);
        Row(this, left, Label(this, zemTranslate("Use Hardware Status:")), m_useHardware, wxString());
        m_useSoftware = YesNo(this);
        Row(this, left, Label(this, zemTranslate("Use Software Status:")), m_useSoftware, wxString());
    }
    else
    {
        m_useGcStatus = YesNo(this);
        Row(this, left, Label(this, zemTranslate("Use GC Status:")), m_useGcStatus, wxString());
    }
    m_useGcStream = YesNo(this);
    Row(this, left, Label(this, zemTranslate("Use GC Stream:")), m_useGcStream, wxString());
    if (d2350)
    {
        m_clearNewData = YesNo(this);
        Row(this, left, Label(this, zemTranslate("Clear New Data Flag:")), m_clearNewData, wxString());
        m_noDataTimeout = new wxTextCtrl(this, wxID_ANY);
        Row(this, left, Label(this, zemTranslate("No data timeout:")), m_noDataTimeout, zemTranslate("seconds"));
    }
    m_interpacketDelay = new wxTextCtrl(this, wxID_ANY);
    Row(this, left, Label(this, "Inter-packet delay:"), m_interpacketDelay, "milliseconds");
    m_timeout = new wxTextCtrl(this, wxID_ANY);
    Row(this, left, Label(this, "Timeout:"), m_timeout, "milliseconds");
    m_retries = new wxTextCtrl(this, wxID_ANY);
    Row(this, left, Label(this, "Retries:"), m_retries, wxString());

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("Component Split"));
    // The controls in the group are children of the static box itself, the parent wxWidgets
    // recommends for windows inside a wxStaticBoxSizer.
    wxWindow* boxParent = box->GetStaticBox();
    auto* split = new wxFlexGridSizer(3, 5, 5);
    m_splitType = Choice(boxParent);
    // Code i reads as C(i+2)+: 0 is "C2+" and 7 is "C9+".
    for (int i = 0; i < 8; ++i)
        Add(m_splitType, wxString::Format("C%d+", i + 2), i);
    Row(boxParent, split, Label(boxParent, zemTranslate("Split Type:")), m_splitType, wxString());
    // One model has no split code. Its m_splitCode is not created, and ReadForm then keeps the
    // value from m_held.
    if (model != zemChromatForm::MAXUM2)
    {
        m_splitCode = new wxTextCtrl(boxParent, wxID_ANY);
        Row(boxParent, split, Label(boxParent, zemTranslate("Split Code:")), m_splitCode, wxString());
    }
    for (int i = 0; i < zemChromatForm::COMPONENTS; ++i)
    {
        m_components[i] = new wxTextCtrl(boxParent, wxID_ANY);
        Row(boxParent, split,
            new zemHtmlStaticText(boxParent, wxID_ANY, zemTranslate(kComponentLabels[i]), wxDefaultPosition,
                                  wxDefaultSize, wxALIGN_RIGHT),
            m_components[i], zemTranslate("%"));
    }
    box->Add(split, 0, wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(box);
    if (d2350)
    {
        auto* buttons = new wxFlexGridSizer(3, 5, 5);
        buttons->AddSpacer(0);
        buttons->Add(new wxButton(this, ID_CONFIGURE_MASKS, zemTranslate("Configure Masks")));
        buttons->AddSpacer(0);
        right->Add(buttons, 0, wxTOP, 10);
        Bind(wxEVT_BUTTON, &zemChromatWindow::OnConfigureMasks, this, ID_CONFIGURE_MASKS);
    }
    auto* columns = new wxFlexGridSizer(2, 10, 10);
    columns->Add(left);
    columns->Add(right);
    SetSizer(columns);
    Layout();
}

void zemChromatWindow::ShowForm(const zemChromatForm& f)
{
    // Anything but "b" shows as A.
    Select(m_config, f.config == "b" ? 1 : 0);
    // ChangeValue sets the text without sending a text event, so filling the window does not look
    // like typing.
    m_chromatId->ChangeValue(f.chromatId);
    m_delay->ChangeValue(f.delay);
    m_interpacketDelay->ChangeValue(f.interpacketDelay);
    m_timeout->ChangeValue(f.timeout);
    m_retries->ChangeValue(f.retries);
    if (m_noDataTimeout)
        m_noDataTimeout->ChangeValue(f.noDataTimeout);
    Select(m_readInterval, f.readInterval);
    // A stream row the form has no value for shows code 1, "GC Stream 1": with two values and four
    // rows, that is rows three and four.
    for (size_t n = 0; n < m_streams.size(); ++n)
        Select(m_streams[n], n < f.streams.size() ? f.streams[n] : 1);
    Select(m_useGcStatus, f.useGcStatus);
    Select(m_useGcStream, f.useGcStream);
    Select(m_useSoftware, f.useSoftwareStatus);
    Select(m_useHardware, f.useHardwareStatus);
    Select(m_clearNewData, f.clearNewData);
    if (m_splitCode)
        m_splitCode->ChangeValue(f.splitCode);
    Select(m_splitType, f.splitType);
    for (int i = 0; i < zemChromatForm::COMPONENTS; ++i)
        m_components[i]->ChangeValue(f.components[i]);
}

zemChromatForm zemChromatWindow::ReadForm() const
{
    // Starting from m_held keeps what has no control here, above all the masks. Text fields the
    // model lacks keep their held value too, while missing choices become 0 through CodeOf.
    zemChromatForm f = m_held;
    f.config = kLetters[CodeOf(m_config) == 1 ? 1 : 0];
    f.chromatId = m_chromatId->GetValue();
    f.delay = m_delay->GetValue();
    f.interpacketDelay = m_interpacketDelay->GetValue();
    f.timeout = m_timeout->GetValue();
    f.retries = m_retries->GetValue();
    if (m_noDataTimeout)
        f.noDataTimeout = m_noDataTimeout->GetValue();
    f.readInterval = CodeOf(m_readInterval);
    // The copy already holds the loaded streams; without the clear, the rows' values would be
    // added after them.
    f.streams.clear();
    for (zemCodedChoice* choice : m_streams)
        f.streams.push_back(CodeOf(choice));
    f.useGcStatus = CodeOf(m_useGcStatus);
    f.useGcStream = CodeOf(m_useGcStream);
    f.useSoftwareStatus = CodeOf(m_useSoftware);
    f.useHardwareStatus = CodeOf(m_useHardware);
    f.clearNewData = CodeOf(m_clearNewData);
    if (m_splitCode)
        f.splitCode = m_splitCode->GetValue();
    f.splitType = CodeOf(m_splitType);
    for (int i = 0; i < zemChromatForm::COMPONENTS; ++i)
        f.components[i] = m_components[i]->GetValue();
    return f;
}

void zemChromatWindow::LoadSettings()
{
    // A new form for the model, so nothing from an earlier load, edited masks included, is left
    // over.
    m_held = zemChromatForm(m_model);
    m_held.Load(*m_master, m_unit ? m_unit->GetIdManager() : nullptr, int(m_streams.size()));
    ShowForm(m_held);
}

// Saves whatever the controls hold; checking them is left to Validate. Masks changed in the dialog
// reach the master here.
void zemChromatWindow::SaveSettings()
{
    ReadForm().Save(*m_master, m_unit ? m_unit->GetIdManager() : nullptr);
}

bool zemChromatWindow::Validate()
{
    // Check returns the text of the complaint, and an empty text means the form is accepted.
    const wxString message = ReadForm().Check();
    if (message.empty())
        return true;
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}

void zemChromatWindow::OnConfigureMasks(wxCommandEvent&)
{
    // The dialog gets the held masks, not the master's, so opening it a second time shows earlier
    // edits that are not saved yet.
    zemEditMaskDialog dialog(this, m_held.softwareMasks, m_held.hardwareMasks);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Reached only after OK, for which the dialog's own Validate must have passed. The results go
    // into m_held alone, and Cancel leaves it as it was.
    for (int n = 0; n < zemChromatForm::SOFTWARE_MASKS; ++n)
        zemChromatForm::ParseMask(dialog.softwareFields[size_t(n)]->GetValue(), m_held.softwareMasks[n]);
    for (int n = 0; n < zemChromatForm::HARDWARE_MASKS; ++n)
        zemChromatForm::ParseMask(dialog.hardwareFields[size_t(n)]->GetValue(), m_held.hardwareMasks[n]);
}

zemEditMaskDialog::zemEditMaskDialog(wxWindow* parent, const uint32_t software[zemChromatForm::SOFTWARE_MASKS],
                                     const uint32_t hardware[zemChromatForm::HARDWARE_MASKS])
    : wxDialog(parent, wxID_ANY, zemTranslate("Edit Masks..."))
{
    CenterDialogOnParent(this);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Each field is also added to the given vector, so fields[n] belongs to mask n although its
    // label says n + 1. OnConfigureMasks relies on this order.
    auto row = [&](const wxString& label, uint32_t value, std::vector<wxTextCtrl*>& fields) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER);
        // Printed unsigned, so a mask with all 32 bits set shows as 4294967295 and not as -1.
        auto* field = new wxTextCtrl(this, wxID_ANY, wxString::Format("%u", unsigned(value)));
        fields.push_back(field);
        grid->Add(field, 0, wxEXPAND);
    };
    for (int n = 0; n < zemChromatForm::HARDWARE_MASKS; ++n)
        row(wxString::Format(zemTranslate("Hardware %d"), n + 1), hardware[n], hardwareFields);
    for (int n = 0; n < zemChromatForm::SOFTWARE_MASKS; ++n)
        row(wxString::Format(zemTranslate("Software %d"), n + 1), software[n], softwareFields);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

bool zemEditMaskDialog::Validate()
{
    std::vector<wxString> hardware, software;
    for (wxTextCtrl* field : hardwareFields)
        hardware.push_back(field->GetValue());
    for (wxTextCtrl* field : softwareFields)
        software.push_back(field->GetValue());
    // Both lists are judged in one call. Hardware comes first here, whereas the constructor takes
    // software first.
    const wxString message = zemChromatForm::CheckMasks(hardware, software);
    if (message.empty())
        return true;
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}

namespace
{
template <class Window> zemValidatedPage* MakeWindow(wxWindow* parent, zemModbusMasterType& type)
{
    // If the unit is not a zemFlowComputer the cast gives null, which zemChromatWindow accepts: it
    // then has no stream rows and loads without an id manager.
    return new Window(parent, dynamic_cast<zemFlowComputer*>(type.GetUnit()), type.GetMaster());
}
} // namespace

// Ties each class name to the function that creates its window. The names are plain strings that
// the compiler cannot check, so renaming a class does not change them.
void zemInstallChromatWindows()
{
    zemRegisterMasterWindowMaker("zemModbusMasterChromatGenericWindow",
                                 &MakeWindow<zemModbusMasterChromatGenericWindow>);
    zemRegisterMasterWindowMaker("zemModbusMasterChromatDaniel2350Window",
                                 &MakeWindow<zemModbusMasterChromatDaniel2350Window>);
    zemRegisterMasterWindowMaker("zemModbusMasterChromatMaxum2Window", &MakeWindow<zemModbusMasterChromatMaxum2Window>);
}
