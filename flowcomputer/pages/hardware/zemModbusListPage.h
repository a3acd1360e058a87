#pragma once

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"

class wxCommandEvent;
class zemFlowComputer;
class zemIDTree;
class zemLogTree;
class zemModbusList;
class zemModbusSlaveBase;
class zemStatusBitTree;

// The "Addresses" tab of a Modbus slave: the register map with the trees
// its rows come from, and buttons to import, export and clear it.
class zemModbusListPage : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    static constexpr int ID_EXPORT = 6000;
    static constexpr int ID_IMPORT = 6001;
    static constexpr int ID_CLEAR = 6002;

    // The map and the unit are not owned and outlive the page.
    zemModbusListPage(wxWindow* parent, zemFlowComputer* unit, zemModbusSlaveBase* map, bool readOnly);

    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    // The map the next load, save, import or export works on; null leaves
    // nothing to edit.
    void SetMap(zemModbusSlaveBase* map) { m_map = map; }

protected:
    // The map each load, save, import and export works on, asked for at
    // every use: a page over a block of the setup looks it up again.
    virtual zemModbusSlaveBase* Map() { return m_map; }

public:
    // The steps behind the buttons once a file is chosen. False when nothing
    // was taken.
    bool ImportFile(const wxString& path);
    bool ExportFile(const wxString& path);
    void Clear();

    zemModbusList* GetList() const { return m_list; }
    zemIDTree* GetIdTree() const { return m_idTree; }
    zemLogTree* GetLogTree() const { return m_logTree; }
    zemStatusBitTree* GetStatusTree() const { return m_statusTree; }

private:
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);

    zemModbusSlaveBase* m_map;
    bool m_readOnly;
    zemModbusList* m_list = nullptr;
    zemIDTree* m_idTree = nullptr;
    zemLogTree* m_logTree = nullptr;
    zemStatusBitTree* m_statusTree = nullptr;
};
