#pragma once

#include <wx/treebase.h>

// Tree-item data: one pointer and one int. The tree owns the record; the
// record does not own what its pointer names.
template <class T> class zemTreeDataPtr : public wxTreeItemData
{
public:
    explicit zemTreeDataPtr(T ptr, int value = 0) : m_ptr(ptr), m_value(value) {}
    ~zemTreeDataPtr() override {}

    T GetPtr() const { return m_ptr; }
    int GetValue() const { return m_value; }

private:
    T m_ptr;
    int m_value;
};
