#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/threads/zemProgressThread.h"

class wxWindow;
class zemConnectionMethod;
class zemProgressMonitor;
class zemUnit;
class zemUnitInfo;
class zemUnitType;
class zemUnitManager;

// Runs a discovery under the progress window; the window closes when it ends.
class zemDiscoverThread : public zemProgressThread
{
public:
    explicit zemDiscoverThread(zemUnitManager* manager);
    ExitCode Work() override;

private:
    zemUnitManager* m_manager; // not owned
};

// Joins the connection methods with the unit types that plug-ins register.
// The two registries are process-wide and independent of the object: methods
// register themselves before start-up, and both outlive the manager.
class zemUnitManager
{
public:
    zemUnitManager();
    // Releases the results; leaves the registries alone.
    virtual ~zemUnitManager();

    zemUnitManager(const zemUnitManager&) = delete;
    zemUnitManager& operator=(const zemUnitManager&) = delete;

    // The list owns the method. Discoveries follow registration order.
    static void RegisterConnectionMethod(zemConnectionMethod* method);
    // The registered type with this id and (case-sensitive) class name, else a
    // new one appended to the registry. Never null; the registry owns it.
    static zemUnitType* RegisterUnitType(const wxString& displayName, const wxString& className, uint16_t typeId);
    // Copies of the lists; they own nothing.
    static std::vector<zemConnectionMethod*> GetConnectionMethods();
    static std::vector<zemUnitType*> GetUnitTypes();
    // Releases every method and deletes every unit type (which releases the
    // plug-ins' creators), so it must run before the plug-ins are unloaded.
    static void Shutdown();

    // Asks every method for the units it reaches. The objects returned stay
    // owned by the manager until the next discovery, ClearResults or the
    // manager's end; keep a Clone to hold one longer. target (not owned) limits
    // the search to direct methods when it is offline.
    std::vector<zemUnitInfo*> Discover(wxWindow* parent, zemUnit* target);
    // The discovery proper; monitor may be null.
    void DoDiscover(zemProgressMonitor* monitor);
    // The monitor of the discovery running on this thread, or null: how a
    // method's FindUnits learns of the user's cancel.
    static zemProgressMonitor* DiscoveryMonitor();
    void ClearResults();

private:
    zemUnit* m_target = nullptr;
    std::vector<zemUnitInfo*> m_results;
};
