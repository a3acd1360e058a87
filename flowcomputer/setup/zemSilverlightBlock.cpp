/*
 * Keeps a list of web users and a list of web files with their bytes, and carries both between the
 * binary block image, the setup file and the editing calls. Image reads and writes run through the
 * base class's field handling, while the nested field types here deal with file sizes and contents
 * and leave a refusal text when the data does not fit. That text is reported once reading has
 * ended. Offsets in the image are derived from the lists, so changes to the number or size of
 * entries are followed by UpdateOffsets.
 */
#include "setup/zemSilverlightBlock.h"

#include <cstdio>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_SILV = zemMakeTag("SILV");
// Two version bytes and three 4-byte offsets make 14, the general word brings it to 18, and the
// two 2-byte counts to 22. The block header is not included.
constexpr uint32_t FIXED_PAYLOAD = 22; // version, three offsets, general word, two counts
constexpr uint32_t GENERAL_OFFSET = 14;
constexpr uint32_t USERS_OFFSET = 18;
constexpr const char* FILE_ERROR = "Internal File Error";

zemSetupBlock* CreateSilverlight(zemSetupData* owner)
{
    return new zemSilverlightBlock(owner);
}

// The static object's constructor runs during static initialization and ties the tag to the
// creation function, so nothing has to call the registration explicitly.
struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_SILV, &CreateSilverlight); }
} s_registrar;

// Converts text into the fixed-size array that user and file records store; the text getters go
// the other way with zemIdStringToText.
zemSilverlightBlock::Field MakeField(const wxString& text)
{
    zemSilverlightBlock::Field field;
    MakeIdString(text, field.data());
    return field;
}

void ShowError(const char* message, const char* caption)
{
    zemMessageBox(message, caption, wxOK | wxCENTRE, nullptr);
}
} // namespace

uint32_t zemSilverlightBlock::GetType() const
{
    return TAG_SILV;
}

// The refusal pointer may be null, in which case the message is dropped.
void zemSilverlightBlock::UserRecords::Refused() const
{
    if (refusal)
        *refusal = "Web users do not fit into the block";
}

void zemSilverlightBlock::FileRecords::Refused() const
{
    if (refusal)
        *refusal = "Web files do not fit into the block";
}

// Only the size is taken here and it is not checked yet. The bytes lie behind all the file
// records, so FileContents::ReadImage later uses this value to check and fetch them.
bool zemSilverlightBlock::FileSize::ReadImage(zemDataBlock& image, WebFile& v) const
{
    image.ReadU32(v.declaredSize);
    return true;
}

bool zemSilverlightBlock::FileContents::ReadImage(zemDataBlock& image, std::vector<WebFile>& v) const
{
    for (size_t i = 0; i < v.size(); ++i)
    {
        const uint32_t size = v[i].declaredSize;
        // Checked before the resize, so a damaged size cannot cause a huge allocation. With
        // declared sizes 100 and 50 and 120 bytes remaining, file 0 is read, 50 exceeds the 20
        // left, and the list is cut to one file.
        if (size > image.GetRemaining())
        {
            v.resize(i);
            if (refusal)
                *refusal = wxString::Format("The content of web file %u does not fit into the block", unsigned(i));
            return false;
        }
        v[i].data.resize(size);
        if (size)
            image.Read(v[i].data.data(), size);
    }
    return true;
}

// Contents follow one another without padding or lengths, in list order. UpdateOffsets counts on
// exactly this order when it assigns each dataOffset.
void zemSilverlightBlock::FileContents::WriteImage(zemDataBlock& image, const std::vector<WebFile>& v) const
{
    for (const WebFile& file : v)
        if (!file.data.empty())
            image.Write(file.data.data(), uint32_t(file.data.size()));
}

