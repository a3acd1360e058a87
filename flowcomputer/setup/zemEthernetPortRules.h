#pragma once

#include <cstdint>

#include <wx/string.h>

class zemEthernetBlock;
class zemSetupData;

// What the Ethernet port pages decide without a window: the lookup of a
// port's NET1 block and the checks of their number fields. Checks answer the
// untranslated message of the first bad field, empty when all pass.

// The whole text is one decimal integer from `min` to `max`.
bool zemParseDecimalRange(const wxString& text, long min, long max, long* value = nullptr);

// The value a save stores for a number field: the text's decimal value; a
// text that is no number or does not fit `mask` keeps `stored`, so no other
// number than the one shown is ever stored.
uint32_t zemStoredNumber(const wxString& text, uint32_t mask, uint32_t stored);

// The first NET1 block of the setup with that port number, or null.
zemEthernetBlock* zemExistingEthernetPort(const zemSetupData& setup, uint8_t port);

// The first NET1 block with that port number; when there is none a new one,
// holding its defaults and the port number, is added. When the setup has no
// free slot the new block is deleted, *full is set and the result is null:
// a block outside the setup would take edits that are never stored.
zemEthernetBlock* zemFindEthernetPort(zemSetupData* setup, uint8_t port, bool* full = nullptr);

// The General panel: validity of the address, netmask and gateway fields,
// then the configuration program's port.
wxString zemCheckEthernetGeneral(const bool addressValid[3], const wxString& windowsPort);

// A Modbus TCP slave setup. While it is disabled its numbers need only fit
// their fields (0 allowed). *field gets the bad field's place in the
// argument list (0 port, 1 id).
wxString zemCheckModbusTcpSlave(bool enabled, const wxString& port, const wxString& id, int* field = nullptr);

// A Modbus TCP master setup, as the slave's; the address must be valid either
// way. *field: 0 server port, 1 source port, 2 time-out, 3 address.
wxString zemCheckModbusTcpMaster(bool enabled, const wxString& serverPort, const wxString& sourcePort,
                                 const wxString& timeout, bool addressValid, int* field = nullptr);
