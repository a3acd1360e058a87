/*
 * Builds the setup an offline unit starts with: it empties a zemSetupData, creates the standard
 * blocks by tag, gives the ports their addresses and then applies each block's defaults. Blocks
 * pass through one helper that hands them to the setup or destroys them. A used language is
 * imported at the end if the host can supply a translation file.
 */
#include "setup/zemDefaultSetup.h"

#include <cstdint>

#include "common/plugin/zemMainCallback.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"

namespace
{
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
constexpr uint32_t TAG_NET1 = zemMakeTag("NET1");
constexpr uint32_t TAG_LANG = zemMakeTag("LANG");

// One Ethernet port per entry, with the address its TCP/IP settings start with.
struct DefaultPort
{
    uint8_t port;
    uint32_t address;
};
constexpr DefaultPort DEFAULT_PORTS[] = {{0, 0xC0A80065u}, {1, 0xC0A80066u}}; // 192.168.0.101, .102

// Takes ownership of the block: the setup keeps it, or it is deleted here when AddBlock refuses
// it. The pointer must not be used after this call. Null is ignored, so a CreateBlock result can
// be passed straight on.
void Add(zemSetupData& setup, zemSetupBlock* block)
{
    if (block && !setup.AddBlock(block))
        delete block;
}

void AddPort(zemSetupData& setup, const DefaultPort& port)
{
    auto* block = dynamic_cast<zemEthernetBlock*>(setup.CreateBlock(TAG_NET1));
    if (!block)
        return;
    block->SetPortNumber(port.port);
    // The cast gives null when the TCP place is held by another class, such as the port's
    // byte-keeping block; the port is then added without an address.
    if (auto* tcp = dynamic_cast<zemEthernetBlock::zemTCPIPBlock*>(block->FindInnerBlock("TCP", 0)))
        tcp->SetIpAddress(port.address);
    Add(setup, block);
}
} // namespace

void zemNewSetup(zemSetupData& setup, zemTranslationImporter importer)
{
    setup.DeleteAllBlocks();
    setup.ClearError();

    for (uint32_t tag : {zemMakeTag("NAME"), zemMakeTag("HARD"), zemMakeTag("TIME"), zemMakeTag("PRST")})
        Add(setup, setup.CreateBlock(tag));

    // The custom ids' text block always holds one text so that its first id exists.
    if (auto* text = dynamic_cast<zemCustomIdTextBlock*>(setup.CreateBlock(TAG_TEXT)))
    {
        text->AddText("dummy");
        Add(setup, text);
    }
    Add(setup, setup.CreateBlock(zemMakeTag("IDS ")));
    for (const DefaultPort& port : DEFAULT_PORTS)
        AddPort(setup, port);
    for (uint32_t tag : {zemMakeTag("AUD "), zemMakeTag("POW "), zemMakeTag("CALC"), zemMakeTag("SECU")})
        Add(setup, setup.CreateBlock(tag));
    if (auto* language = dynamic_cast<zemTextBlock*>(setup.CreateBlock(TAG_LANG)))
    {
        language->MarkHidden();
        Add(setup, language);
    }

    // Runs before the translation is imported, so SetDefaults is not called on the imported
    // language.
    for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
        if (zemSetupBlock* block = setup.GetBlock(slot))
            block->SetDefaults();

    zemMainCallback* host = zemGetMainCallback();
    if (!host || !importer)
        return;
    const wxString path = host->GetLocalizedPath(ZEM_DEFAULT_TRANSLATION_FILE, true);
    if (path.empty())
        return;
    if (zemTextBlock* imported = importer(setup, path))
    {
        imported->m_used = 1;
        Add(setup, imported);
    }
}
