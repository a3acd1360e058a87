#pragma once

#include <array>
#include <cstdint>

#include "setup/zemEthernetBlock.h"

// Settings keys of the web server's factory login; their defaults are the
// unit's own factory login.
constexpr char ZEM_WEB_DEFAULT_USER_SETTING[] = "WebServer/DefaultUser";
constexpr char ZEM_WEB_DEFAULT_PASSWORD_SETTING[] = "WebServer/DefaultPassword";
constexpr char ZEM_WEB_DEFAULT_USER[] = "user";
constexpr char ZEM_WEB_DEFAULT_PASSWORD[] = "Tn4vqLx8";

// The unit's web server on the port: enable flag, basic authentication with
// one login, the realm and the branding of its pages (always 2 here).
class zemEthernetBlock::zemHttpBlock : public zemEthernetBlock::zemEthernetInternalBlock
{
public:
    static constexpr int PAYLOAD_SIZE = 33;
    // 8-bit text, zero-terminated inside the field: at most 9 characters.
    static constexpr size_t FIELD_SIZE = 10;
    static constexpr uint8_t COMPANY = 2;
    using Field = std::array<uint8_t, FIELD_SIZE>;

    explicit zemHttpBlock(zemEthernetBlock* port);

    int GetSize() override { return PAYLOAD_SIZE; }
    bool DoRead() override;
    void DoWrite() override;
    bool DoReadFile(zemFileIn& file) override;
    void DoWriteFile(zemFileOut& file) override;
    bool IsEqual(zemEthernetInternalBlock* other) override;
    void CopyFrom(zemEthernetInternalBlock* other) override;
    // The password is shown as a mask, never as itself.
    void Print(zemReport& report, int flag) override;
    wxString GetTypeName() override { return "HTTP"; }

    uint8_t GetEnabled() const { return m_enabled; }
    void SetEnabled(uint8_t enabled) { m_enabled = enabled; }
    uint8_t GetAuthentication() const { return m_authentication; }
    void SetAuthentication(uint8_t authentication) { m_authentication = authentication; }
    // Texts longer than 9 characters are cut.
    wxString GetUserName() const { return FieldText(m_user); }
    void SetUserName(const wxString& text) { SetField(m_user, text); }
    wxString GetPassword() const { return FieldText(m_password); }
    void SetPassword(const wxString& text) { SetField(m_password, text); }
    wxString GetRealm() const { return FieldText(m_realm); }
    void SetRealm(const wxString& text) { SetField(m_realm, text); }
    uint8_t GetCompany() const { return m_company; }

    static wxString FieldText(const Field& field);
    static void SetField(Field& field, const wxString& text);

private:
    uint8_t m_enabled = 1;
    uint8_t m_authentication = 0;
    Field m_user{};
    Field m_password{};
    Field m_realm{};
    uint8_t m_company = COMPANY;
};