bool zemSilverlightBlock::FileContents::ReadFile(zemFileIn& file, std::vector<WebFile>& v) const
{
    for (WebFile& web : v)
    {
        uint32_t length = 0;
        // Leaves this file and the later ones without data but still returns true; the size
        // comparison in DoReadFile then refuses such a file if it declared a size other than zero.
        if (!file.ReadUInt32(length))
            break;
        // The length comes from the file, so it is held against the bytes really left before
        // memory is allocated for it.
        if (length > zemRemainingFileBytes(file))
        {
            if (refusal)
                *refusal = wxString::Format("File data of %u bytes beyond the end of the file "
                                            "(zemSilverlightBlock::DoReadFile)",
                                            length);
            return false;
        }
        web.data.assign(length, 0);
        if (length && !file.ReadBuffer(web.data.data(), length))
            break;
    }
    return true;
}

void zemSilverlightBlock::FileContents::WriteValue(zemFileOut& file, const std::vector<WebFile>& v) const
{
    for (const WebFile& web : v)
    {
        // The length is written for an empty file too, because ReadFile expects one length per
        // list entry.
        file.WriteUInt32(uint32_t(web.data.size()));
        file.WriteBuffer(web.data.data(), uint32_t(web.data.size()));
    }
}

// Compares only the content bytes, position by position, so the same files in another order count
// as different. Names, paths and offsets play no part here.
bool zemSilverlightBlock::FileContents::Same(const std::vector<WebFile>& a, const std::vector<WebFile>& b) const
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].data != b[i].data)
            return false;
    return true;
}

// Offsets count from the start of the payload, not of the header. An empty list gets offset 0
// although its count still occupies two bytes. With two users, the file section starts at 18 + 2 +
// 2 * USER_RECORD_SIZE.
void zemSilverlightBlock::UpdateOffsets()
{
    const uint32_t users = uint32_t(m_content.users.size());
    const uint32_t files = uint32_t(m_content.files.size());
    m_generalOffset = GENERAL_OFFSET;
    m_userOffset = users ? USERS_OFFSET : 0;
    m_fileOffset = files ? USERS_OFFSET + 2 + USER_RECORD_SIZE * users : 0;
    // Contents start behind both record lists. If the first file has 10 bytes, the second one's
    // offset is 10 higher; an empty file shares its offset with the next.
    uint32_t at = FIXED_PAYLOAD + USER_RECORD_SIZE * users + FILE_RECORD_SIZE * files;
    for (WebFile& file : m_content.files)
    {
        file.dataOffset = at;
        at += uint32_t(file.data.size());
    }
}

// Summed in 64 bits so that AddFile can detect a total beyond the 32-bit range instead of seeing
// it wrap around.
uint64_t zemSilverlightBlock::ImageSize() const
{
    uint64_t size = HEADER_SIZE + FIXED_PAYLOAD + uint64_t(USER_RECORD_SIZE) * m_content.users.size() +
                    uint64_t(FILE_RECORD_SIZE) * m_content.files.size();
    for (const WebFile& file : m_content.files)
        size += file.data.size();
    return size;
}

uint32_t zemSilverlightBlock::DoGetSize()
{
    UpdateOffsets();
    return uint32_t(ImageSize());
}

void zemSilverlightBlock::DoWrite()
{
    // The offsets must match the lists before the base class writes the fields.
    UpdateOffsets();
    zemFieldBlock::DoWrite();
}

void zemSilverlightBlock::DoRead()
{
    // The old lists and refusal go first, so neither stale entries nor an earlier message survive
    // into this read. Unlike DoReadFile, this works directly on the live content, and files read
    // before a refusal stay in the list.
    m_content.users.clear();
    m_content.files.clear();
    m_content.refusal.clear();
    zemFieldBlock::DoRead();
    // A count or a size beyond the payload is a damaged block, told as the
    // other blocks tell theirs.
    if (!m_content.refusal.empty())
        ReportError(zemTranslate("Read failed!"), m_content.refusal);
    m_content.refusal.clear();
}

