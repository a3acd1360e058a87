/*
 * Builds a page with a sash pane on the left, holding three trees to drag from, and a container
 * beside it with one hosted sheet page. CreateControls makes the windows, connects the trees to
 * the sheet's drop target and sets the starting options. Option boxes and orientation lists change
 * two option words, which PushOptions hands to the hosted page. The page operations are forwarded
 * to that page, and each tests the pointer first, since it is null before CreateControls or when
 * the page could not be made. Layout runs through DoLayout, guarded by a flag that all pages of
 * this class share.
 */
#include "customcalc/sheet/zemCustomCalc.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/laywin.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemPageContainer.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "ids/zemFCIdManager.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/page/zemPageList.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
// One layout of any such page at a time: laying out the sash pane sizes the
// page, which would lay it out again.
bool g_layingOut = false;

// One check box: its starting state, the option word it belongs to and its bit in that word.
struct OptionBox
{
    int id;
    const char* label;
    bool ticked;
    bool statusWord;
    uint32_t bit;
};
// The position matters: entries 0 to 3 are built under the id tree, 4 and 5 under the status tree,
// and m_boxes uses the same index. The name and read value bits occur twice without a clash,
// because statusWord sends them to separate words.
const OptionBox kBoxes[6] = {
    {zemCustomCalc::ID_ID_NAME, "ID Name", true, false, zemCC_DROP_NAME},
    {zemCustomCalc::ID_READ_VALUE, "Read ID Value", true, false, zemCC_DROP_READ_VALUE},
    {zemCustomCalc::ID_WRITE_VALUE, "Write ID Value", false, false, zemCC_DROP_WRITE_VALUE},
    {zemCustomCalc::ID_ID_UNIT, "ID Unit", true, false, zemCC_DROP_UNIT},
    {zemCustomCalc::ID_STATUS_NAME, "Name", true, true, zemCC_DROP_NAME},
    {zemCustomCalc::ID_STATUS_VALUE, "Value", true, true, zemCC_DROP_READ_VALUE},
};

// Position 0 is vertical and 1 horizontal; OnOrientation tests for 1, so the order of the choices
// must stay.
wxComboBox* Orientation(wxWindow* parent, int id)
{
    const wxString choices[] = {zemTranslate("Vertical"), zemTranslate("Horizontal")};
    auto* box = new wxComboBox(parent, id, choices[0], wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY);
    box->SetSelection(0);
    return box;
}
} // namespace

wxBEGIN_EVENT_TABLE(zemCustomCalc, zemBasePage)
    EVT_SASH_DRAGGED(zemCustomCalc::ID_SASH, zemCustomCalc::OnSashDragged)
    EVT_SIZE(zemCustomCalc::OnSize)
    EVT_CHECKBOX(zemCustomCalc::ID_ID_NAME, zemCustomCalc::OnOptionBox)
    EVT_CHECKBOX(zemCustomCalc::ID_READ_VALUE, zemCustomCalc::OnOptionBox)
    EVT_CHECKBOX(zemCustomCalc::ID_WRITE_VALUE, zemCustomCalc::OnOptionBox)
    EVT_CHECKBOX(zemCustomCalc::ID_ID_UNIT, zemCustomCalc::OnOptionBox)
    EVT_CHECKBOX(zemCustomCalc::ID_STATUS_NAME, zemCustomCalc::OnOptionBox)
    EVT_CHECKBOX(zemCustomCalc::ID_STATUS_VALUE, zemCustomCalc::OnOptionBox)
    EVT_COMBOBOX(zemCustomCalc::ID_ID_ORIENTATION, zemCustomCalc::OnOrientation)
    EVT_COMBOBOX(zemCustomCalc::ID_STATUS_ORIENTATION, zemCustomCalc::OnOrientation)
wxEND_EVENT_TABLE()

zemBasePage* zemCustomCalc::Create()
{
    // The constructor is private, so pages are made here. The new page is empty until
    // CreateControls runs.
    return new zemCustomCalc();
}

zemCustomCalc::~zemCustomCalc()
{
    // The page info is the one thing released by hand; the controls are child windows, which
    // wxWidgets destroys with their parent. It is null when CreateControls never ran.
    if (m_sheetInfo)
        m_sheetInfo->Release();
}

