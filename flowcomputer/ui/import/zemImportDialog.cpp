/*
 * Lets parts of a source setup be dragged onto matching parts of the open setup and imported on
 * OK. A source is a copy of the open setup or a loaded file, kept with its own part objects under
 * a coloured label. Starting a drag fills m_dragged, hovering selects the rows under the pointer,
 * and a drop attaches the dragged parts to the selected targets and lists those in m_chosen.
 * Validate then imports the chosen parts by priority, after a snapshot that can undo a failed run.
 * Loading a file borrows the unit's setup pointer for a while, so the open setup's custom ids are
 * registered again afterwards.
 */
#include "ui/import/zemImportDialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "common/zemCommon.h"
#include "ids/zemIdType.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/import/zemImportParts.h"
#include "unit/zemFlowComputer.h"

namespace
{
wxString ChooseSetupFile(wxWindow* parent)
{
    wxFileDialog dialog(parent, zemTranslate("Load setup file..."), wxString(), wxString(),
                        "Setup File (*.t36)|*.t36|Setup File (*.zem)|*.zem|All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
// Returns an empty path when the user cancels, which OnLoad takes as nothing to load. Setting a
// null chooser brings the file dialog back.
zemImportFileChooser g_chooser = &ChooseSetupFile;

// Null for an invalid item and for a row without a part, such as a source's label. The cast finds
// only the exact data type that AppendEntry attaches.
zemImportBlock* PartOf(zemTreeListCtrl* tree, const wxTreeItemId& item)
{
    auto* data = item.IsOk() ? dynamic_cast<zemTreeDataPtr<zemImportBlock*>*>(tree->GetItemData(item)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

zemTreeListCtrl* MakeTree(wxWindow* parent, wxWindowID id)
{
    // The root is hidden, so the source labels and the groups appear as top-level rows. Multiple
    // selection is what lets one drag carry several parts.
    const long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_MULTIPLE | wxTR_HIDE_ROOT |
                       wxTR_FULL_ROW_HIGHLIGHT | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN;
    auto* tree = new zemTreeListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style);
    tree->AddColumn("dummy", 100, wxALIGN_LEFT, -1, true, false);
    tree->AddRoot("ROOT");
    return tree;
}

// The setup as it was before an import, so a failed import leaves nothing
// behind: its blocks in the file form, the working values of its presets and
// the values its preset block keeps.
class SetupSnapshot
{
public:
    // Failure is not thrown but kept in m_saved and m_error, so the caller has to ask IsSaved
    // before it changes the setup.
    explicit SetupSnapshot(zemSetupData* setup) : m_setup(setup)
    {
        // Cleared so that the message shows an error of this attempt and not one left from
        // earlier.
        errno = 0;
        m_path = wxFileName::CreateTempFileName("zemImport");
        if (m_path.empty())
        {
            m_error = wxString::Format(zemTranslate("No temporary file could be made in %s: %s"),
                                       wxFileName::GetTempDir(), wxSysErrorMsgStr(errno));
            return;
        }
        zemFileOut* out = CFileOut::Create();
        if (out)
        {
            out->SetTyped(true);
            errno = 0;
            bool written = out->Open(m_path, 1) && setup->SaveCurrentBlocks(*out);
            // Close stands first in the expression so that it runs even after a failed write, and
            // it is told of the failure. The copy counts as saved only if open, save and close all
            // succeeded.
            written = out->Close(!written) && written;
            // Taken before Release, which could overwrite it. If it is still 0, the failure was no
            // system error and the message says so in general words.
            const int error = errno;
            out->Release();
            m_saved = written;
            if (!written)
                m_error =
                    wxString::Format(zemTranslate("%s could not be written: %s"), m_path,
                                     error ? wxSysErrorMsgStr(error) : zemTranslate("the setup could not be saved"));
        }
        else
            m_error = zemTranslate("Not enough memory.");
        if (auto* presets = dynamic_cast<zemPresetDataBlock*>(setup->FindBlock(zemMakeTag("PRST"))))
        {
            // The entries are built before they are counted. Each id's working value and the value
            // kept by the preset block are copied separately, as the two can differ.
            presets->BuildEntries();
            for (size_t i = 0; i < presets->GetEntryCount(); ++i)
                if (zemIdType* id = presets->GetEntry(i).id)
                {
                    m_values.emplace_back(id, *id->GetValue());
                    m_stored.emplace_back(id, presets->GetEntry(i).value);
                }
        }
    }
    ~SetupSnapshot()
    {
        // Goes by the path and not by m_saved: the temporary file exists even when writing to it
        // failed.
        if (!m_path.empty())
            wxRemoveFile(m_path);
    }
    bool IsSaved() const { return m_saved; }
    // Why the setup could not be kept aside; empty when it was.
    const wxString& GetError() const { return m_error; }
    // The order matters: the blocks come back from the file first, then the working values, then
    // the preset block's own values. The preset block is looked up after the blocks are restored
    // instead of being remembered from the constructor.
    void Restore()
    {
        if (m_saved)
        {
            zemFileInPtr in(CFileIn::Create());
            if (in && in->OpenFile(m_path))
                m_setup->RestoreCurrentBlocks(*in);
        }
        for (auto& [id, value] : m_values)
            id->GetValue()->CopyFrom(value);
        // The file form holds the working values: the values last exchanged
        // with the unit come back apart, or the next Upload would record none
        // of the edits made before the import.
        if (auto* presets = dynamic_cast<zemPresetDataBlock*>(m_setup->FindBlock(zemMakeTag("PRST"))))
        {
            presets->BuildEntries();
            for (auto& [id, value] : m_stored)
                if (zemIdValue* stored = presets->GetValue(id))
                    *stored = value;
        }
    }

private:
    zemSetupData* m_setup;
    wxString m_path;
    bool m_saved = false;
    wxString m_error;
    // Pairs of an id and a copy of its value: m_values has the working values, m_stored those of
    // the preset block.
    std::vector<std::pair<zemIdType*, zemIdValue>> m_values, m_stored;
};
} // namespace

void zemSetImportFileChooser(zemImportFileChooser chooser)
{
    g_chooser = chooser ? chooser : &ChooseSetupFile;
}

zemNewImportDialog::Source::~Source()
{
    // Sub-parts before the groups that made them, the setup last.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        delete *it;
    delete setup;
}

zemNewImportDialog::zemNewImportDialog(wxWindow* parent, zemFlowComputer* unit)
    : wxDialog(parent, wxID_ANY, zemTranslate("Import..."), wxDefaultPosition, wxSize(640, 480),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_setup(unit ? unit->GetSetupData() : nullptr), m_unit(unit)
{
    CenterDialogOnParent(this);

    auto* buttons = new wxFlexGridSizer(4, 5, 5);
    buttons->Add(new wxButton(this, ID_LOAD, zemTranslate("Import...")), 1, wxEXPAND);
    auto* trees = new wxFlexGridSizer(2, 5, 5);
    trees->AddGrowableCol(0, 1);
    trees->AddGrowableCol(1, 1);
    trees->AddGrowableRow(0, 1);
    m_sourceTree = MakeTree(this, ID_SOURCE_TREE);
    m_currentTree = MakeTree(this, ID_CURRENT_TREE);
    trees->Add(m_sourceTree, 1, wxEXPAND);
    trees->Add(m_currentTree, 1, wxEXPAND);
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableRow(1, 1);
    grid->Add(buttons, 1, wxEXPAND);
    grid->Add(trees, 1, wxEXPAND);
    grid->Add(CreateButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(outer);
    Layout();

    if (m_setup)
    {
        // A copy of the setup as it is now: its parts can be dropped on
        // other parts of the setup itself.
        uint32_t size = 0;
        // The copy is made by writing the setup to an image and reading that into a new object, so
        // its parts share no blocks with the open setup. The image is freed here, while the copy
        // passes to the source that FillTree makes.
        if (uint8_t* image = m_setup->BuildImage(&size))
        {
            auto* copy = new zemSetupData(m_setup->GetUnit());
            copy->ReadTheSetup(image, size, false);
            free(image);
            FillTree(zemTranslate("Current"), copy, *wxRED);
        }
        // These parts work on the open setup itself and are the possible drop targets.
        CreateBlocks(m_currentTree, m_currentTree->GetRootItem(), m_setup, m_currentParts, true);
    }

    Bind(wxEVT_BUTTON, &zemNewImportDialog::OnLoad, this, ID_LOAD);
    m_sourceTree->Bind(wxEVT_TREE_BEGIN_DRAG, &zemNewImportDialog::OnBeginDrag, this);
    m_sourceTree->Bind(wxEVT_TREE_END_DRAG, &zemNewImportDialog::OnDrop, this);
    // The tree's item area is a child window; during a drag it also reports
    // the motion outside the tree.
    for (wxWindow* child : m_sourceTree->GetChildren())
        child->Bind(wxEVT_MOTION, &zemNewImportDialog::OnDragOver, this);
}

zemNewImportDialog::~zemNewImportDialog()
{
    // The parts that MarkBlock added are deleted here; their sub-parts were put into
    // m_currentParts and go with the next loop.
    for (auto it = m_added.rbegin(); it != m_added.rend(); ++it)
        delete *it;
    for (auto it = m_currentParts.rbegin(); it != m_currentParts.rend(); ++it)
        delete *it;
    // Cleared by hand because members are destroyed only after this body: the source setups must
    // be gone before the open setup's custom ids are registered for the last time.
    m_sources.clear();
    RegisterCurrentCustomIds();
}

// Every part made here ends up in the caller's list, which owns it. A group is listed before its
// sub-parts, so deleting the list backwards removes the sub-parts first.
void zemNewImportDialog::CreateBlocks(zemTreeListCtrl* tree, const wxTreeItemId& parent, zemSetupData* setup,
                                      std::vector<zemImportBlock*>& parts, bool inCurrentTree)
{
    zemImportBlock* groups[] = {new zemImportLogging(setup), new zemImportGeneral(setup), new zemImportStreams(setup)};
    for (zemImportBlock* group : groups)
    {
        // Has to come before AddToImportTree, since AppendEntry adds no row while the part has no
        // tree.
        group->SetWindows(this, tree);
        parts.push_back(group);
        for (zemImportBlock* part : group->AddToImportTree(parent, inCurrentTree))
            parts.push_back(part);
    }
}

// Takes ownership of the setup: the Source made here deletes it together with its parts.
void zemNewImportDialog::FillTree(const wxString& label, zemSetupData* setup, const wxColour& colour)
{
    m_sources.push_back(std::make_unique<Source>());
    Source& source = *m_sources.back();
    source.setup = setup;
    source.label = m_sourceTree->AppendItem(m_sourceTree->GetRootItem(), label);
    m_sourceTree->SetItemTextColour(source.label, colour);
    CreateBlocks(m_sourceTree, source.label, setup, source.parts, false);
    for (zemImportBlock* part : source.parts)
    {
        // The part keeps the colour too, because a drop paints the target's row with the colour of
        // the dragged part.
        part->SetColour(colour);
        if (part->GetTreeItem().IsOk())
            m_sourceTree->SetItemTextColour(part->GetTreeItem(), colour);
    }
}

// Needed after another setup was read and once more when the dialog goes, so that the registered
// custom ids are those of the open setup. Does nothing without a setup or without a custom ids
// block.
void zemNewImportDialog::RegisterCurrentCustomIds()
{
    auto* ids = m_setup ? dynamic_cast<zemCustomIdsBlock*>(m_setup->FindBlock(zemMakeTag("IDS "))) : nullptr;
    if (!ids)
        return;
    ids->RegisterAnew();
}

// Shows its own message only if the file can't be opened. On success the new setup belongs to a
// source in the tree; on failure the source tree is unchanged.
bool zemNewImportDialog::LoadFile(const wxString& path)
{
    if (!m_unit)
        return false;
    zemFileInPtr file(CFileIn::Create());
    if (!file || !file->OpenFile(path))
    {
        zemMessageBox(wxString::Format(zemTranslate("Error loading %s"), path), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                      this);
        return false;
    }
    auto* setup = new zemSetupData(m_unit);
    zemSetupData* saved = m_unit->GetSetupData();
    // The unit's reader fills the unit's setup: it reads into the new one,
    // and the unit gets its own back on every way out.
    struct Restore
    {
        zemFlowComputer* unit;
        zemSetupData* setup;
        ~Restore() { unit->SetSetupData(setup); }
    } restore{m_unit, saved};
    m_unit->SetSetupData(setup);
    const bool read = m_unit->LoadConfigFile(file.get(), zemVersionNumber(zemFlowComputer::BLOCKS_ONLY_VERSION));
    // Put back at once and not left to the guard, since the steps below should already find the
    // unit with its own setup. The guard sets the same pointer again on return.
    m_unit->SetSetupData(saved);
    // Stands before the test of the result, as a read that failed halfway may have registered ids
    // as well.
    RegisterCurrentCustomIds();
    if (!read)
    {
        // No source owns the setup yet, so it is deleted here.
        delete setup;
        return false;
    }
    FillTree(wxFileName(path).GetFullName(), setup, *wxBLUE);
    return true;
}

// Turns a selection into parts. A selected leaf gives its own part, and a selected row with
// children stands for all parts below it, but not for itself.
std::vector<zemImportBlock*> zemNewImportDialog::GetSelectedBlocks(zemTreeListCtrl* tree)
{
    std::vector<zemImportBlock*> parts;
    wxArrayTreeItemIds selected;
    tree->GetSelections(selected);
    for (size_t i = 0; i < selected.size(); ++i)
    {
        const wxTreeItemId& entry = selected[i];
        if (!tree->HasChildren(entry))
        {
            if (zemImportBlock* part = PartOf(tree, entry))
                parts.push_back(part);
            continue;
        }
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree->GetFirstChild(entry, cookie);
        // If the selection goes on into the row's children, only the selected children count. With
        // children A, B and C, selecting the row alone gives A, B and C, while selecting the row,
        // A and B gives A and B. The test needs the selection to be listed in tree order.
        if (i + 1 < selected.size() && selected[i + 1] == first)
            continue;
        // Every entry of the subtree below, depth first.
        const size_t below = tree->GetChildrenCount(entry, true);
        wxTreeItemId item = entry;
        // The count ends the walk: GetNext would otherwise run on into the rows after the subtree.
        for (size_t n = 0; n < below; ++n)
        {
            item = tree->GetNext(item);
            if (!item.IsOk())
                break;
            if (zemImportBlock* part = PartOf(tree, item))
                parts.push_back(part);
        }
    }
    return parts;
}

// The row under the pointer must hold a part, so a source's label can't start a drag. What is
// dragged is the whole selection, and m_dragged only borrows the parts from their source.
bool zemNewImportDialog::BeginDrag(const wxTreeItemId& item)
{
    if (!PartOf(m_sourceTree, item))
        return false;
    m_dragged = GetSelectedBlocks(m_sourceTree);
    return true;
}

// Takes a point in the current tree's client coordinates. True only over a row, so the empty space
// below the last row does not count.
bool zemNewImportDialog::IsInCurrentTree(const wxPoint& point, wxTreeItemId* item) const
{
    if (!wxRect(m_currentTree->GetClientSize()).Contains(point))
        return false;
    *item = m_currentTree->HitTest(point);
    return item->IsOk();
}

// Selects what a drop at this point would reach and tells whether any of it matches a dragged
// part. The selection is more than a highlight: DropOnCurrentTree reads its targets from it.
bool zemNewImportDialog::HoverCurrentTree(const wxPoint& point)
{
    wxTreeItemId item;
    if (!IsInCurrentTree(point, &item))
        return false;
    m_currentTree->UnselectAll();
    // An expanded row is selected together with the rows down to its last child, so the children
    // are seen as selected one by one. A collapsed row is selected alone and stands for everything
    // below it.
    if (m_currentTree->HasChildren(item) && m_currentTree->IsExpanded(item))
        m_currentTree->SelectItem(item, m_currentTree->GetLastChild(item), false);
    else
        m_currentTree->SelectItem(item, wxTreeItemId(), false);
    for (zemImportBlock* candidate : GetSelectedBlocks(m_currentTree))
        for (zemImportBlock* dragged : m_dragged)
            if (candidate->IsSameAs(dragged))
                return true;
    return false;
}

void zemNewImportDialog::DropOnCurrentTree(const wxPoint& point)
{
    wxTreeItemId hit;
    if (IsInCurrentTree(point, &hit))
    {
        // Called for its selection, its answer is not needed: the loops below test each pair
        // themselves.
        HoverCurrentTree(point);
        for (zemImportBlock* target : GetSelectedBlocks(m_currentTree))
        {
            for (zemImportBlock* dragged : m_dragged)
            {
                if (!target->IsSameAs(dragged))
                    continue;
                // A target that accepts the part but holds no source afterwards is not listed, as
                // ImportChosen would have nothing to import for it.
                if (target->AttachSource(dragged, this) && target->HasSource())
                {
                    m_chosen.push_back(target);
                    if (target->GetTreeItem().IsOk())
                        m_currentTree->SetItemTextColour(target->GetTreeItem(), dragged->GetColour());
                }
                m_currentTree->Expand(hit);
            }
        }
    }
    m_currentTree->UnselectAll();
}

// Enters a new part, with its sub-parts, below the anchor's row and marks it for import. The
// dialog takes ownership of them all: the part through m_added, the sub-parts through
// m_currentParts. Only the part itself is chosen.
void zemNewImportDialog::MarkBlock(zemImportBlock* anchor, zemImportBlock* part, const wxColour& colour)
{
    const std::vector<zemImportBlock*> subs = part->AddToImportTree(anchor->GetTreeItem(), true);
    m_currentParts.insert(m_currentParts.end(), subs.begin(), subs.end());
    m_chosen.push_back(part);
    m_added.push_back(part);
    if (part->GetTreeItem().IsOk())
        m_currentTree->SetItemTextColour(part->GetTreeItem(), colour);
    for (zemImportBlock* sub : subs)
        if (sub->GetTreeItem().IsOk())
            m_currentTree->SetItemTextColour(sub->GetTreeItem(), colour);
}

// All or nothing: true if every chosen part was imported or there was none, false with the setup
// put back as the snapshot holds it.
bool zemNewImportDialog::ImportChosen()
{
    std::vector<zemImportBlock*> order;
    for (zemImportBlock* part : m_chosen)
        if (part->HasSource())
            order.push_back(part);
    // Nothing to import has nothing to undo: OK closes without a copy.
    if (order.empty())
        return true;
    if (!m_setup)
        return false;
    // Lower priorities are imported first, and the stable sort keeps the order of the drops among
    // equals: priorities 2, 1, 2 become 1 and then the two 2s as they were dropped.
    std::stable_sort(order.begin(), order.end(),
                     [](zemImportBlock* a, zemImportBlock* b) { return a->GetPriority() < b->GetPriority(); });
    SetupSnapshot before(m_setup);
    if (!before.IsSaved())
    {
        // Without the copy a failed part could not be undone: nothing is imported.
        m_failure = wxString::Format(zemTranslate("Import failed! The open setup could not be kept aside, so "
                                                  "nothing was changed.\n%s"),
                                     before.GetError());
        return false;
    }
    for (zemImportBlock* part : order)
    {
        if (!part->Import())
        {
            // The first failure ends the run, and the restore also undoes the parts imported
            // before it. m_failure stays empty here, so Validate shows the general message.
            before.Restore();
            return false;
        }
    }
    return true;
}

// wxDialog calls this on OK, and false keeps the dialog open, so the import runs here and the user
// can change the choice after a failure.
bool zemNewImportDialog::Validate()
{
    if (!wxDialog::Validate())
        return false;
    // Cleared so that the reason of an earlier attempt is not shown for this one.
    m_failure.clear();
    if (ImportChosen())
        return true;
    zemMessageBox(m_failure.empty() ? zemTranslate("Import failed!") : m_failure, wxMessageBoxCaptionStr,
                  wxOK | wxCENTRE, this);
    return false;
}

void zemNewImportDialog::OnLoad(wxCommandEvent&)
{
    const wxString path = g_chooser(this);
    if (!path.empty())
        LoadFile(path);
}

void zemNewImportDialog::OnBeginDrag(wxTreeEvent& event)
{
    // wxWidgets starts a tree drag only if the handler allows the event.
    if (BeginDrag(event.GetItem()))
        event.Allow();
    SetCursor(wxCursor(wxCURSOR_NO_ENTRY));
}

void zemNewImportDialog::OnDragOver(wxMouseEvent& event)
{
    // Skipped first so that the tree still handles its own mouse motion on every path.
    event.Skip();
    auto* main = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!main || !event.Dragging())
        return;
    // The position is relative to the child window that sent it, so it goes through screen
    // coordinates to either tree.
    const wxPoint screen = main->ClientToScreen(event.GetPosition());
    if (wxRect(m_sourceTree->GetClientSize()).Contains(m_sourceTree->ScreenToClient(screen)))
    {
        SetCursor(*wxSTANDARD_CURSOR);
        return;
    }
    const bool accepted = HoverCurrentTree(m_currentTree->ScreenToClient(screen));
    SetCursor(accepted ? *wxSTANDARD_CURSOR : wxCursor(wxCURSOR_NO_ENTRY));
}

void zemNewImportDialog::OnDrop(wxTreeEvent& event)
{
    // A drag that ended without a position drops nothing and only loses its highlight. Otherwise
    // the point is in the source tree's coordinates and is converted to the current tree's.
    if (event.GetPoint() != wxDefaultPosition)
        DropOnCurrentTree(m_currentTree->ScreenToClient(m_sourceTree->ClientToScreen(event.GetPoint())));
    else
        m_currentTree->UnselectAll();
    m_dragged.clear();
    SetCursor(*wxSTANDARD_CURSOR);
}
