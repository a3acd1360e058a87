#pragma once

#include <array>
#include <cstdint>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetFieldBlock.h"

// Settings keys of the web server's factory login; their defaults are the
// unit's own factory login.
constexpr char ZEM_WEB_DEFAULT_USER_SETTING[] = "WebServer/DefaultUser";
constexpr char ZEM_WEB_DEFAULT_PASSWORD_SETTING[] = "WebServer/DefaultPassword";
constexpr char ZEM_WEB_DEFAULT_USER[] = "user";
constexpr char ZEM_WEB_DEFAULT_PASSWORD[] = "Tn4vqLx8";

// The unit's web server on the port: enable flag, basic authentication with
// one login, the realm and the branding of its pages (always 2 here).
class zemEthernetBlock::zemHttpBlock : public zemFieldInnerBlock<zemEthernetBlock::zemHttpBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int PAYLOAD_SIZE = 33;
    // 8-bit text, zero-terminated inside the field: at most 9 characters.
    static constexpr size_t FIELD_SIZE = 10;
    static constexpr uint8_t COMPANY = 2;
    using Field = std::array<uint8_t, FIELD_SIZE>;

    explicit zemHttpBlock(zemEthernetBlock* port);

    int GetSize() override { return PAYLOAD_SIZE; }
    // The company byte is not taken: the branding is always ours.
    bool DoRead() override;
    // "COMPANY" ends the section: its value, line end and "ENDHTTP" are
    // passed over by the port.
    bool DoReadFile(zemFileIn& file) override;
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
    // A text field: its bytes in the image and the file, compared and
    // copied up to its terminator.
    struct TextField : zemFieldKind<TextField, Field>
    {
        bool ReadImage(zemDataBlock& image, Field& v) const;
        void WriteImage(zemDataBlock& image, const Field& v) const;
        // A failed read leaves the field as it was.
        bool ReadFile(zemFileIn& file, Field& v) const;
        void WriteValue(zemFileOut& file, const Field& v) const;
        bool Same(const Field& a, const Field& b) const;
        void Copy(Field& to, const Field& from) const;
    };
    // Always COMPANY, whatever was read.
    struct Branding : zemFieldKind<Branding, uint8_t>
    {
        bool ReadImage(zemDataBlock& image, uint8_t& v) const;
        void WriteImage(zemDataBlock& image, const uint8_t& v) const;
        bool ReadFile(zemFileIn& file, uint8_t& v) const;
        void WriteValue(zemFileOut& file, const uint8_t& v) const;
    };

    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8("ENABLED", b.m_enabled);
        io.U8("AUTH", b.m_authentication);
        io.Field("USERNAME", b.m_user, TextField());
        io.Field("PASSWORD", b.m_password, TextField());
        io.Field("REALM", b.m_realm, TextField());
        io.Field("COMPANY", b.m_company, Branding(), zemField::BOTH | zemField::UNCOMPARED);
    }

    uint8_t m_enabled = 1;
    uint8_t m_authentication = 0;
    Field m_user{};
    Field m_password{};
    Field m_realm{};
    uint8_t m_company = COMPANY;
};