wxCheckBox* zemCustomCalc::GetOptionBox(int id) const
{
    // Returns null for an unknown id, and also for a known one before the boxes are built.
    for (int i = 0; i < 6; ++i)
        if (kBoxes[i].id == id)
            return m_boxes[i];
    return nullptr;
}

wxComboBox* zemCustomCalc::GetOrientationBox(int id) const
{
    return id == ID_ID_ORIENTATION ? m_idOrientation : id == ID_STATUS_ORIENTATION ? m_statusOrientation : nullptr;
}

void zemCustomCalc::CreateControls()
{
    zemFlowComputer* unit = GetUnit();
    m_container = new zemPageContainer(this, true, true);
    // Holds back painting while the panes are assembled; the Thaw further down has to match it.
    Freeze();

    // Made at its default size: GTK's scroll bars of the trees inside fail
    // on a pane only 30 pixels high.
    m_sash = new wxSashLayoutWindow(this, ID_SASH, wxDefaultPosition, wxSize(200, 1000),
                                    wxNO_BORDER | wxSW_3DSASH | wxCLIP_CHILDREN | wxCLIP_SIBLINGS);
    m_sash->SetAlignment(wxLAYOUT_LEFT);
    m_sash->SetOrientation(wxLAYOUT_VERTICAL);
    m_sash->SetDefaultSize(wxSize(200, 1000));
    m_sash->SetSashVisible(wxSASH_RIGHT, true);
    auto* book = new wxNotebook(m_sash, wxID_ANY, wxDefaultPosition, wxSize(200, 1000), wxNB_BOTTOM);

    // Variables: the id tree over its option boxes.
    m_variables = new zemAutoLayoutWnd(book);
    auto* vars = new wxFlexGridSizer(1, 0, 0);
    // Row 0 is the tree, which takes all extra height, while the boxes below keep their own.
    vars->AddGrowableRow(0);
    vars->AddGrowableCol(0);
    m_idTree = new zemIDTree(m_variables, wxID_ANY, wxDefaultPosition, wxSize(150, 300), 0xC809);
    vars->Add(m_idTree, 1, wxEXPAND);
    for (int i = 0; i < 4; ++i)
    {
        m_boxes[i] = new wxCheckBox(m_variables, kBoxes[i].id, zemTranslate(kBoxes[i].label));
        vars->Add(m_boxes[i], 0, wxBOTTOM, 3);
    }
    m_idOrientation = Orientation(m_variables, ID_ID_ORIENTATION);
    vars->Add(m_idOrientation, 0, wxBOTTOM, 3);
    m_variables->SetSizer(vars);
    book->AddPage(m_variables, zemTranslate("Variables"));

    // A sheet reads the columns of data logs only: no time stamp, no identifier, no alarm or audit log.
    m_logTree = new zemLogTree(unit, book, wxID_ANY, false, false, true, false, false);
    book->AddPage(m_logTree, zemTranslate("Log Data"));

    m_statusPanel = new zemAutoLayoutWnd(book);
    // Four rows in one column: the tree, two check boxes and the orientation list. A further
    // control needs a larger row count.
    auto* bits = new wxFlexGridSizer(4, 1, 0, 0);
    bits->AddGrowableRow(0);
    bits->AddGrowableCol(0);
    m_statusTree = new zemStatusBitTree(m_statusPanel, wxID_ANY, wxDefaultPosition, wxSize(150, 300), 9);
    bits->Add(m_statusTree, 1, wxEXPAND);
    for (int i = 4; i < 6; ++i)
    {
        m_boxes[i] = new wxCheckBox(m_statusPanel, kBoxes[i].id, zemTranslate(kBoxes[i].label));
        bits->Add(m_boxes[i], 0, wxBOTTOM, 3);
    }
    m_statusOrientation = Orientation(m_statusPanel, ID_STATUS_ORIENTATION);
    bits->Add(m_statusOrientation, 0, wxBOTTOM, 3);
    m_statusPanel->SetSizer(bits);
    book->AddPage(m_statusPanel, zemTranslate("Status Bits"));

    // GTK's scroll bars fail on a tree squeezed below them while the panes
    // are first laid out.
    m_idTree->SetMinSize(wxSize(100, 100));
    m_statusTree->SetMinSize(wxSize(100, 100));
    m_logTree->SetMinSize(wxSize(100, 100));
    for (wxWindow* pane : {static_cast<wxWindow*>(m_variables), static_cast<wxWindow*>(m_statusPanel)})
        pane->SetMinSize(wxSize(150, 250));
    m_idTree->EnableDrag(true);
    m_idTree->SetSingleSelection(true);
    // Without a unit or its id manager the id tree stays empty, but the page is still built.
    if (unit && unit->GetIdManager())
    {
        m_idTree->SetUnit(unit);
        m_idTree->Fill(*unit->GetIdManager(), ~uint64_t(0), 0, 0xF);
    }

    // The hosted sheet page, read-only where the unit's security locks it.
    m_sheetInfo = CPageClassInfo::Create(HOSTED_PAGE_NUMBER, &zemCustomCalcSetupPage::Create, "zemCustomCalcSetupPage",
                                         zemTranslate("Main Calc Setup"), wxBitmap(), wxString(), 0, false);
    zemBasePage* page = zemCreatePageFor(m_sheetInfo, unit, m_container);
    // Null when the factory gives nothing or a page of another class. The trees are then shown
    // without a drop target, and the forwarding methods do nothing.
    m_sheetPage = dynamic_cast<zemCustomCalcSetupPage*>(page);
    if (m_sheetPage)
    {
        // Passed on before the controls are built, so the hosted page already knows it is printing
        // while it creates them.
        if (IsPrinting())
            m_sheetPage->SetPrinting();
        m_sheetPage->CreateControls();
        m_sheetPage->SetReadOnly(unit && unit->IsItemLocked(uint32_t(m_sheetInfo->GetPageNumber())));
        m_container->SetPage(m_sheetPage);
        // All three trees drop on the same window of the sheet, and the sheet gets the trees in
        // return so that it can tell the sources of a drop apart.
        wxWindow* target = m_sheetPage->GetSheetDropTarget();
        m_idTree->SetDropTarget(target);
        m_logTree->SetDropTarget(target);
        m_statusTree->SetDropTarget(target);
        m_sheetPage->SetDragSourceTrees(m_idTree, m_logTree, m_statusTree);
        // The tree's menu offers the grid too; bits reach the sheet by dragging.
        if (zemCustomCalcGrid* grid = m_sheetPage->GetGrid())
            m_statusTree->AddReciever(zemTranslate("Custom Calc"), grid, false, ~uint64_t(0), 0);
    }
    m_logTree->SetSingleSelection(true);
    m_logTree->SetSingleBranchSelection(true);
    m_statusTree->EnableDrag();
    m_statusTree->SetSingleSelection(true);
    m_statusTree->SetUnit(unit);
    m_statusTree->BuildGroups();
    m_idTree->SetHtmlDragImage(false);
    m_logTree->SetHtmlDragImage(false);
    m_statusTree->SetHtmlDragImage(false);

    // Setting a check box from code sends no event, so the option words are still 0 after this
    // loop. The loop below fills them.
    for (int i = 0; i < 6; ++i)
        m_boxes[i]->SetValue(kBoxes[i].ticked);
    Thaw();
    // DoLayout ignores size events that arrive before the panes exist, so one layout is asked for
    // here.
    DoLayout();
    for (int i = 0; i < 6; ++i)
    {
        // Runs each box through the handler a click would use, so the starting state follows the
        // same rules and reaches the hosted page. This has to come after the starting ticks are
        // set, as the handler reads the box itself.
        wxCommandEvent event(wxEVT_CHECKBOX, kBoxes[i].id);
        event.SetEventObject(m_boxes[i]);
        event.SetInt(m_boxes[i]->GetValue());
        OnOptionBox(event);
    }
}

