#pragma once

#include <memory>
#include <vector>

#include <wx/treebase.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "pages/zemPrintedPage.h"
#include "setup/zemCustomIdsBlock.h"
#include "ui/controls/zemCodedChoice.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class zemIDList;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;
class zemCustomIdModel;
struct zemCustomIdNode;
class zemHtmlStaticText;
class zemIDTree;
class zemIdEditType;

// "Custom IDs": the user's own ids in named groups, some of them alarm ids
// with named bits. The tree is edited in place; Store writes it into the
// setup and registers the ids again.
class zemCustomIdPage : public zemPrintedPage
{
public:
    enum
    {
        ID_CUT = 6049,
        ID_COPY,
        ID_DELETE,
        ID_NEW_ID_INTO,
        ID_NEW_ID_AFTER,
        ID_NEW_GROUP_INTO,
        ID_NEW_GROUP_AFTER,
        ID_PASTE_INTO,
        ID_PASTE_AFTER,
        ID_DISPLAY_NAME = 6058,
        ID_UNIQUE_NAME,
        ID_TYPE,
        ID_ARRAY,
        ID_ELEMENTS,
        ID_BATTERY,
        ID_ALARM,
        ID_BIT_LIST,
        ID_TREE,
        ID_BIT_ADD,
        ID_BIT_DELETE,
        ID_BIT_TYPE,
        ID_BIT_NAME,
    };
    enum Kind
    {
        NO_SELECTION = 0,
        GROUP = 1,
        SINGLE_ID = 2,
        MULTIPLE_IDS = 3,
    };
    static zemBasePage* Create() { return new zemCustomIdPage(); }

    zemCustomIdPage();
    ~zemCustomIdPage() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    zemIDTree* GetTree() const { return m_tree; }
    wxTreeItemId GetTopFolder() const { return m_top; }
    Kind GetSelectionKind() const { return m_kind; }
    wxTreeItemId GetTarget() const { return m_target; }
    void SetTarget(const wxTreeItemId& item) { m_target = item; }
    zemCustomIdModel* GetModel() const { return m_model.get(); }
    // The id object and alarm definition of an id item; null for folders.
    zemIdEditType* IdOf(const wxTreeItemId& item) const;
    zemCustomAlarm* AlarmOf(const wxTreeItemId& item) const;
    // Builds the context menu of the target as a right click does.
    wxMenu* BuildMenu() const;

    // Tree commands, also reached through the menu and the keys.
    void DoTreeCommand(int command);
    void OnTreeKeyDown(wxTreeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);

private:
    struct ClipEntry
    {
        int kind = 0; // 0 id, 1 group start, 2 group end
        std::unique_ptr<zemIdEditType> id;
        zemCustomAlarm alarm;
        wxString text;
    };

    void OnMenu(wxCommandEvent& event);
    void OnTreeRightClick(wxTreeEvent& event);
    void OnTreeItemDeleted(wxTreeEvent& event);
    void OnDisplayName(wxCommandEvent& event);
    void OnUniqueName(wxCommandEvent& event);
    void OnType(wxCommandEvent& event);
    void OnArray(wxCommandEvent& event);
    void OnElements(wxCommandEvent& event);
    void OnBattery(wxCommandEvent& event);
    void OnAlarm(wxCommandEvent& event);
    void OnBitSelected(wxEvent& event);
    void OnBitName(wxCommandEvent& event);
    void OnBitType(wxCommandEvent& event);
    void OnBitAdd(wxCommandEvent& event);
    void OnBitDelete(wxCommandEvent& event);

    bool GoesInto(bool shift) const;
    wxTreeItemId Insert(bool into, const wxString& text, wxTreeItemData* data, int image);
    void NewGroup(bool into);
    void NewId(bool into);
    void DeleteSelection();
    void CopySelection();
    void Paste(bool into);
    uint16_t Position(const wxTreeItemId& item) const;
    uint16_t RecordCount(const wxTreeItemId& item) const;
    wxTreeItemId AddIdItem(const wxTreeItemId& parent, const wxTreeItemId& previous, std::unique_ptr<zemIdEditType> id,
                           const zemCustomAlarm& alarm);

    void ShowSelection(Kind kind, const wxTreeItemId& current);
    void FillTypes(bool mixed);
    void FillBits(zemIdEditType* id, int select);
    void ShowBitControls(bool show);
    std::vector<wxTreeItemId> SelectedIdItems() const;
    std::vector<zemCustomIdNode> Nodes() const;
    void Message(const wxString& text, const wxString& caption);

    std::unique_ptr<zemCustomIdModel> m_model;
    zemIDTree* m_tree = nullptr;
    // Rows held between events: a target its folder takes along moves up to
    // the nearest ancestor still there; the others read as gone.
    zemTreeItemRef m_top, m_target{zemTreeItemRef::Gone::ToAncestor}, m_current;
    Kind m_kind = NO_SELECTION;
    std::vector<zemTreeItemRef> m_selection;
    std::vector<ClipEntry> m_clipboard;
    std::vector<uint16_t> m_cutSlots;

    wxStaticText* m_nameLabel = nullptr;
    zemHtmlStaticText* m_nameText = nullptr;
    wxTextCtrl* m_displayName = nullptr;
    wxStaticText* m_uniqueStatic = nullptr;
    wxTextCtrl* m_uniqueField = nullptr;
    wxCheckBox* m_alarm = nullptr;
    wxComboBox* m_type = nullptr;
    wxCheckBox* m_array = nullptr;
    wxTextCtrl* m_elements = nullptr;
    wxCheckBox* m_battery = nullptr;
    zemIDList* m_bits = nullptr;
    wxStaticText* m_bitNameLabel = nullptr;
    wxTextCtrl* m_bitName = nullptr;
    wxStaticText* m_bitTypeLabel = nullptr;
    zemCodedChoice* m_bitType = nullptr;
    wxButton* m_bitAdd = nullptr;
    wxButton* m_bitDelete = nullptr;
    bool m_ready = false;

    wxDECLARE_EVENT_TABLE();
};
