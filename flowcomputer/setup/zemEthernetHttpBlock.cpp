/*
 * Holds a port's web server settings and plugs them into the port block under the type name
 * "HTTP". The shared field-list code does most of the image and file work, while the two field
 * kinds here supply what is special: fixed-size text fields in code page 1252 and a company byte
 * that always takes the built-in value. Text counts up to its first zero byte, and that rule also
 * governs comparing and copying.
 */
#include "setup/zemEthernetHttpBlock.h"

#include <algorithm>
#include <string>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/plugin/zemMainCallback.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"

namespace
{
// The instance number is ignored because the port's layout has a single HTTP place. The port that
// asked for the block owns and deletes it.
zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new zemEthernetBlock::zemHttpBlock(port);
}

[[maybe_unused]] const bool registered = (zemEthernetBlock::RegisterInnerBlock("HTTP", &Create), true);

wxString Setting(const char* key, const char* builtIn)
{
    if (zemMainCallback* host = zemGetMainCallback())
        return host->ReadConfigString(key, builtIn);
    return builtIn;
}

// The text part of a field: up to its terminator, never past its end.
size_t TextLength(const zemEthernetBlock::zemHttpBlock::Field& field)
{
    return size_t(std::find(field.begin(), field.end(), uint8_t(0)) - field.begin());
}
} // namespace

// The host's configuration can replace the user name and password a new block starts with; the
// realm is fixed. A later read overwrites these values.
zemEthernetBlock::zemHttpBlock::zemHttpBlock(zemEthernetBlock* port) : zemFieldInnerBlock(port)
{
    SetField(m_user, Setting(ZEM_WEB_DEFAULT_USER_SETTING, ZEM_WEB_DEFAULT_USER));
    SetField(m_password, Setting(ZEM_WEB_DEFAULT_PASSWORD_SETTING, ZEM_WEB_DEFAULT_PASSWORD));
    SetField(m_realm, "QUELMA");
}

wxString zemEthernetBlock::zemHttpBlock::FieldText(const Field& field)
{
    return zemFromCp1252(reinterpret_cast<const char*>(field.data()), TextLength(field));
}

// Cuts the converted text at its first zero byte or at FIELD_SIZE - 1 bytes, so a terminator
// always fits. find returns the largest size_t when there is no zero byte, which leaves the other
// limits to decide. Clearing first removes the tail of a longer earlier text.
void zemEthernetBlock::zemHttpBlock::SetField(Field& field, const wxString& text)
{
    const std::string bytes = zemToCp1252(text);
    field.fill(0);
    const size_t length = std::min(std::min(bytes.size(), FIELD_SIZE - 1), bytes.find('\0'));
    std::copy_n(bytes.begin(), length, field.begin());
}

// Asks for one byte less than the full payload because the company byte is never taken from the
// image, so an image that stops before it still reads.
bool zemEthernetBlock::zemHttpBlock::DoRead()
{
    return m_pPort->GetBytesLeft() >= uint32_t(PAYLOAD_SIZE - 1) && zemReadImageFields(*m_pPort, *this);
}

bool zemEthernetBlock::zemHttpBlock::DoReadFile(zemFileIn& file)
{
    return zemReadFileFields(file, *this, {"ENDHTTP", "COMPANY"}) >= 0;
}

bool zemEthernetBlock::zemHttpBlock::TextField::ReadImage(zemDataBlock& image, Field& v) const
{
    image.Read(v.data(), FIELD_SIZE);
    return true;
}

void zemEthernetBlock::zemHttpBlock::TextField::WriteImage(zemDataBlock& image, const Field& v) const
{
    image.Write(v.data(), FIELD_SIZE);
}

// Reads into a local buffer first, so a failed read leaves the field as it was.
bool zemEthernetBlock::zemHttpBlock::TextField::ReadFile(zemFileIn& file, Field& v) const
{
    Field bytes{};
    if (!file.ReadBuffer(bytes.data(), uint32_t(bytes.size())))
        return false;
    v = bytes;
    return true;
}

void zemEthernetBlock::zemHttpBlock::TextField::WriteValue(zemFileOut& file, const Field& v) const
{
    file.WriteBuffer(v.data(), uint32_t(FIELD_SIZE));
}

// Bytes behind the terminator do not count: 'A', 0, 'X' equals 'A', 0, 'Y'. Checking the lengths
// first also keeps the comparison inside both texts.
bool zemEthernetBlock::zemHttpBlock::TextField::Same(const Field& a, const Field& b) const
{
    const size_t length = TextLength(a);
    return length == TextLength(b) && std::equal(a.begin(), a.begin() + length, b.begin());
}

// Clears the target before measuring the source, so the two must be different objects; copying a
// field onto itself would empty it.
void zemEthernetBlock::zemHttpBlock::TextField::Copy(Field& to, const Field& from) const
{
    to.fill(0);
    std::copy_n(from.begin(), TextLength(from), to.begin());
}

// Leaves the cursor where it is, unlike WriteImage, which does put the byte into the image.
bool zemEthernetBlock::zemHttpBlock::Branding::ReadImage(zemDataBlock&, uint8_t& v) const
{
    v = COMPANY;
    return true;
}

void zemEthernetBlock::zemHttpBlock::Branding::WriteImage(zemDataBlock& image, const uint8_t&) const
{
    image.WriteU8(COMPANY);
}

// The number in the file is read only to move past it, so that the next key is found; its value is
// dropped.
bool zemEthernetBlock::zemHttpBlock::Branding::ReadFile(zemFileIn& file, uint8_t& v) const
{
    v = COMPANY;
    uint8_t ignored = 0;
    return file.ReadUInt8(ignored);
}

void zemEthernetBlock::zemHttpBlock::Branding::WriteValue(zemFileOut& file, const uint8_t&) const
{
    file.WriteUInt8(COMPANY);
}

// Only the value 1 prints as enabled or as Basic authentication; anything else shows No or None. A
// company number outside 0 to 2 leaves its cell empty.
void zemEthernetBlock::zemHttpBlock::Print(zemReport& report, int)
{
    wxString company;
    switch (m_company)
    {
    case 2:
        company = zemTranslate("Quelma");
        break;
    case 1:
        company = zemTranslate("TORVA");
        break;
    case 0:
        company = zemTranslate("Ze~m");
        break;
    default:
        break;
    }
    report.AddLineBreak();
    PrintHeading(report, zemTranslate("HTTP Setup"));
    BeginValueTable(report);
    PrintValueRow(report, zemTranslate("Enabled:"), zemTranslate(m_enabled == 1 ? "Yes" : "No"));
    PrintValueRow(report, zemTranslate("Authentication:"), zemTranslate(m_authentication == 1 ? "Basic" : "None"));
    PrintValueRow(report, zemTranslate("Username:"), GetUserName());
    // A fixed mask: not even the password's length shows.
    PrintValueRow(report, zemTranslate("Password:"), "********");
    PrintValueRow(report, zemTranslate("Realm:"), GetRealm());
    PrintValueRow(report, zemTranslate("Company:"), company);
    EndValueTable(report);
}