void zemCustomCalc::PushOptions()
{
    // Both words go out together, whichever changed. Without a hosted page they are only kept in
    // the members.
    if (m_sheetPage)
        m_sheetPage->SetDropOptions(m_idOptions, m_statusOptions);
}

void zemCustomCalc::OnOptionBox(wxCommandEvent& event)
{
    for (int i = 0; i < 6; ++i)
    {
        if (kBoxes[i].id != event.GetId() || !m_boxes[i])
            continue;
        // A reference, so the change below lands directly in the member word.
        uint32_t& word = kBoxes[i].statusWord ? m_statusOptions : m_idOptions;
        // The rule returns the state the box has to show, which may differ from the one the user
        // chose. The box is then corrected, and since SetValue sends no event, the handler is not
        // entered again.
        const bool ticked = zemCustomCalcApplyDropOption(word, kBoxes[i].bit, m_boxes[i]->GetValue());
        if (ticked != m_boxes[i]->GetValue())
            m_boxes[i]->SetValue(ticked);
        PushOptions();
        return;
    }
}

void zemCustomCalc::OnOrientation(wxCommandEvent& event)
{
    wxComboBox* box = GetOrientationBox(event.GetId());
    if (!box)
        return;
    // The orientation is kept in the same word as the option bits of its tree, so both reach the
    // sheet in one value.
    uint32_t& word = event.GetId() == ID_ID_ORIENTATION ? m_idOptions : m_statusOptions;
    zemCustomCalcApplyOrientation(word, box->GetSelection() == 1);
    PushOptions();
}

