#pragma once

#include "setup/zemFieldBlock.h"
#include "setup/zemGenericIO.h"
#include "setup/zemSetupBlockHelpers.h"

class zemFCIdManager;
class zemSetupUnit;

// The "HARD" block: the unit's output hardware description. Its size field
// counts one byte behind the description that is never written (it stays 0
// in the zero-filled image and lies inside the payload CRC).
class zemHardwareBlock : public zemFieldBlock<zemHardwareBlock>
{
    friend struct zemSetupFieldAccess;

public:
    explicit zemHardwareBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    virtual zemHardwareStage* GetStage() { return &m_stage; }
    virtual zemSetupUnit* GetUnit();
    // Null without a unit or dictionary: id names then resolve to no id.
    virtual zemFCIdManager* GetIdManager();

private:
    // The stage in the image; in the file its section on a line of its own
    // after the key. A section cut short shows as the end of the file at
    // the next key.
    struct Outputs : zemFieldKind<Outputs, zemHardwareStage>
    {
        explicit Outputs(zemFCIdManager* ids) : ids(ids) {}
        bool ReadImage(zemDataBlock& image, zemHardwareStage& v) const;
        void WriteImage(zemDataBlock& image, const zemHardwareStage& v) const;
        bool ReadFile(zemFileIn& file, zemHardwareStage& v) const;
        void WriteFile(const zemFieldLine& line, const zemHardwareStage& v) const;
        bool Same(const zemHardwareStage& a, const zemHardwareStage& b) const { return a.IsEqual(b); }
        void Copy(zemHardwareStage& to, const zemHardwareStage& from) const { to.CopyFrom(from); }
        void EachId(zemHardwareStage& v, const zemEachId& each) const { v.EachId(each); }

        zemFCIdManager* ids;
    };

    const char* GetClassName() const override { return "zemHardwareBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.Field("HARDWARE", b.m_stage, Outputs(zemGetBlockIdManager(b)));
    }

    zemHardwareStage m_stage;
};
