#pragma once

#include <cstdint>

#include <wx/string.h>

#include "setup/zemSetupBlock.h"

class wxWindow;
class zemReport;
class zemValidatedPage;

// A block that belongs to one port of the unit rather than to one function.
// No tag of its own; the factory only makes its subclasses.
class zemBoardBlock : public zemSetupBlock
{
public:
    explicit zemBoardBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    // Points the block's id references at another element of the same array
    // ids (the same value of another stream, say).
    virtual void SelectElement(int element) = 0;
};

// A protocol on one serial port. The serial port page lists, creates, edits,
// copies and prints the protocol of a port through these operations without
// knowing which protocol it is.
class zemCommsBlock : public zemBoardBlock
{
public:
    explicit zemCommsBlock(zemSetupData* owner) : zemBoardBlock(owner) {}

    // The serial port counted from 0; texts show it plus one.
    virtual void SetPort(uint8_t port);
    virtual uint8_t GetPort();
    // The protocol's configuration page as a child of `parent`, bound to this
    // block; the caller owns it. Null when it cannot be made.
    virtual zemValidatedPage* CreatePage(wxWindow* parent) = 0;
    // Makes this block a copy of `other` (same class), port included; nothing
    // is shared afterwards.
    virtual void CopyFrom(zemCommsBlock* other) = 0;
    // The settings under a heading that names the port and the title; the
    // flag goes on to the protocol's own settings.
    virtual void Print(zemReport& report, int flag) = 0;
    virtual wxString GetTitle() = 0;

    // The protocol block of a serial port: the first master on it, else the
    // first slave on it; null when the port has none.
    static zemCommsBlock* FindForPort(const zemSetupData& setup, uint8_t port);
    // Prints the port's protocol, or "Not Configured" for a port without one.
    static void PrintPort(const zemSetupData& setup, zemReport& report, uint8_t port, int flag);

protected:
    uint8_t m_port = 0;
};
