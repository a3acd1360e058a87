#pragma once

#include "common/files/zemTextCodec.h"
#include "comms/zemUsb.h"

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "comms/zemConnectionList.h"

class wxMenu;
class wxStaticText;
class zemConnectionMethod;
class zemUnit;
class zemUnitInfo;
class zemUnitManager;

// Item data of a row: kind 1 a method row (pointer: the zemConnectionMethod),
// kind 2 a unit row (pointer: the zemUnitInfo, owned by the unit manager).
class zemConnectionRowData : public zemTreeDataPtr<void*>
{
public:
    enum
    {
        KIND_METHOD = 1,
        KIND_UNIT = 2
    };
    zemConnectionRowData(void* ptr, int kind, bool usable = false) : zemTreeDataPtr<void*>(ptr, kind), m_usable(usable)
    {
    }
    bool IsUsable() const { return m_usable; }

private:
    bool m_usable;
};

// The one row of the list when an offline setup looks for a unit to go to
// and no USB unit is there.
wxString zemNoUsbUnitText();

// "Connection List": every unit the registered connection methods reach,
// grouped by method; the user picks one and manages saved connections.
class zemSelectConnectionDlg : public wxDialog, public zemUsbListener, public zemConnectionListHolder
{
public:
    enum
    {
        ID_REFRESH = 6000,
        ID_EDIT = 6001,
        ID_DELETE = 6002,
        ID_NEW_FIRST = 6003,
        ID_NEW_LAST = 6103
    };

    zemSelectConnectionDlg(); // no parent, default position and size (creation by class name)
    zemSelectConnectionDlg(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize);
    ~zemSelectConnectionDlg() override;

    void SetConnectionTarget(zemUnit* unit) { m_target = unit; }
    // The host's unit manager (not owned); without one no discovery runs.
    void SetUnitManager(zemUnitManager* manager) { m_manager = manager; }
    // connections.lst; by default the one in the program directory.
    void SetConnectionListPath(const wxString& path) { m_listPath = path; }

    // A clone of the chosen unit's object after OK; the caller owns it.
    zemUnitInfo* GetSelectedUnit() const { return m_result; }

    bool Validate() override;
    void RefreshList();
    void OnRefresh();
    void LoadConnections();
    void SaveConnections();
    // connections.lst as it is now, into the methods.
    void ReadListNow() override;

    // The context menu for a row (an invalid id: beside the rows). The caller
    // deletes it. Sets the menu row.
    wxMenu* BuildContextMenu(const wxTreeItemId& item);

    // USB device changes: arrival and completed removal rebuild the list.
    void OnUsbDeviceArrived() { OnRefresh(); }
    void OnUsbDeviceRemoved() { OnRefresh(); }
    void OnDeviceArrival() override { OnUsbDeviceArrived(); }
    void OnDeviceRemovePending() override {}
    void OnDeviceRemoved() override { OnUsbDeviceRemoved(); }
    // Denies the removal of a unit while the list is shown.
    bool OnQueryRemove() override { return true; }

    zemTreeListCtrl* GetList() const { return m_list; }
    // Says why the list is empty; hidden while there is nothing to say.
    wxStaticText* GetNote() const { return m_note; }

private:
    static constexpr int kInformationWidth = 200;
    void Build();
    void FitLastColumn();
    // Listens to the host's USB service while the list is shown.
    void RegisterUsbListener();
    void UnregisterUsbListener();
    bool m_usbListening = false;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnRefreshButton(wxCommandEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnItemRightClick(wxTreeEvent& event);
    void OnListRightDown(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnNewConnection(wxCommandEvent& event);
    void OnEditConnection(wxCommandEvent& event);
    void OnDeleteConnection(wxCommandEvent& event);
    void ShowContextMenu(const wxTreeItemId& item);
    wxString ListPath() const;
    // One change of the saved connections (New, Edit, Delete), made on the
    // file as it is now; true from `change` saves the list. The list is
    // shown again when the file was read or changed.
    void ChangeConnections(const std::function<bool()>& change);
    bool m_listRead = false;

    zemUnit* m_target = nullptr;
    zemUnitInfo* m_result = nullptr;
    zemUnitInfo* m_menuRow = nullptr;
    zemUnitManager* m_manager = nullptr;
    zemTreeListCtrl* m_list = nullptr;
    wxStaticText* m_note = nullptr;
    std::vector<zemConnectionMethod*> m_methods;
    wxString m_listPath;

    wxDECLARE_DYNAMIC_CLASS(zemSelectConnectionDlg);
};
