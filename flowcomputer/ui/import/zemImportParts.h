#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "ui/import/zemImportSetupPage.h"

class wxComboBox;
class wxFlexGridSizer;
class wxTextCtrl;
class zemActiveDataReportBlock;
class zemAdditionalDataBlock;
class zemFlowComputer;
class zemIdType;
class zemLogBlock;
class zemPageClassInfo;
class zemPresetDataBlock;
class zemTextBlock;

// The preset ids of one stream ("id_spv_..."), in the block's order, so
// position j names the same quantity in every stream's list. The unit has
// one stream: any other stream index gives none.
std::vector<zemIdType*> zemPresetStreamIds(zemPresetDataBlock* presets, int stream);

// The setup's first counter-preset block, or null.
zemAdditionalDataBlock* zemFindCounterPresets(zemSetupData* setup);

// One setup and, where the part has one, the index of a thing inside it.
struct zemImportRef
{
    zemSetupData* setup = nullptr;
    int index = 0;
};

// The flow-computer unit a setup belongs to, or null.
zemFlowComputer* zemImportUnit(zemSetupData* setup);

// Makes the import parts of page records, the way the General folder and a
// stream list their pages: page objects without windows that take the
// group's windows and setups. Records whose page is no import part go.
class zemImportPageGroup : public zemImportBlock
{
public:
    // The page parts keep pointing at their records: the dialog deletes
    // them before their group.
    ~zemImportPageGroup() override;

protected:
    // The page part first, then its own sub-parts; the record is taken.
    std::vector<zemImportBlock*> AddPage(zemPageClassInfo* info, zemSetupData* own, zemSetupData* source,
                                         bool inCurrentTree);

private:
    std::vector<zemPageClassInfo*> m_records;
};

// "General": the importable pages of the General folder.
class zemImportGeneral : public zemImportPageGroup
{
public:
    explicit zemImportGeneral(zemSetupData* own) : m_own(own) {}
    int GetPriority() override { return 50; }
    bool Import() override { return false; }
    bool IsSameAs(zemImportBlock*) override { return false; }
    wxString GetClassName() override { return "zemImportGeneral"; }
    bool HasSource() override { return false; }
    bool AttachSource(zemImportBlock*, wxWindow*) override { return false; }
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

private:
    zemSetupData* m_own;
};

// One stream: its importable pages, or the whole stream when its type is 0.
class zemImportStream : public zemImportPageGroup
{
public:
    zemImportStream(zemSetupData* own, int stream) : m_own{own, stream}, m_effective(&m_own) {}
    int GetPriority() override { return 50; }
    bool Import() override;
    bool IsSameAs(zemImportBlock* other) override
    {
        return !m_barred && other && other->GetClassName() == GetClassName();
    }
    wxString GetClassName() override { return "zemImportStream"; }
    bool HasSource() override { return m_effective == &m_source; }
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

    const zemImportRef& GetOwn() const { return m_own; }
    // Moves the counter presets of stream `from` of `source` to stream `to`
    // of `target`, replacing the ones `to` had there.
    static void CopyCounterPresets(zemSetupData* source, int from, zemSetupData* target, int to);

private:
    zemImportRef m_own;
    zemImportRef m_source;
    zemImportRef* m_effective;
    // A stream of the open setup with a page the user may not edit takes nothing.
    bool m_barred = false;
};

// "Streams": every stream of the setup; a unit without streams takes one.
class zemImportStreams : public zemImportBlock
{
public:
    explicit zemImportStreams(zemSetupData* own) : m_own(own) {}
    int GetPriority() override { return 10; }
    bool Import() override;
    bool IsSameAs(zemImportBlock* other) override;
    wxString GetClassName() override { return "zemImportStreams"; }
    bool HasSource() override { return m_hasSource; }
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

private:
    zemSetupData* Effective() const { return m_hasSource ? m_source : m_own; }

    zemSetupData* m_own;
    zemSetupData* m_source = nullptr;
    bool m_hasSource = false;
    // Single streams dropped on the group, in drop order.
    std::vector<zemImportRef> m_added;
    // The group writes the stream count and stream 1: barred when a page of
    // a stream of the open setup is locked or hidden.
    bool m_barred = false;
};

// "Logging": every log slot of the current setup, or the logs of a source.
class zemImportLogging : public zemImportBlock
{
public:
    explicit zemImportLogging(zemSetupData* own) : m_own(own) {}
    int GetPriority() override { return 10; }
    bool Import() override { return false; }
    bool IsSameAs(zemImportBlock*) override { return false; }
    wxString GetClassName() override { return "zemImportLogging"; }
    bool HasSource() override { return false; }
    bool AttachSource(zemImportBlock*, wxWindow*) override { return false; }
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

private:
    zemSetupData* m_own;
};

// The log block of a setup with that log number, or null.
zemLogBlock* zemFindLog(zemSetupData* setup, int number);

