/*
 * Finds or creates a port's NET1 block and checks the texts typed for its settings. The number
 * checks all go through one range parser, which passes a value on only when the whole text is
 * accepted. The check functions stop at the first bad field and return its message, so the order
 * of their tests decides which error the user sees.
 */
#include "setup/zemEthernetPortRules.h"

#include "setup/zemEthernetBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"

namespace
{
const uint32_t kNet1 = zemMakeTag("NET1");

bool ParseDecimal(const wxString& text, long* value)
{
    // ToCLong alone would take a leading blank; a field holds digits only.
    if (text.empty() || text[0] == ' ' || text[0] == '\t')
        return false;
    // A minus sign still parses here; it is the caller's lower limit that turns "-1" away.
    return text.ToCLong(value, 10);
}
} // namespace

bool zemParseDecimalRange(const wxString& text, long min, long max, long* value)
{
    long parsed = 0;
    if (!ParseDecimal(text, &parsed) || parsed < min || parsed > max)
        return false;
    // Written only on success, so a caller's default survives a refused text.
    if (value)
        *value = parsed;
    return true;
}

// The mask is an upper limit, not a bit filter: with mask 0xFF and 7 stored, "255" gives 255 while
// "256" keeps 7.
uint32_t zemStoredNumber(const wxString& text, uint32_t mask, uint32_t stored)
{
    long parsed = 0;
    if (!zemParseDecimalRange(text, 0, long(mask), &parsed))
        return stored;
    return uint32_t(parsed);
}

zemEthernetBlock* zemExistingEthernetPort(const zemSetupData& setup, uint8_t port)
{
    // The cast passes over blocks of another class; if two blocks carry the same port number, the
    // first one found wins.
    for (zemSetupBlock* block : setup.FindBlocks({kNet1, ZEM_TAG_END}))
        if (auto* net = dynamic_cast<zemEthernetBlock*>(block))
            if (net->GetPortNumber() == port)
                return net;
    return nullptr;
}

zemEthernetBlock* zemFindEthernetPort(zemSetupData* setup, uint8_t port, bool* full)
{
    // Cleared before the first return, so a null result with the flag still false means a cause
    // other than a full setup.
    if (full)
        *full = false;
    if (!setup)
        return nullptr;
    if (zemEthernetBlock* existing = zemExistingEthernetPort(*setup, port))
        return existing;
    zemSetupBlock* made = setup->CreateBlock(kNet1);
    auto* net = dynamic_cast<zemEthernetBlock*>(made);
    if (!net)
    {
        // Reached with null or with a block of the wrong class; deleting null does nothing.
        delete made;
        return nullptr;
    }
    net->SetPortNumber(port);
    // Until this succeeds the new block belongs to this function, which must delete it on failure.
    // The port number is set beforehand, so the setup receives a block that later lookups can
    // find.
    if (!setup->AddBlock(net))
    {
        delete net;
        if (full)
            *full = true;
        return nullptr;
    }
    return net;
}

wxString zemCheckEthernetGeneral(const bool addressValid[3], const wxString& windowsPort)
{
    static const char* const messages[3] = {"Please enter a valid IP Address", "Please enter a valid Netmask",
                                            "Please enter a valid Gateway"};
    for (int i = 0; i < 3; ++i)
        if (!addressValid[i])
            return messages[i];
    if (!zemParseDecimalRange(windowsPort, 1, 65535))
        return "Please enter a valid windows port";
    return wxString();
}

namespace
{
// The index is written only on refusal; after a passed check the caller's variable still holds its
// old value.
wxString Refused(int index, int* field, const char* message)
{
    if (field)
        *field = index;
    return message;
}
} // namespace

wxString zemCheckModbusTcpSlave(bool enabled, const wxString& port, const wxString& id, int* field)
{
    // A disabled setup is stored as well: its numbers must at least fit.
    const long low = enabled ? 1 : 0;
    if (!zemParseDecimalRange(port, low, 65535))
        return Refused(0, field, "Please enter a valid modbus slave port");
    if (!zemParseDecimalRange(id, low, 255))
        return Refused(1, field, "Please enter a valid modbus id");
    return wxString();
}

wxString zemCheckModbusTcpMaster(bool enabled, const wxString& serverPort, const wxString& sourcePort,
                                 const wxString& timeout, bool addressValid, int* field)
{
    // The lower limit of 1 applies to the two ports only while the master is enabled; a time-out
    // of 0 is accepted either way.
    const long low = enabled ? 1 : 0;
    if (!zemParseDecimalRange(serverPort, low, 65535))
        return Refused(0, field, "Please enter a valid modbus dest port");
    if (!zemParseDecimalRange(sourcePort, low, 65535))
        return Refused(1, field, "Please enter a valid modbus src port");
    if (!zemParseDecimalRange(timeout, 0, 255))
        return Refused(2, field, "Please enter a valid modbus master timeout");
    if (!addressValid)
        return Refused(3, field, "Please enter a valid address (modbus master)");
    return wxString();
}
