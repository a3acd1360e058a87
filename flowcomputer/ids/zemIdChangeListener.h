#pragma once

#include <cstdint>

#include <wx/string.h>

class zemFCIdManager;
class zemIdType;

// A window part that shows entries of one dictionary: ids, groups, the groups
// of recorded fills or the search index. The dictionary tells it, on the GUI
// thread, before any of them go and again once its new ids are in, so that it
// never draws or hands out an entry that went. A listener leaves its
// dictionary when it goes; a dictionary that goes first tells its listeners
// that their entries go, and forgets them.
class zemIdChangeListener
{
public:
    zemIdChangeListener() = default;
    zemIdChangeListener(const zemIdChangeListener&) = delete;
    zemIdChangeListener& operator=(const zemIdChangeListener&) = delete;
    virtual ~zemIdChangeListener();

    // Listens to `manager` alone; null listens to none.
    void ListenToIds(zemFCIdManager* manager);
    zemFCIdManager* GetListenedIds() const { return m_listened; }

    // Every pointer into the dictionary is dropped here.
    virtual void IdsReplacing() = 0;
    // The dictionary holds its new ids: they may be shown again.
    virtual void IdsReplaced() = 0;

private:
    friend class zemFCIdManager;
    zemFCIdManager* m_listened = nullptr;
};

// A change of a dictionary's ids held open for the scope's lifetime: its
// listeners hear of it as it opens and as it closes, and what changes
// meanwhile (also in a worker the GUI thread waits for) tells nobody again.
// Opened on the GUI thread; null changes nothing.
class zemIdChangeScope
{
public:
    explicit zemIdChangeScope(zemFCIdManager* manager);
    ~zemIdChangeScope();
    zemIdChangeScope(const zemIdChangeScope&) = delete;
    zemIdChangeScope& operator=(const zemIdChangeScope&) = delete;

private:
    zemFCIdManager* m_manager;
};

// An id held across a change of the dictionary's ids: the none, null and
// pseudo ids stay as they are, every other id is found again by its unique
// name. Taken while the id still exists.
class zemKeptId
{
public:
    zemKeptId() = default;
    explicit zemKeptId(zemIdType* id);

    bool IsSet() const { return m_set; }
    // Null for a kept null pointer and for an id that went.
    zemIdType* Find(zemFCIdManager& manager) const;

private:
    zemIdType* m_same = nullptr; // an id that never goes
    wxString m_name;
    bool m_set = false;
};
