#pragma once

#include <cstdint>

#include <wx/string.h>

#include "setup/zemFieldBlock.h"

// The "NAME" block: the unit's name, used when no connection supplies one.
class zemUnitNameBlock : public zemFieldBlock<zemUnitNameBlock>
{
    friend struct zemSetupFieldAccess;

public:
    // The image keeps at most NAME_UNITS - 1 characters; the file the whole name.
    static constexpr uint32_t NAME_UNITS = 32;

    explicit zemUnitNameBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    // The name as the unit keeps it from the image: its first NAME_UNITS - 1
    // UTF-16 units.
    wxString GetNameTheUnitKeeps() const;

    // Read and assigned directly by the unit and its identification page.
    wxString m_unitName;

private:
    const char* GetClassName() const override { return "zemUnitNameBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b) { io.FixedText("NAME", b.m_unitName, NAME_UNITS); }
};

// The "WDOG" block: the unit's watchdog. Values are stored as given; the
// page offers the time-outs it knows.
class zemWatchDogBlock : public zemFieldBlock<zemWatchDogBlock>
{
    friend struct zemSetupFieldAccess;

public:
    explicit zemWatchDogBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    // Off with the time-out of a new block, as a unit without one is.
    bool SaysNothing() override { return m_enabled == 0 && m_timeout == 5; }

    uint8_t GetTimeout() const { return m_timeout; }
    void SetTimeout(uint8_t seconds) { m_timeout = seconds; }
    uint8_t GetEnabled() const { return m_enabled; }
    void SetEnabled(uint8_t enabled) { m_enabled = enabled; }

private:
    const char* GetClassName() const override { return "zemWatchDogBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8("WDOGENABLED", b.m_enabled);
        io.U8("WDOGTIMEOUT", b.m_timeout);
    }

    uint8_t m_timeout = 5;
    uint8_t m_enabled = 0;
};
