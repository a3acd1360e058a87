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

// The value a save stores for a number field: the text's decimal value cut to
// `mask`; a text that is no number keeps `stored` (a disabled setup is saved
// without its texts being checked).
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

// A Modbus TCP slave setup: nothing is checked while it is disabled.
wxString zemCheckModbusTcpSlave(bool enabled, const wxString& port, const wxString& id);

// A Modbus TCP master setup: nothing is checked while it is disabled.
wxString zemCheckModbusTcpMaster(bool enabled, const wxString& serverPort, const wxString& sourcePort,
                                 const wxString& timeout, bool addressValid);
