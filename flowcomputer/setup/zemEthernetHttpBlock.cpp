#include "setup/zemEthernetHttpBlock.h"

#include <algorithm>
#include <string>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemMainCallback.h"
#include "common/zemTextCodec.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new zemEthernetBlock::zemHttpBlock(port);
}

const bool registered = (zemEthernetBlock::RegisterInnerBlock("HTTP", &Create), true);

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

bool SameText(const zemEthernetBlock::zemHttpBlock::Field& a, const zemEthernetBlock::zemHttpBlock::Field& b)
{
    const size_t length = TextLength(a);
    return length == TextLength(b) && std::equal(a.begin(), a.begin() + length, b.begin());
}

// A failed read leaves the field as it was.
void ReadField(zemFileIn& file, zemEthernetBlock::zemHttpBlock::Field& field)
{
    zemEthernetBlock::zemHttpBlock::Field bytes{};
    if (file.ReadBuffer(bytes.data(), uint32_t(bytes.size())))
        field = bytes;
}

void CopyText(zemEthernetBlock::zemHttpBlock::Field& to, const zemEthernetBlock::zemHttpBlock::Field& from)
{
    to.fill(0);
    std::copy_n(from.begin(), TextLength(from), to.begin());
}
} // namespace

zemEthernetBlock::zemHttpBlock::zemHttpBlock(zemEthernetBlock* port) : zemEthernetInternalBlock(port)
{
    (void)registered;
    SetField(m_user, Setting(ZEM_WEB_DEFAULT_USER_SETTING, ZEM_WEB_DEFAULT_USER));
    SetField(m_password, Setting(ZEM_WEB_DEFAULT_PASSWORD_SETTING, ZEM_WEB_DEFAULT_PASSWORD));
    SetField(m_realm, "QUELMA");
}

wxString zemEthernetBlock::zemHttpBlock::FieldText(const Field& field)
{
    return zemFromCp1252(reinterpret_cast<const char*>(field.data()), TextLength(field));
}

void zemEthernetBlock::zemHttpBlock::SetField(Field& field, const wxString& text)
{
    const std::string bytes = zemToCp1252(text);
    field.fill(0);
    const size_t length = std::min(std::min(bytes.size(), FIELD_SIZE - 1), bytes.find('\0'));
    std::copy_n(bytes.begin(), length, field.begin());
}

bool zemEthernetBlock::zemHttpBlock::DoRead()
{
    // The company byte is not taken: the branding is always ours.
    if (m_pPort->GetBytesLeft() < uint32_t(PAYLOAD_SIZE - 1))
        return false;
    m_pPort->ReadU8(m_enabled);
    m_pPort->ReadU8(m_authentication);
    m_pPort->Read(m_user.data(), FIELD_SIZE);
    m_pPort->Read(m_password.data(), FIELD_SIZE);
    m_pPort->Read(m_realm.data(), FIELD_SIZE);
    m_company = COMPANY;
    return true;
}

void zemEthernetBlock::zemHttpBlock::DoWrite()
{
    m_company = COMPANY;
    m_pPort->WriteU8(m_enabled);
    m_pPort->WriteU8(m_authentication);
    m_pPort->Write(m_user.data(), FIELD_SIZE);
    m_pPort->Write(m_password.data(), FIELD_SIZE);
    m_pPort->Write(m_realm.data(), FIELD_SIZE);
    m_pPort->WriteU8(m_company);
}

bool zemEthernetBlock::zemHttpBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"ENDHTTP",  "ENABLED", "AUTH",    "USERNAME",
                                       "PASSWORD", "REALM",   "COMPANY", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case -2:
            return false;
        case 0:
            return true;
        case 1:
            file.ReadUInt8(m_enabled);
            break;
        case 2:
            file.ReadUInt8(m_authentication);
            break;
        case 3:
            ReadField(file, m_user);
            break;
        case 4:
            ReadField(file, m_password);
            break;
        case 5:
            ReadField(file, m_realm);
            break;
        case 6:
            // Its value, line key and "ENDHTTP" are passed over by the port.
            return true;
        default:
            break;
        }
    }
}

void zemEthernetBlock::zemHttpBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "ENABLED", m_enabled);
    zemWriteLineUInt8(file, "AUTH", m_authentication);
    file.WriteKey("USERNAME");
    file.WriteBuffer(m_user.data(), uint32_t(FIELD_SIZE));
    file.WriteKey("\n");
    file.WriteKey("PASSWORD");
    file.WriteBuffer(m_password.data(), uint32_t(FIELD_SIZE));
    file.WriteKey("\n");
    file.WriteKey("REALM");
    file.WriteBuffer(m_realm.data(), uint32_t(FIELD_SIZE));
    file.WriteKey("\n");
    zemWriteLineUInt8(file, "COMPANY", COMPANY);
}

bool zemEthernetBlock::zemHttpBlock::IsEqual(zemEthernetInternalBlock* other)
{
    const zemHttpBlock* http = dynamic_cast<const zemHttpBlock*>(other);
    return http && http->m_enabled == m_enabled && http->m_authentication == m_authentication &&
           SameText(http->m_user, m_user) && SameText(http->m_password, m_password) && SameText(http->m_realm, m_realm);
}

void zemEthernetBlock::zemHttpBlock::CopyFrom(zemEthernetInternalBlock* other)
{
    const zemHttpBlock* http = dynamic_cast<const zemHttpBlock*>(other);
    if (!http)
        return;
    m_enabled = http->m_enabled;
    m_authentication = http->m_authentication;
    CopyText(m_user, http->m_user);
    CopyText(m_password, http->m_password);
    CopyText(m_realm, http->m_realm);
    m_company = COMPANY;
}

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
