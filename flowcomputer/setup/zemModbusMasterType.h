#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;
class zemFCIdManager;
class zemModbusMasterBase;
class zemReport;
class zemSetupData;
class zemSetupUnit;
class zemValidatedPage;

// A kind of outside device a Modbus master port talks to, with the knowledge
// of how to script it. Owned by the master description that made it.
// Slot order: destructor, GetName, GetKey, GenerateScript, CreateWindow,
// PrintSettings, IsAvailable.
class zemModbusMasterType
{
public:
    explicit zemModbusMasterType(zemModbusMasterBase* master) : m_master(master) {}
    virtual ~zemModbusMasterType() = default;
    zemModbusMasterType(const zemModbusMasterType&) = delete;
    zemModbusMasterType& operator=(const zemModbusMasterType&) = delete;

    // Translated.
    virtual wxString GetName() = 0;
    // Stored as the master type; never translated.
    virtual wxString GetKey() = 0;
    // The script before the parameters are applied.
    virtual wxString GenerateScript() = 0;
    // The type's configuration window; the caller owns it. Null when no
    // window maker is installed for it.
    virtual zemValidatedPage* CreateWindow(wxWindow* parent) = 0;
    virtual void PrintSettings(zemReport& report) = 0;
    virtual bool IsAvailable(zemSetupUnit* unit);

    zemModbusMasterBase* GetMaster() const { return m_master; }
    zemSetupData* GetSetupData() const;
    zemSetupUnit* GetUnit() const;
    zemFCIdManager* GetIdManager() const;

private:
    zemModbusMasterBase* m_master;
};

// The fallback type: the unconfigured type (empty key) and the holder of a
// stored key that no offered type has. Never offered; its script is empty.
class zemUnknownMaster : public zemModbusMasterType
{
public:
    using zemModbusMasterType::zemModbusMasterType;

    void SetKey(const wxString& key) { m_key = key; }

    wxString GetName() override;
    wxString GetKey() override { return m_key; }
    wxString GenerateScript() override { return wxString(); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
    void PrintSettings(zemReport&) override {}
    bool IsAvailable(zemSetupUnit*) override { return false; }

private:
    wxString m_key;
};

// Windows live above this floor: each window class registers its maker,
// under its class name, from the plug-in's start.
using zemMasterWindowMaker = std::function<zemValidatedPage*(wxWindow* parent, zemModbusMasterType& type)>;
void zemRegisterMasterWindowMaker(const wxString& windowClass, zemMasterWindowMaker maker);
// Null when nothing is registered under that name.
zemValidatedPage* zemMakeMasterWindow(const wxString& windowClass, wxWindow* parent, zemModbusMasterType& type);
void zemResetMasterWindowMakers();

// The offered types are made by their own floor. `position` orders the list
// (a second maker at one position replaces the first); a type with
// `rightsNeeded` is made only when the logged-on user holds all those bits.
using zemMasterTypeMaker = zemModbusMasterType* (*)(zemModbusMasterBase* master);
void zemRegisterMasterTypeMaker(int position, zemMasterTypeMaker maker, unsigned rightsNeeded);
