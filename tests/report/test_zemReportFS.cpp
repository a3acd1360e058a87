/*
 * Checks that report content held in memory can be opened through wxFileSystem. A handler stores
 * bytes under a name made of its protocol, their MD5 digest and an extension, and opens only names
 * of its own protocol. Opening a name uses up one stored copy, so the tests watch when a name
 * stops opening. The handler list belongs to the whole process, so ScopedHandler limits a
 * registration to one test.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/stream.h>

#include "report/zemReport.h"
#include "report/zemReportDigest.h"
#include "report/zemReportFS.h"

TEST(zemReportDigest, Rfc1321Vectors)
{
    struct Case
    {
        const char* in;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.md5, zemReportDigest(c.in, std::strlen(c.in))) << c.in;
    // 56 bytes: the padding needs a second block.
    const std::string x56(56, 'x');
    EXPECT_EQ(32u, zemReportDigest(x56.data(), x56.size()).length());
}

namespace
{
// Handlers register with wxFileSystem; take them back for the test.
struct ScopedHandler
{
    explicit ScopedHandler(zemReportFSList* h) : handler(h) {}
    ~ScopedHandler()
    {
        // Unregister first: wxFileSystem keeps the bare pointer and would go on using, and at exit
        // delete, an object already gone.
        wxFileSystem::RemoveHandler(handler);
        delete handler;
    }
    zemReportFSList* handler;
};

std::string ReadAll(wxFSFile* file)
{
    std::string out;
    wxInputStream* in = file->GetStream();
    char buf[256];
    // LastRead() is the size of the chunk just read, so a short last chunk is appended at its true
    // length and 0 ends the loop.
    while (in->Read(buf, sizeof buf).LastRead() > 0)
        out.append(buf, in->LastRead());
    return out;
}
} // namespace

TEST(zemReportFS, AddFile_SameBytesTwiceOpenTwiceThenGone)
{
    ScopedHandler fs(new zemReportFSList);
    const wxString a = fs.handler->AddFile("abc", 3, "text/plain", "txt");
    const wxString b = fs.handler->AddFile("abc", 3, "text/plain", "txt");
    EXPECT_EQ("zemReportFSList:900150983cd24fb0d6963f7d28e17f72.txt", a);
    // The name depends on content alone, so adding the same three bytes twice gives one name. Each
    // AddFile still allows one opening: two adds, two openings, and the third returns null.
    EXPECT_EQ(a, b);
    wxFileSystem sys;
    std::unique_ptr<wxFSFile> first(sys.OpenFile(a));
    ASSERT_TRUE(first);
    EXPECT_EQ("abc", ReadAll(first.get()));
    EXPECT_EQ("text/plain", first->GetMimeType());
    EXPECT_EQ(a, first->GetLocation());
    std::unique_ptr<wxFSFile> second(sys.OpenFile(a));
    EXPECT_TRUE(second);
    // The copies are already used up while first and second are still held; letting go of a file
    // is not what ends the entry.
    EXPECT_FALSE(fs.handler->CanOpen(a));
    std::unique_ptr<wxFSFile> third(sys.OpenFile(a));
    EXPECT_FALSE(third);
}

TEST(zemReportFS, OtherProtocolIsRefused)
{
    ScopedHandler list(new zemReportFSList);
    ScopedHandler host(new zemReportFS);
    const wxString name = list.handler->AddFile("x", 1, "text/plain", "txt");
    // Keeps the digest and the extension and swaps only the protocol in front of the colon.
    const wxString other = "zemReportFS:" + name.AfterFirst(':');
    EXPECT_FALSE(list.handler->CanOpen(other));
    EXPECT_FALSE(host.handler->CanOpen(name));
    wxFileSystem sys;
    EXPECT_EQ(nullptr, list.handler->OpenFile(sys, other));
    const wxString hostName = host.handler->AddText("x", "text/plain", "txt");
    // The same byte stored in the other handler has the same digest, so the two names differ in
    // the protocol alone.
    EXPECT_EQ(other, hostName);
    EXPECT_TRUE(host.handler->CanOpen(hostName));
    EXPECT_FALSE(list.handler->CanOpen(hostName));
}

TEST(zemReportFS, AddReportPage_StoresPageAndPictures)
{
    ScopedHandler fs(new zemReportFS);
    zemReport* r = zemReport::Create();
    r->SetTitle("T");
    r->AddText(wxString::FromUTF8("\xCE\xB1 text"));
    r->AddImage(wxImage(8, 8), 1.0, 1.0);
    const wxString name = fs.handler->AddReportPage(r);
    // AddReportPage ties the report to this handler, which is how the picture gets stored beside
    // the page: two entries in all.
    EXPECT_EQ(fs.handler, static_cast<zemReportFSList*>(r->GetFileSystem()));
    ASSERT_EQ(2u, fs.handler->GetEntryCount());
    EXPECT_TRUE(name.StartsWith("zemReportFS:"));
    EXPECT_TRUE(name.EndsWith(".html"));
    wxFileSystem sys;
    std::unique_ptr<wxFSFile> page(sys.OpenFile(name));
    ASSERT_TRUE(page);
    const std::string html = ReadAll(page.get());
    const size_t at = html.find("<IMG SRC=\"zemReportFS:");
    ASSERT_NE(std::string::npos, at);
    // The text <IMG SRC=" is 10 characters long, so the name starts at at + 10 and runs up to the
    // next quote.
    const std::string jpg = html.substr(at + 10, html.find('"', at + 10) - at - 10);
    EXPECT_TRUE(wxString(jpg).EndsWith(".jpg"));
    std::unique_ptr<wxFSFile> picture(sys.OpenFile(jpg));
    ASSERT_TRUE(picture);
    EXPECT_EQ("image/jpeg", picture->GetMimeType());
    // Reloading finds nothing until the page is stored again.
    std::unique_ptr<wxFSFile> again(sys.OpenFile(name));
    EXPECT_FALSE(again);
    zemReport::Delete(r);
}

TEST(zemReportFS, AddText_KeepsEveryByteOfWideCharacters)
{
    ScopedHandler fs(new zemReportFSList);
    // Three characters make seven UTF-8 bytes, 1 + 2 + 4, so a length counted in characters would
    // cut the text short.
    const wxString name = fs.handler->AddText(wxString::FromUTF8("a\xCE\xB1\xF0\x9F\x98\x80"), "text/plain", "txt");
    wxFileSystem sys;
    std::unique_ptr<wxFSFile> file(sys.OpenFile(name));
    ASSERT_TRUE(file);
    EXPECT_EQ("a\xCE\xB1\xF0\x9F\x98\x80", ReadAll(file.get()));
}
