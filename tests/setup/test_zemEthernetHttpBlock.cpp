/*
 * Checks the web server part of an Ethernet port: default login, image payload, file section,
 * comparison and printing. The HTTP block is reached through a whole port; Field and HttpPayload
 * build its bytes, and HttpImage wraps them in a port image where the other inner blocks have no
 * data. A port takes its default login from the settings in m_host when it is made, so a test must
 * change them before it calls NewPort.
 */
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "setup/zemEthernetHttpBlock.h"
#include "zemEthernetTestSupport.h"

namespace
{
using Http = zemEthernetBlock::zemHttpBlock;

class EthernetHttpTest : public zemEthernetTest
{
protected:
    Http* HttpOf(zemEthernetBlock& port) { return static_cast<Http*>(port.FindInnerBlock("HTTP", 0)); }

    // A port image whose only inner block is an HTTP payload given by hand.
    Bytes HttpImage(const Bytes& http)
    {
        // Port number 0 and count 11, then the table. Only entry 9, the HTTP block, is set, to 3 +
        // 11 * 4 = 47, the first byte behind the table.
        Bytes payload = {0x00, 0x00, 0x0B};
        for (uint32_t entry : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 47u, 0u})
            zemPutBE(payload, entry, 4);
        payload.insert(payload.end(), http.begin(), http.end());
        return Frame(payload);
    }
};

// Builds a ten-byte text field. "joe" gives three letters, a zero and six fill bytes; a text of
// ten characters or more takes the whole field and gets no terminator.
Bytes Field(const char* text, uint8_t fill = 0)
{
    Bytes field(10, fill);
    std::copy(text, text + std::min<size_t>(strlen(text), 10), field.begin());
    if (strlen(text) < 10)
        field[strlen(text)] = 0;
    return field;
}

// Joins the parts in image order, 1 + 1 + 3 * 10 + 1 = 33 bytes. The three fields must already be
// ten bytes long, as nothing is padded here.
Bytes HttpPayload(uint8_t enabled, uint8_t auth, const Bytes& user, const Bytes& password, const Bytes& realm,
                  uint8_t company)
{
    Bytes http = {enabled, auth};
    for (const Bytes* field : {&user, &password, &realm})
        http.insert(http.end(), field->begin(), field->end());
    http.push_back(company);
    return http;
}
} // namespace

TEST_F(EthernetHttpTest, DefaultLogin_ComesFromTheSettings)
{
    struct Case
    {
        const char* user;
        const char* password;
        Bytes userField, passwordField;
    } cases[] = {
        {nullptr, nullptr, Field("user"), Field("Tn4vqLx8")},
        {"admin", "s3cret", Field("admin"), Field("s3cret")},
        // A field holds nine characters and its terminator.
        {"abcdefghijkl", "0123456789", Field("abcdefghi"), Field("012345678")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.userField.size());
        m_host.config.clear();
        if (c.user)
        {
            m_host.config[ZEM_WEB_DEFAULT_USER_SETTING] = c.user;
            m_host.config[ZEM_WEB_DEFAULT_PASSWORD_SETTING] = c.password;
        }
        // Comes after the settings because the login is fixed at this point; with the settings
        // cleared, the built-in login appears.
        auto port = NewPort();
        const Bytes image = Image(*port);
        EXPECT_EQ(InnerBytes(image, 9, 33), HttpPayload(1, 0, c.userField, c.passwordField, Field("QUELMA"), 2));
    }
}

TEST_F(EthernetHttpTest, Read_KeepsTheBrandingAndTheWholeFields)
{
    // Unterminated user name; bytes behind the realm's terminator.
    const Bytes realm = {'R', 0, 'x', 'y', 'z', 0, 0, 0, 0, 0};
    // None of these is 2, the company a new port has, so a stored value that got through would
    // show.
    for (uint8_t company : {0, 1, 3})
    {
        SCOPED_TRACE(int(company));
        const Bytes http = HttpPayload(1, 1, Field("ABCDEFGHIJ"), Field("pw"), realm, company);
        const Bytes image = HttpImage(http);
        auto port = NewPort();
        ASSERT_TRUE(port->ReadImage(image.data(), image.size()));
        Http* read = HttpOf(*port);
        EXPECT_EQ(read->GetCompany(), 2);
        // This name fills its field to the end, so the getter has to stop after ten characters and
        // not run on into the password.
        EXPECT_EQ(read->GetUserName(), "ABCDEFGHIJ");
        EXPECT_EQ(read->GetRealm(), "R");
        Bytes expected = http;
        // Bytes behind the realm's terminator must come back as they were read; only the company
        // byte changes.
        expected.back() = 2;
        EXPECT_EQ(InnerBytes(Image(*port), 9, 33), expected);
    }

    // 32 bytes are enough: the company byte is not read.
    const Bytes shortImage = HttpImage(Bytes(32, 'a'));
    // 32 bytes are the payload without its last byte. With 31 the realm is one byte short, and the
    // read fails.
    auto port = NewPort();
    port->ReadImage(shortImage.data(), shortImage.size());
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    const Bytes cut = HttpImage(Bytes(31, 'a'));
    port->ReadImage(cut.data(), cut.size());
    EXPECT_EQ(LastErrorDetail(), "Reading ethernet block 9 (HTTP) failed!");
}