void zemCustomCalc::OnSashDragged(wxSashEvent& event)
{
    // A drag released outside the allowed range leaves the width as it was.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE || !m_sash)
        return;
    // Only the width comes from the drag. The pane is aligned left, so the layout gives it the
    // full height of the page and the 1000 is just a nominal figure.
    m_sash->SetDefaultSize(wxSize(event.GetDragRect().width, 1000));
    DoLayout();
}

void zemCustomCalc::OnSize(wxSizeEvent&)
{
    DoLayout();
}

void zemCustomCalc::DoLayout()
{
    // Size events can arrive while CreateControls is still running, when one of the windows is
    // null. The flag stops a nested call that the layout itself causes.
    if (!m_sash || !m_container || g_layingOut)
        return;
    g_layingOut = true;
    wxLayoutAlgorithm layout;
    // The sash pane takes its width at the left edge first, then the container fills what remains.
    layout.LayoutWindow(this, m_container);
    g_layingOut = false;
}

void zemCustomCalc::PassEvent(wxEvent& event)
{
    event.Skip();
}

void zemCustomCalc::SetReadOnly(bool readOnly)
{
    // The hosted page shows the banner and refuses the edits, drops included.
    SetReadOnlyFlag(readOnly);
    // Only a lock is passed on. Clearing this page's flag leaves the hosted page as it was, so a
    // lock that CreateControls took from the unit stays in force.
    if (readOnly && m_sheetPage)
        m_sheetPage->SetReadOnly(true);
}

void zemCustomCalc::SetPrinting()
{
    // Covers a call after the controls exist; for an earlier call CreateControls reads the flag
    // and passes it on.
    zemBasePage::SetPrinting();
    if (m_sheetPage)
        m_sheetPage->SetPrinting();
}

void zemCustomCalc::Extract()
{
    if (m_sheetPage)
        m_sheetPage->Extract();
}

wxString zemCustomCalc::SaveView()
{
    // An empty text stands for no hosted page.
    return m_sheetPage ? m_sheetPage->ShownSheetView() : wxString();
}

void zemCustomCalc::RestoreView(const wxString& view)
{
    if (m_sheetPage)
        m_sheetPage->ShowSheetView(view);
}

// Asks for the user's right again at the time of storing. When the page is read-only or the right
// is gone, it returns without storing and without a message.
void zemCustomCalc::Store()
{
    // The tab was offered by the right of the moment the window was built.
    if (m_sheetPage && !IsReadOnly() && zemCheckUserMay(zemUnitAction::EditCustomCalculations))
        m_sheetPage->Store();
}

bool zemCustomCalc::Validate()
{
    // A page without a sheet has nothing to check and passes, so it does not hold up the caller.
    return !m_sheetPage || m_sheetPage->Validate();
}

bool zemCustomCalc::StoreRefused() const
{
    // Without a hosted page nothing was refused, so the answer is false.
    return m_sheetPage && m_sheetPage->StoreRefused();
}

bool zemCustomCalc::CheckAborted() const
{
    return m_sheetPage && m_sheetPage->CheckAborted();
}

uint64_t zemCustomCalc::GetImageSizeBeforeStore()
{
    // Without a sheet the page reports a size of 0.
    return m_sheetPage ? m_sheetPage->GetImageSizeBeforeStore() : 0;
}

void zemCustomCalc::Print(zemReport* report, wxProgressDialog* progress)
{
    if (m_sheetPage)
        m_sheetPage->Print(report, progress);
}

void zemRegisterCustomCalcPageFactories()
{
    zemRegisterPageFactory("zemCustomCalc", &zemCustomCalc::Create);
    // The same class name and factory that CreateControls gives to the hosted page's info.
    zemRegisterPageFactory("zemCustomCalcSetupPage", &zemCustomCalcSetupPage::Create);
}
