/*
 * Turns a 32-digit hex text into four 32-bit words and picks the key to use, starting from the
 * default and replacing it only when a host is there and its setting parses.
 */
#include "common/files/zemPackKey.h"

#include "common/plugin/zemMainCallback.h"

bool zemParsePackKey(const wxString& hex, uint32_t key[4])
{
    if (hex.length() != 32)
        return false;
    // Collected apart from key, so a bad digit late in the text leaves the caller's words
    // untouched.
    uint32_t words[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i)
    {
        const wxUniChar c = hex[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c.GetValue() - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c.GetValue() - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c.GetValue() - 'A' + 10;
        else
            return false;
        // Eight digits fill one word from the top: 0000001F gives 31.
        words[i / 8] = (words[i / 8] << 4) | digit;
    }
    for (int i = 0; i < 4; ++i)
        key[i] = words[i];
    return true;
}

void zemGetPackKey(uint32_t key[4])
{
    zemParsePackKey(ZEM_PACK_KEY_DEFAULT, key);
    if (zemMainCallback* host = zemGetMainCallback())
    {
        // A malformed setting keeps the default, so files stay readable.
        uint32_t configured[4];
        if (zemParsePackKey(host->ReadConfigString(ZEM_PACK_KEY_SETTING, ZEM_PACK_KEY_DEFAULT), configured))
            for (int i = 0; i < 4; ++i)
                key[i] = configured[i];
    }
}