// One data log, copied whole into a slot under a new name and element.
class zemImportLog : public zemImportBlock
{
public:
    zemImportLog(zemSetupData* own, int number) : m_own{own, number}, m_effective(&m_own) {}
    int GetPriority() override { return 100; }
    bool Import() override;
    bool IsSameAs(zemImportBlock* other) override { return other && other->GetClassName() == GetClassName(); }
    wxString GetClassName() override { return "zemImportLog"; }
    bool HasSource() override { return m_effective == &m_source; }
    // Asks for the copy's name and element; the dragged log must exist.
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

    // What the options dialog gives; -1 keeps the elements.
    void SetOptions(const wxString& name, int indexChange)
    {
        m_name = name;
        m_indexChange = indexChange;
    }
    const zemImportRef& GetOwn() const { return m_own; }
    void SetSource(const zemImportRef& source)
    {
        m_source = source;
        m_effective = &m_source;
    }

private:
    wxString m_name;
    int m_indexChange = -1;
    zemImportRef m_own;
    zemImportRef m_source;
    zemImportRef* m_effective;
};

// One id report (by UID; -1 makes a new one) or one custom language (by its
// position among the setup's languages; -1 makes a new one).
struct zemImportNamedRef
{
    zemSetupData* setup = nullptr;
    int index = -1;
    wxString name;        // own: the copy's name, empty keeps the source's
    int indexChange = -1; // own, reports only: element for every id, -1 none
};

// A report or a language: named, matched by class, made anew for an own
// index of -1 (such a part is never a target itself).
class zemImportNamedPart : public zemImportBlock
{
public:
    explicit zemImportNamedPart(const zemImportNamedRef& own) : m_own(own), m_effective(&m_own) {}
    int GetPriority() override { return 200; }
    bool IsSameAs(zemImportBlock* other) override
    {
        return other && other->GetClassName() == GetClassName() && m_own.index != -1;
    }
    bool HasSource() override { return m_effective == &m_source; }
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    const zemImportNamedRef& GetOwn() const { return m_own; }

protected:
    zemImportNamedRef m_own;
    zemImportNamedRef m_source;
    zemImportNamedRef* m_effective;
};

class zemImportIdReport : public zemImportNamedPart
{
public:
    using zemImportNamedPart::zemImportNamedPart;
    bool Import() override;
    wxString GetClassName() override { return "zemImportIdReport"; }
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;
};

class zemImportLanguage : public zemImportNamedPart
{
public:
    static constexpr uint32_t LAST_BUILT_IN_TEXT = 6716;

    using zemImportNamedPart::zemImportNamedPart;
    bool Import() override;
    wxString GetClassName() override { return "zemImportLanguage"; }
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;
};

// Asks for a dropped part's new name and element. `shift` is what the
// element entries' client data count from for "No Change" (see
// zemImportIndexChoice).
class zemImportNameDialog : public wxDialog
{
public:
    zemImportNameDialog(wxWindow* parent, const wxString& caption, const wxString& nameLabel, const wxString& name,
                        int shift);
    bool Validate() override;
    wxString GetChosenName() const { return m_name; }
    int GetIndexChange() const { return m_indexChange; }
    wxTextCtrl* GetNameCtrl() const { return m_nameCtrl; }
    wxComboBox* GetIndexCtrl() const { return m_indexCtrl; }

private:
    wxTextCtrl* m_nameCtrl;
    wxComboBox* m_indexCtrl;
    int m_shift;
    int m_indexChange = -1;
    wxString m_name;
};

// Asks for a dropped log's new name and element.
class zemImportLogDialog : public zemImportNameDialog
{
public:
    zemImportLogDialog(wxWindow* parent, const wxString& name);
    wxString GetLogName() const { return GetChosenName(); }
};

// Asks for an element only.
class zemImportChangeIndexDlg : public wxDialog
{
public:
    zemImportChangeIndexDlg(wxWindow* parent, const wxString& title);
    bool Validate() override;
    int GetIndexChange() const { return m_indexChange; }
    wxComboBox* GetIndexCtrl() const { return m_indexCtrl; }

private:
    wxComboBox* m_indexCtrl;
    int m_indexChange = -1;
};

// The pieces of the option dialogs, for the pages that ask options of their own.
// "No Change" then "1" to "16"; the client data is the element index (-1 for
// no change) plus `shift`, "No Change" selected.
wxComboBox* zemImportIndexChoice(wxWindow* parent, int shift);
// The element index of the selected entry, -1 for no change.
int zemImportChosenIndex(wxComboBox* choice, int shift);
// The options grid above OK and Cancel; the dialog fits them and is centred.
void zemLayOutImportOptions(wxDialog* dialog, wxFlexGridSizer* grid);

// The report of a setup with that UID, or null.
zemActiveDataReportBlock* zemFindReport(zemSetupData* setup, int uid);
// The setup's languages in slot order, hidden ones included: a language
// part's index counts them all.
std::vector<zemTextBlock*> zemImportLanguages(zemSetupData* setup);
