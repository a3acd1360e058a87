#pragma once

#include <array>

#include "ui/idwidgets/zemIDTree.h"

class zemFlowComputer;

// The fields of log records as an id tree: a folder per data log of the
// setup with its columns, and the fixed fields of the alarm and audit logs.
// Fields that are no parameter ids are pseudo ids the tree keeps in the
// unit's dictionary for its lifetime. A row's value is its log's reference
// number (0 in the alarm and audit log folders).
class zemLogTree : public zemIDTree
{
public:
    static constexpr size_t PSEUDO_IDS = 9;

    zemLogTree(zemFlowComputer* unit, wxWindow* parent, wxWindowID id, bool alarmLog, bool auditLog, bool dataLogs,
               bool showTimeStamp, bool showIdentifier, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0xC009);
    ~zemLogTree() override;

    const std::array<zemIdType*, PSEUDO_IDS>& GetPseudoIds() const { return m_pseudo; }

private:
    // The folders of the logs of the setup and of the fixed logs.
    void AddRows();

    zemFCIdManager* m_dictionary;
    zemFlowComputer* m_unit;
    bool m_alarmLog;
    bool m_auditLog;
    bool m_dataLogs;
    bool m_showTimeStamp;
    bool m_showIdentifier;
    std::array<zemIdType*, PSEUDO_IDS> m_pseudo{};
};
