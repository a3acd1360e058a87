/*
 * Keeps the process-wide lists of connection methods and unit types and runs the discoveries that
 * join them. Discover drops the previous results, then runs DoDiscover directly or, when there is
 * a parent window, through a worker under a progress window. DoDiscover hands the unit types to
 * one method after another and gathers the objects found in m_results, which ClearResults
 * releases. A thread-local pointer carries the monitor of the running discovery, so methods can
 * reach it without a parameter.
 */
#include "comms/zemUnitManager.h"

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/threads/zemProgressWindow.h"
#include "common/zemCommon.h"
#include "comms/zemConnectionMethod.h"

namespace
{
// Plain pointers, so they are usable from other files' static initializers
// whatever the order; each list is made by the first registration into it.
std::vector<zemConnectionMethod*>* s_methods = nullptr;
std::vector<zemUnitType*>* s_unitTypes = nullptr;

// Set for the length of one DoDiscover, on the thread that runs it.
thread_local zemProgressMonitor* t_discoveryMonitor = nullptr;

// Puts the earlier pointer back on every way out of the scope, an exception included, so a
// discovery nested on the same thread gives the outer one its monitor back.
class DiscoveryMonitorScope
{
public:
    explicit DiscoveryMonitorScope(zemProgressMonitor* monitor) : m_before(t_discoveryMonitor)
    {
        t_discoveryMonitor = monitor;
    }
    ~DiscoveryMonitorScope() { t_discoveryMonitor = m_before; }
    DiscoveryMonitorScope(const DiscoveryMonitorScope&) = delete;
    DiscoveryMonitorScope& operator=(const DiscoveryMonitorScope&) = delete;

private:
    zemProgressMonitor* m_before;
};
} // namespace

zemProgressMonitor* zemUnitManager::DiscoveryMonitor()
{
    return t_discoveryMonitor;
}

zemUnitManager::zemUnitManager() = default;

zemUnitManager::~zemUnitManager()
{
    ClearResults();
}

void zemUnitManager::RegisterConnectionMethod(zemConnectionMethod* method)
{
    if (!method)
        return;
    if (!s_methods)
        s_methods = new std::vector<zemConnectionMethod*>;
    s_methods->push_back(method);
}

zemUnitType* zemUnitManager::RegisterUnitType(const wxString& displayName, const wxString& className, uint16_t typeId)
{
    if (!s_unitTypes)
        s_unitTypes = new std::vector<zemUnitType*>;
    for (zemUnitType* unitType : *s_unitTypes)
    {
        // Both id and class name must match, so types that share an id stay apart when their class
        // names differ. On a match the new display name is dropped and the first one stays.
        if (unitType->GetProductId() == typeId && unitType->GetClassName() == className)
            return unitType;
    }
    zemUnitType* unitType = new zemUnitType(displayName, className, typeId);
    s_unitTypes->push_back(unitType);
    return unitType;
}

std::vector<zemConnectionMethod*> zemUnitManager::GetConnectionMethods()
{
    return s_methods ? *s_methods : std::vector<zemConnectionMethod*>();
}

std::vector<zemUnitType*> zemUnitManager::GetUnitTypes()
{
    return s_unitTypes ? *s_unitTypes : std::vector<zemUnitType*>();
}

void zemUnitManager::Shutdown()
{
    if (s_methods)
    {
        for (zemConnectionMethod* method : *s_methods)
            method->Release();
        delete s_methods;
        // Null again, so a second Shutdown does nothing and a later registration starts a new
        // list.
        s_methods = nullptr;
    }
    if (s_unitTypes)
    {
        for (zemUnitType* unitType : *s_unitTypes)
            zemUnitType::Delete(unitType);
        delete s_unitTypes;
        s_unitTypes = nullptr;
    }
}

zemDiscoverThread::zemDiscoverThread(zemUnitManager* manager) : m_manager(manager) {}

wxThread::ExitCode zemDiscoverThread::Work()
{
    m_manager->DoDiscover(this);
    return 0;
}

std::vector<zemUnitInfo*> zemUnitManager::Discover(wxWindow* parent, zemUnit* target)
{
    // Must be set before DoDiscover runs, which takes the target from here and not from a
    // parameter.
    m_target = target;
    // Invalidates the pointers an earlier Discover returned, even when a registry is missing and
    // no new search follows.
    ClearResults();
    if (s_methods && s_unitTypes)
    {
        if (parent)
        {
            zemDiscoverThread worker(this);
            // With an Abort button: a busy network must not hold the user.
            zemRunProgressTask(parent, zemTranslate("Discovering..."), &worker,
                               ZEM_PROGRESS_CLOSE_AT_END | ZEM_PROGRESS_ABORT);
        }
        else
            DoDiscover(nullptr);
    }
    m_target = nullptr;
    return m_results;
}

void zemUnitManager::DoDiscover(zemProgressMonitor* monitor)
{
    DiscoveryMonitorScope scope(monitor);
    // A copy, so a registration made during the search cannot upset the loop; it counts from the
    // next discovery.
    const std::vector<zemConnectionMethod*> methods = GetConnectionMethods();
    const std::vector<zemUnitType*> unitTypes = GetUnitTypes();
    if (monitor)
        monitor->SetRange(static_cast<unsigned int>(unitTypes.size() * methods.size()), true);

    // With no target, or with one that is not offline, the indirect methods are searched too.
    const bool directOnly = m_target && m_target->IsOffline();
    for (zemConnectionMethod* method : methods)
    {
        const wxString name = method->GetDisplayName();
        if (monitor)
        {
            monitor->SetStatus(name, true);
            monitor->AddMessage(ZEM_MSG_INFO, "Connection method " + name);
        }
        if (directOnly && !method->IsDirect())
            continue;

        const std::vector<zemUnitInfo*> found = method->FindUnits(unitTypes);
        if (monitor && found.empty())
            monitor->AddMessage(ZEM_MSG_INFO, " -> None found");
        for (zemUnitInfo* info : found)
        {
            if (!info)
                continue;
            m_results.push_back(info);
            if (monitor)
                monitor->AddMessage(ZEM_MSG_INFO, " -> Found: " + info->GetName() + " - " + info->GetDescription());
        }
        if (monitor)
            monitor->AddPos(1);
    }
}

void zemUnitManager::ClearResults()
{
    for (zemUnitInfo* info : m_results)
        info->Release();
    // Emptied after the releases, so that the next call, such as the destructor's, does not
    // release the same objects again.
    m_results.clear();
}
