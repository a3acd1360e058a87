/*
 * Fills an id tree with the fields of the unit's logs, one folder for each log. The constructor
 * makes the pseudo ids for fields that are no parameters, hands AddRows to the tree as its refill
 * step and then runs it once for the first fill. The pseudo ids are made once and used by every
 * fill, while data log columns are resolved anew each time. The destructor takes the pseudo ids
 * out of the dictionary again, so the dictionary has to outlive the tree.
 */
#include "ui/idwidgets/zemLogTree.h"

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Indexes into m_pseudo, in the same order as the constructor's fields table: a field added to one
// needs the same place in the other and a higher PSEUDO_IDS.
enum Pseudo
{
    LOG_DATE_TIME,
    LOG_IDENT,
    ALARM_ON_TIME,
    ALARM_OFF_TIME,
    ALARM_TYPE,
    ALARM_STATE,
    ALARM_NAME,
    AUDIT_TIME,
    AUDIT_NAME,
};
} // namespace

zemLogTree::zemLogTree(zemFlowComputer* unit, wxWindow* parent, wxWindowID id, bool alarmLog, bool auditLog,
                       bool dataLogs, bool showTimeStamp, bool showIdentifier, const wxPoint& pos, const wxSize& size,
                       long style)
    : zemIDTree(parent, id, pos, size, style | wxTR_HIDE_ROOT), m_dictionary(unit ? unit->GetIdManager() : nullptr),
      m_unit(unit), m_alarmLog(alarmLog), m_auditLog(auditLog), m_dataLogs(dataLogs), m_showTimeStamp(showTimeStamp),
      m_showIdentifier(showIdentifier)
{
    SetUnit(unit);
    // Without a unit the tree stays empty, and the destructor skips the removal by the same test.
    if (!m_dictionary)
        return;
    const struct
    {
        const char* label;
        const char* name;
    } fields[PSEUDO_IDS] = {
        {"Time / Date", "log.date_time"},  {"Ident", "log.ident"},    {"Time On", "alarmlog.on_time"},
        {"Time Off", "alarmlog.off_time"}, {"Type", "alarmlog.type"}, {"State", "alarmlog.state"},
        {"Description", "alarmlog.name"},  {"Time", "auditlog.time"}, {"Description", "auditlog.name"}};
    for (size_t i = 0; i < PSEUDO_IDS; ++i)
        m_pseudo[i] = m_dictionary->CreatePseudoId(zemTranslate(fields[i].label), fields[i].name, 0);
    // The logs' columns are looked up again, in the setup as it is then.
    SetRefill(m_dictionary, [this] { AddRows(); });
    AddRows();
}

void zemLogTree::AddRows()
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (m_dataLogs && setup)
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
        {
            auto* log = dynamic_cast<zemLogDataInfo*>(block);
            // A log that lists no ids gets no folder; one whose ids all fail to resolve still gets
            // its folder with the time and ident rows.
            if (!log || log->ids.empty())
                continue;
            std::vector<zemIdType*> columns;
            for (const zemIdReference& reference : log->ids)
            {
                zemIdType* column = reference.GetId(*m_dictionary);
                // References that find no id, or an id numbered 0, are left out of the columns.
                if (column && column->GetIdNumber() != 0)
                    columns.push_back(column);
            }
            const wxTreeItemId folder = AddFolder(log->setupName);
            if (m_showTimeStamp)
                AddId(m_pseudo[LOG_DATE_TIME], log->reference, folder);
            if (m_showIdentifier)
                AddId(m_pseudo[LOG_IDENT], log->reference, folder);
            for (zemIdType* column : columns)
                AddId(column, log->reference, folder);
        }
    if (m_alarmLog)
    {
        const wxTreeItemId folder = AddFolder("Alarm Log");
        for (int field : {ALARM_ON_TIME, ALARM_OFF_TIME, ALARM_TYPE, ALARM_STATE, ALARM_NAME})
            AddId(m_pseudo[field], 0, folder);
    }
    if (m_auditLog)
    {
        const wxTreeItemId folder = AddFolder("Audit Log");
        for (int field : {AUDIT_TIME, AUDIT_NAME})
            AddId(m_pseudo[field], 0, folder);
    }
}

// The unsigned index counts down from 9 by testing before it decrements, so the body sees 8 to 0.
zemLogTree::~zemLogTree()
{
    // By the entries themselves: another tree alive at the same time holds
    // pseudo ids of the same names.
    if (m_dictionary)
        for (size_t i = PSEUDO_IDS; i-- > 0;)
            m_dictionary->RemoveId(m_pseudo[i]);
}