TEST_F(EthernetHttpTest, Section_CompanyEndsItWithoutDisturbingTheNextSection)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto port = NewPort();
        ReadSection(mode, *port, [](zemFileOut& out) {
            const Bytes user = Field("joe");
            out.WriteKey("BLOCK");
            out.WriteKey("HTTP");
            out.WriteKeyUInt8("AUTH", 1);
            out.WriteKeyBuffer("USERNAME", user.data(), 10);
            out.WriteKeyUInt8("COMPANY", 1);
            out.WriteKeyUInt8("ENABLED", 0); // after COMPANY: not the web server's any more
            out.WriteKey("\n");
            out.WriteKey("ENDHTTP");
            out.WriteKey("BLOCK");
            out.WriteKey("TCP");
            out.WriteKeyUInt32("GATEWAY", 0x01020304);
            out.WriteKey("ENDTCP");
            out.WriteKey("_BLOCK_DATA_END");
        });
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
        Http* http = HttpOf(*port);
        EXPECT_EQ(http->GetAuthentication(), 1);
        EXPECT_EQ(http->GetUserName(), "joe");
        // Still the default, because ENABLED came after COMPANY and was passed over. The company
        // stays 2 although the section says 1.
        EXPECT_EQ(http->GetEnabled(), 1);
        EXPECT_EQ(http->GetCompany(), 2);
        auto expected = NewPort();
        // A gateway unlike the default shows that the reader found its place again after the HTTP
        // section.
        zemEthernetBlock::zemEthernetInternalBlock* tcp = port->FindInnerBlock("TCP", 0);
        EXPECT_FALSE(tcp->IsEqual(expected->FindInnerBlock("TCP", 0))) << "the TCP section after it was read";
    }
}

// The first two payloads differ only behind the realm's terminator and count as equal; the third
// has another password and does not, until CopyFrom carries it over.
TEST_F(EthernetHttpTest, Compare_TextsUpToTheirTerminators)
{
    const Bytes a = HttpPayload(1, 0, Field("u"), Field("p"), Bytes{'R', 0, 1, 2, 3, 4, 5, 6, 7, 8}, 2);
    const Bytes b = HttpPayload(1, 0, Field("u"), Field("p"), Bytes{'R', 0, 9, 9, 9, 9, 9, 9, 9, 9}, 2);
    const Bytes c = HttpPayload(1, 0, Field("u"), Field("q"), Bytes{'R', 0, 9, 9, 9, 9, 9, 9, 9, 9}, 2);
    auto portA = NewPort(), portB = NewPort(), portC = NewPort();
    const Bytes imageA = HttpImage(a), imageB = HttpImage(b), imageC = HttpImage(c);
    portA->ReadImage(imageA.data(), imageA.size());
    portB->ReadImage(imageB.data(), imageB.size());
    portC->ReadImage(imageC.data(), imageC.size());
    EXPECT_TRUE(HttpOf(*portA)->IsEqual(HttpOf(*portB)));
    EXPECT_FALSE(HttpOf(*portB)->IsEqual(HttpOf(*portC)));
    HttpOf(*portB)->CopyFrom(HttpOf(*portC));
    EXPECT_TRUE(HttpOf(*portB)->IsEqual(HttpOf(*portC)));
}

TEST_F(EthernetHttpTest, Print_MasksThePassword)
{
    auto port = NewPort();
    Http* http = HttpOf(*port);
    // The value 2 prints as No here and as None for the authentication, so it does not count as
    // switched on.
    http->SetEnabled(2);
    http->SetAuthentication(2);
    http->SetPassword("hunter2");
    zemReportPtr report(zemReport::Create());
    http->Print(*report, 0);
    const std::vector<wxString> texts = Texts(*report);
    EXPECT_EQ(texts,
              (std::vector<wxString>{"HTTP Setup", "Enabled:", "No", "Authentication:", "None", "Username:", "user",
                                     "Password:", "********", "Realm:", "QUELMA", "Company:", "Quelma"}));
    // Looks at the text of each report element, not just the list from Texts. The mask has eight
    // stars for a password of seven characters, so it does not show the length either.
    for (int i = 0; i < report->GetElementCount(); ++i)
        EXPECT_EQ(report->GetElement(i).text.Find("hunter"), wxNOT_FOUND);
}