void zemSilverlightBlock::DoReadFile(zemFileIn& file)
{
    // Everything is read into a local copy, and the block changes only after all checks pass; a
    // refused file leaves the current users and files as they were. The general word is seeded
    // with its present value.
    Content read;
    read.general = m_content.general;
    const int end = zemReadFileFields(file, read, {"_BLOCK_DATA_END"});
    wxString refusal = read.refusal;
    // Replaces any earlier refusal text, so a cut section is what gets reported.
    if (end == zemField::SECTION_CUT)
        refusal = "pFile->Switch returned -2 (zemSilverlightBlock::DoReadFile)";
    // The declared size and the content length are stored separately in the file and must agree.
    // The loop stops at the first mismatch.
    for (size_t i = 0; refusal.empty() && i < read.files.size(); ++i)
        if (read.files[i].declaredSize != read.files[i].data.size())
            refusal = wxString::Format("File %u: size %u, but %u bytes of data (zemSilverlightBlock::DoReadFile)",
                                       unsigned(i), read.files[i].declaredSize, unsigned(read.files[i].data.size()));
    if (!refusal.empty())
    {
        ReportError(zemTranslate(FILE_ERROR), refusal);
        return;
    }
    m_content.general = read.general;
    m_content.users.swap(read.users);
    m_content.files.swap(read.files);
    m_layout = LAYOUT_VERSION;
    UpdateOffsets();
}

// Yields at most one general record, whatever was changed in the block; a null from the factory is
// left out of the list.
zemAuditRecordList zemSilverlightBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), "SOAP configuration changed"))
        records.push_back(record);
    return records;
}

wxString zemSilverlightBlock::GetName()
{
    return zemTranslate("SOAP Interface");
}

wxString zemSilverlightBlock::GetUserName(int n) const
{
    return InRange(n, m_content.users.size()) ? zemIdStringToText(m_content.users[n].name.data()) : wxString();
}

wxString zemSilverlightBlock::GetUserPassword(int n) const
{
    return InRange(n, m_content.users.size()) ? zemIdStringToText(m_content.users[n].password.data()) : wxString();
}

// An index outside the list gives 0, which the caller cannot tell from a stored level of 0.
uint16_t zemSilverlightBlock::GetUserAccessLevel(int n) const
{
    return InRange(n, m_content.users.size()) ? m_content.users[n].accessLevel : 0;
}

uint16_t zemSilverlightBlock::GetUserEncryptMethod(int n) const
{
    return InRange(n, m_content.users.size()) ? m_content.users[n].encryption : 0;
}

bool zemSilverlightBlock::AddUser(const wxString& name, const wxString& password, uint16_t accessLevel)
{
    if (m_content.users.size() >= MAX_ENTRIES)
    {
        ShowError("Unable to allocate memory for new user.", "Not enough memory.");
        return false;
    }
    User user;
    user.name = MakeField(name);
    user.password = MakeField(password);
    user.accessLevel = accessLevel;
    m_content.users.push_back(user);
    UpdateOffsets();
    return true;
}

bool zemSilverlightBlock::SetUser(int n, const wxString& name, const wxString& password, uint16_t accessLevel)
{
    if (!InRange(n, m_content.users.size()))
        return false;
    User& user = m_content.users[n];
    user.name = MakeField(name);
    user.password = MakeField(password);
    user.accessLevel = accessLevel;
    // The password field has just been refilled from the given text, so the method belonging to
    // the previous password is not kept. Offsets need no update because the record size is fixed.
    user.encryption = 0;
    return true;
}

bool zemSilverlightBlock::DeleteUser(int n)
{
    if (!InRange(n, m_content.users.size()))
        return false;
    // Later users move down by one index, and file data offsets shrink by one USER_RECORD_SIZE.
    m_content.users.erase(m_content.users.begin() + n);
    UpdateOffsets();
    return true;
}

wxString zemSilverlightBlock::GetFileName(int n) const
{
    return InRange(n, m_content.files.size()) ? zemIdStringToText(m_content.files[n].fileName.data()) : wxString();
}

