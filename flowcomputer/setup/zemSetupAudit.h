#pragma once

#include <vector>

#include <wx/string.h>

class zemIdType;
class zemSendAuditRecord;

// The audit records a block describes its change with belong to the caller,
// which sends and deletes them.
using zemAuditRecordList = std::vector<zemSendAuditRecord*>;

// Makes audit records for the blocks; the audit trail code provides it, so the
// blocks do not depend on how records are sent.
class zemSetupAuditFactory
{
public:
    virtual ~zemSetupAuditFactory() = default;
    // A text entry; an empty user name stands for the logged-on user.
    virtual zemSendAuditRecord* MakeTextRecord(const wxString& userName, const wxString& text) = 0;
    // A changed id value, both values as doubles in the id's type. A factory
    // whose trail keeps no id changes returns null, and no record is listed.
    virtual zemSendAuditRecord* MakeIdChangeRecord(zemIdType* /*id*/, double /*oldValue*/, double /*newValue*/)
    {
        return nullptr;
    }
};
