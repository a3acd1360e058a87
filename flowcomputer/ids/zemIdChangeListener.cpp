/*
 * Pairs each start with its end: a listener leaves its old dictionary before it joins another and
 * when it is destroyed, and a scope closes the change it opened. zemKeptId stores either the
 * pointer or the unique name, and Find goes by whichever was stored.
 */
#include "ids/zemIdChangeListener.h"

#include "ids/zemFCIdManager.h"

zemIdChangeListener::~zemIdChangeListener()
{
    ListenToIds(nullptr);
}

void zemIdChangeListener::ListenToIds(zemFCIdManager* manager)
{
    if (manager == m_listened)
        return;
    if (m_listened)
        m_listened->RemoveChangeListener(this);
    m_listened = manager;
    if (m_listened)
        m_listened->AddChangeListener(this);
}

zemIdChangeScope::zemIdChangeScope(zemFCIdManager* manager) : m_manager(manager)
{
    if (m_manager)
        m_manager->BeginIdChange();
}

zemIdChangeScope::~zemIdChangeScope()
{
    if (m_manager)
        m_manager->EndIdChange();
}

zemKeptId::zemKeptId(zemIdType* id) : m_set(true)
{
    if (!id)
        return;
    zemFCIdManager* manager = id->GetManager();
    // Pseudo ids (number 0) are in no map and go only with their owner.
    if (!manager || id == manager->GetNoneId() || id == manager->GetNullId() || id->GetIdNumber() == 0)
        m_same = id;
    else
        m_name = id->GetUniqueName();
}

zemIdType* zemKeptId::Find(zemFCIdManager& manager) const
{
    if (m_same || m_name.empty())
        return m_same;
    zemIdType* found = manager.FindByName(m_name, false);
    // The none id means that no id has this name any more, so the caller gets null.
    return found == manager.GetNoneId() ? nullptr : found;
}