wxString zemSilverlightBlock::GetFileWebPath(int n) const
{
    return InRange(n, m_content.files.size()) ? zemIdStringToText(m_content.files[n].webPath.data()) : wxString();
}

// Files added from disk in this session remember their full source path; the others fall back to
// the stored file name.
wxString zemSilverlightBlock::GetFileSourceName(int n) const
{
    if (!InRange(n, m_content.files.size()))
        return wxString();
    return m_content.files[n].hasSource ? m_content.files[n].sourcePath : GetFileName(n);
}

uint32_t zemSilverlightBlock::GetFileSize(int n) const
{
    return InRange(n, m_content.files.size()) ? uint32_t(m_content.files[n].data.size()) : 0;
}

// Null means either a bad index or an empty file. The pointer leads into the block's own storage
// and must not be used after the file is deleted or the content is read again.
const uint8_t* zemSilverlightBlock::GetFileData(int n) const
{
    return InRange(n, m_content.files.size()) && !m_content.files[n].data.empty() ? m_content.files[n].data.data()
                                                                                  : nullptr;
}

uint32_t zemSilverlightBlock::GetFileDataOffset(int n) const
{
    return InRange(n, m_content.files.size()) ? m_content.files[n].dataOffset : 0;
}

bool zemSilverlightBlock::IsDefaultHtmlFile(int n) const
{
    return InRange(n, m_content.files.size()) && m_content.files[n].defaultPage == 1;
}

// Sets one file and clears the rest in the same pass, so at most one default page remains. An
// index outside the list, such as -1, leaves none.
void zemSilverlightBlock::SetDefaultHtmlFile(int n)
{
    for (size_t i = 0; i < m_content.files.size(); ++i)
        m_content.files[i].defaultPage = n >= 0 && size_t(n) == i ? 1 : 0;
}

bool zemSilverlightBlock::SetFileWebPath(int n, const wxString& webPath)
{
    if (!InRange(n, m_content.files.size()))
        return false;
    m_content.files[n].webPath = MakeField(webPath);
    return true;
}

bool zemSilverlightBlock::AddFile(const wxString& sourcePath, const wxString& fileName, const wxString& webPath)
{
    if (m_content.files.size() >= MAX_ENTRIES)
    {
        ShowError("Unable to allocate memory for new file data.", "Memory error");
        return false;
    }
    FILE* stream = fopen(sourcePath.fn_str(), "rb");
    if (!stream)
    {
        zemMessageBox(wxString::Format("Unable to open %s.", sourcePath), "Memory error", wxOK | wxCENTRE, nullptr);
        return false;
    }
    WebFile web;
    bool ok = fseeko(stream, 0, SEEK_END) == 0;
    const off_t size = ok ? ftello(stream) : -1;
    // The whole block image must stay addressable with 32-bit sizes.
    ok =
        size >= 0 && ImageSize() + FILE_RECORD_SIZE + uint64_t(size) <= 0xFFFFFFFFu && fseeko(stream, 0, SEEK_SET) == 0;
    if (ok)
    {
        web.data.resize(size_t(size));
        // A short read counts as failure, so a partly loaded file never enters the list.
        ok = size == 0 || fread(web.data.data(), 1, web.data.size(), stream) == web.data.size();
    }
    fclose(stream);
    if (!ok)
    {
        ShowError("Unable to allocate memory for a new file.", "Memory error");
        return false;
    }
    web.fileName = MakeField(fileName);
    web.webPath = MakeField(webPath);
    web.sourcePath = sourcePath;
    web.hasSource = true;
    m_content.files.push_back(std::move(web));
    UpdateOffsets();
    return true;
}

bool zemSilverlightBlock::DeleteFile(int n)
{
    if (!InRange(n, m_content.files.size()))
        return false;
    // Later files move down by one index. Deleting the default page does not choose another.
    m_content.files.erase(m_content.files.begin() + n);
    UpdateOffsets();
    return true;
}
