#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "ui/import/zemImportSetupPage.h"

class wxTreeEvent;
class zemFlowComputer;
class zemTreeListCtrl;

// Copies chosen parts of other setups into the unit's setup. The left tree
// lists the parts of every source (a copy of the setup as it was when the
// dialog opened, then every file loaded), the right tree those of the setup
// itself; parts dragged from left to right are imported on OK. The setup
// changes only on OK, and only when every part succeeds.
class zemNewImportDialog : public wxDialog
{
public:
    enum
    {
        ID_LOAD = 6000,
        ID_SOURCE_TREE = 6001,
        ID_CURRENT_TREE = 6002,
    };

    zemNewImportDialog(wxWindow* parent, zemFlowComputer* unit);
    ~zemNewImportDialog() override;

    // For a part that makes a new part for a dropped source: the new part's
    // entry goes under the anchor's, and it is chosen.
    void MarkBlock(zemImportBlock* anchor, zemImportBlock* part, const wxColour& colour);
    // Imports the chosen parts; false (and "Import failed!") leaves the
    // setup as it was before OK.
    bool Validate() override;

    // Adds a setup file as a source; false when it could not be read (the
    // user has been told why).
    bool LoadFile(const wxString& path);
    // The parts the selection of a tree stands for.
    std::vector<zemImportBlock*> GetSelectedBlocks(zemTreeListCtrl* tree);

    // What a drag from the source tree does, with points in the current
    // tree's client coordinates: begin on an entry (false when it carries no
    // part), hover and drop.
    bool BeginDrag(const wxTreeItemId& item);
    bool HoverCurrentTree(const wxPoint& point);
    void DropOnCurrentTree(const wxPoint& point);

    zemTreeListCtrl* GetSourceTree() const { return m_sourceTree; }
    zemTreeListCtrl* GetCurrentTree() const { return m_currentTree; }
    const std::vector<zemImportBlock*>& GetCurrentParts() const { return m_currentParts; }
    const std::vector<zemImportBlock*>& GetChosenParts() const { return m_chosen; }
    // Every part of a source in tree order (index 0 is "Current").
    const std::vector<zemImportBlock*>& GetSourceParts(size_t source) const { return m_sources[source]->parts; }
    size_t GetSourceCount() const { return m_sources.size(); }
    wxTreeItemId GetSourceLabel(size_t source) const { return m_sources[source]->label; }

private:
    struct Source
    {
        ~Source();
        zemSetupData* setup = nullptr;
        std::vector<zemImportBlock*> parts;
        zemTreeItemRef label;
    };

    void CreateBlocks(zemTreeListCtrl* tree, const wxTreeItemId& parent, zemSetupData* setup,
                      std::vector<zemImportBlock*>& parts, bool inCurrentTree);
    void FillTree(const wxString& label, zemSetupData* setup, const wxColour& colour);
    // The open setup's custom ids take their place in the dictionary again
    // after a loaded setup registered its own.
    void RegisterCurrentCustomIds();
    bool ImportChosen();
    bool IsInCurrentTree(const wxPoint& point, wxTreeItemId* item) const;

    void OnLoad(wxCommandEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnDragOver(wxMouseEvent& event);
    void OnDrop(wxTreeEvent& event);

    zemTreeListCtrl* m_sourceTree;
    zemTreeListCtrl* m_currentTree;
    zemSetupData* m_setup;
    zemFlowComputer* m_unit;
    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<zemImportBlock*> m_currentParts; // owned
    std::vector<zemImportBlock*> m_chosen;
    // Why the last OK imported nothing, when the parts were never run.
    wxString m_failure;
    std::vector<zemImportBlock*> m_added; // owned
    std::vector<zemImportBlock*> m_dragged;
};

// Chooses the setup file the import dialog loads; a seam so tests name one.
// Empty for Cancel.
using zemImportFileChooser = wxString (*)(wxWindow* parent);
void zemSetImportFileChooser(zemImportFileChooser chooser);
