#include "setup/zemSilverlightBlock.h"

#include <algorithm>
#include <cstdio>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemMessageSeam.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_SILV = zemMakeTag("SILV");
constexpr uint32_t FIXED_PAYLOAD = 22; // version, three offsets, general word, two counts
constexpr uint32_t GENERAL_OFFSET = 14;
constexpr uint32_t USERS_OFFSET = 18;
constexpr const char* FILE_ERROR = "Internal File Error";

zemSetupBlock* CreateSilverlight(zemSetupData* owner)
{
    return new zemSilverlightBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_SILV, &CreateSilverlight); }
} s_registrar;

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

struct zemSilverlightBlock::FileContent
{
    uint32_t general;
    std::vector<User> users;
    std::vector<WebFile> files;
    std::vector<uint32_t> declaredSizes;
};

uint32_t zemSilverlightBlock::GetType() const
{
    return TAG_SILV;
}

void zemSilverlightBlock::UpdateOffsets()
{
    const uint32_t users = uint32_t(m_users.size());
    const uint32_t files = uint32_t(m_files.size());
    m_generalOffset = GENERAL_OFFSET;
    m_userOffset = users ? USERS_OFFSET : 0;
    m_fileOffset = files ? USERS_OFFSET + 2 + USER_RECORD_SIZE * users : 0;
    uint32_t at = FIXED_PAYLOAD + USER_RECORD_SIZE * users + FILE_RECORD_SIZE * files;
    for (WebFile& file : m_files)
    {
        file.dataOffset = at;
        at += uint32_t(file.data.size());
    }
}

uint64_t zemSilverlightBlock::ImageSize() const
{
    uint64_t size = HEADER_SIZE + FIXED_PAYLOAD + uint64_t(USER_RECORD_SIZE) * m_users.size() +
                    uint64_t(FILE_RECORD_SIZE) * m_files.size();
    for (const WebFile& file : m_files)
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
    // The offsets always describe the layout written here.
    UpdateOffsets();
    WriteU16(m_layout);
    WriteU32(m_generalOffset);
    WriteU32(m_userOffset);
    WriteU32(m_fileOffset);
    WriteU32(m_general);
    WriteU16(GetUserCount());
    for (const User& user : m_users)
    {
        WriteIdString(user.name.data());
        WriteIdString(user.password.data());
        WriteU16(user.accessLevel);
        WriteU16(user.encryption);
    }
    WriteU16(GetFileCount());
    for (const WebFile& file : m_files)
    {
        WriteIdString(file.fileName.data());
        WriteIdString(file.webPath.data());
        WriteU32(uint32_t(file.data.size()));
        WriteU16(file.defaultPage);
        WriteU32(file.dataOffset);
    }
    for (const WebFile& file : m_files)
        if (!file.data.empty())
            Write(file.data.data(), uint32_t(file.data.size()));
}

void zemSilverlightBlock::DoRead()
{
    m_users.clear();
    m_files.clear();
    ReadU16(m_layout);
    ReadU32(m_generalOffset);
    ReadU32(m_userOffset);
    ReadU32(m_fileOffset);
    ReadU32(m_general);
    uint16_t userCount = 0;
    ReadU16(userCount);
    // Counts and sizes that the payload cannot hold are refused like a
    // failed allocation: nothing of them is kept.
    if (uint64_t(userCount) * USER_RECORD_SIZE > GetRemaining())
    {
        ShowError("Unable to read user data: not enough memory!", "Memory error.");
        return;
    }
    std::vector<User> users(userCount);
    for (User& user : users)
    {
        ReadIdString(user.name.data());
        ReadIdString(user.password.data());
        ReadU16(user.accessLevel);
        ReadU16(user.encryption);
    }
    m_users.swap(users);
    uint16_t fileCount = 0;
    ReadU16(fileCount);
    if (uint64_t(fileCount) * FILE_RECORD_SIZE > GetRemaining())
    {
        ShowError("Unable to read file data: not enough memory!", "Memory error.");
        return;
    }
    std::vector<WebFile> files(fileCount);
    std::vector<uint32_t> sizes(fileCount);
    for (size_t i = 0; i < files.size(); ++i)
    {
        ReadIdString(files[i].fileName.data());
        ReadIdString(files[i].webPath.data());
        ReadU32(sizes[i]);
        ReadU16(files[i].defaultPage);
        ReadU32(files[i].dataOffset);
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (sizes[i] > GetRemaining())
        {
            ShowError("Unable to read file data: not enough memory!", "Memory error.");
            return;
        }
        WebFile& file = files[i];
        file.data.resize(sizes[i]);
        if (sizes[i])
            Read(file.data.data(), sizes[i]);
        m_files.push_back(std::move(file));
    }
}

void zemSilverlightBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt32(file, "GEN_DATA", m_general);
    zemWriteLineUInt16(file, "NUM_USERS", GetUserCount());
    file.WriteKey("USERNAMES");
    for (const User& user : m_users)
        file.WriteString(zemIdStringToText(user.name.data()));
    file.WriteKey("\n");
    file.WriteKey("PASSWORDS");
    for (const User& user : m_users)
        file.WriteString(zemIdStringToText(user.password.data()));
    file.WriteKey("\n");
    file.WriteKey("ACCESS_LEVELS");
    for (const User& user : m_users)
        file.WriteUInt16(user.accessLevel);
    file.WriteKey("\n");
    file.WriteKey("ENCRYPT_METHODS");
    for (const User& user : m_users)
        file.WriteUInt16(user.encryption);
    file.WriteKey("\n");
    zemWriteLineUInt16(file, "NUM_FILES", GetFileCount());
    file.WriteKey("FILENAMES");
    for (const WebFile& web : m_files)
        file.WriteString(zemIdStringToText(web.fileName.data()));
    file.WriteKey("\n");
    file.WriteKey("WEB_PATHS");
    for (const WebFile& web : m_files)
        file.WriteString(zemIdStringToText(web.webPath.data()));
    file.WriteKey("\n");
    file.WriteKey("FILE_SIZES");
    for (const WebFile& web : m_files)
        file.WriteUInt32(uint32_t(web.data.size()));
    file.WriteKey("\n");
    file.WriteKey("DEF_HTML_FILE");
    for (const WebFile& web : m_files)
        file.WriteUInt16(web.defaultPage);
    file.WriteKey("\n");
    file.WriteKey("BINARY_FILE_DATA");
    for (const WebFile& web : m_files)
    {
        file.WriteUInt32(uint32_t(web.data.size()));
        file.WriteBuffer(web.data.data(), uint32_t(web.data.size()));
    }
    file.WriteKey("\n");
}

void zemSilverlightBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END",  "GEN_DATA",      "NUM_USERS",       "USERNAMES",
                                       "PASSWORDS",        "ACCESS_LEVELS", "ENCRYPT_METHODS", "NUM_FILES",
                                       "FILENAMES",        "WEB_PATHS",     "FILE_SIZES",      "DEF_HTML_FILE",
                                       "BINARY_FILE_DATA", nullptr};
    // Read aside: a section that breaks off or disagrees with itself leaves
    // the block as it was.
    FileContent content{m_general, {}, {}, {}};
    auto refuse = [this](const wxString& detail) { ReportError(zemTranslate(FILE_ERROR), detail); };
    auto readField = [&file](Field& field) {
        wxString text;
        if (!file.ReadString(text))
            return false;
        field = MakeField(text);
        return true;
    };
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        switch (key)
        {
        case 0:
            for (size_t i = 0; i < content.files.size(); ++i)
                if (content.declaredSizes[i] != content.files[i].data.size())
                {
                    refuse(wxString::Format("File %u: size %u, but %u bytes of data "
                                            "(zemSilverlightBlock::DoReadFile)",
                                            unsigned(i), content.declaredSizes[i],
                                            unsigned(content.files[i].data.size())));
                    return;
                }
            m_general = content.general;
            m_users.swap(content.users);
            m_files.swap(content.files);
            m_layout = LAYOUT_VERSION;
            UpdateOffsets();
            return;
        case 1:
            file.ReadUInt32(content.general);
            break;
        case 2:
        case 7: {
            uint16_t count = 0;
            if (!file.ReadUInt16(count))
                break;
            // Every entry takes at least one byte of the file.
            if (count > zemRemainingFileBytes(file))
            {
                refuse("Count beyond the end of the file (zemSilverlightBlock::DoReadFile)");
                return;
            }
            if (key == 2)
                content.users.assign(count, User());
            else
            {
                content.files.assign(count, WebFile());
                content.declaredSizes.assign(count, 0);
            }
            break;
        }
        case 3:
            for (User& user : content.users)
                if (!readField(user.name))
                    break;
            break;
        case 4:
            for (User& user : content.users)
                if (!readField(user.password))
                    break;
            break;
        case 5:
            for (User& user : content.users)
                if (!file.ReadUInt16(user.accessLevel))
                    break;
            break;
        case 6:
            for (User& user : content.users)
                if (!file.ReadUInt16(user.encryption))
                    break;
            break;
        case 8:
            for (WebFile& web : content.files)
                if (!readField(web.fileName))
                    break;
            break;
        case 9:
            for (WebFile& web : content.files)
                if (!readField(web.webPath))
                    break;
            break;
        case 10:
            for (uint32_t& size : content.declaredSizes)
                if (!file.ReadUInt32(size))
                    break;
            break;
        case 11:
            for (WebFile& web : content.files)
                if (!file.ReadUInt16(web.defaultPage))
                    break;
            break;
        case 12:
            for (WebFile& web : content.files)
            {
                uint32_t length = 0;
                if (!file.ReadUInt32(length))
                    break;
                if (length > zemRemainingFileBytes(file))
                {
                    refuse(wxString::Format("File data of %u bytes beyond the end of the file "
                                            "(zemSilverlightBlock::DoReadFile)",
                                            length));
                    return;
                }
                web.data.assign(length, 0);
                if (length && !file.ReadBuffer(web.data.data(), length))
                    break;
            }
            break;
        case -2:
            refuse("pFile->Switch returned -2 (zemSilverlightBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemSilverlightBlock::IsEqual(zemSetupBlock* other)
{
    const zemSilverlightBlock* b = dynamic_cast<const zemSilverlightBlock*>(other);
    if (!b || b->m_layout != m_layout || b->m_general != m_general || b->m_generalOffset != m_generalOffset ||
        b->m_userOffset != m_userOffset || b->m_fileOffset != m_fileOffset || b->m_users.size() != m_users.size() ||
        b->m_files.size() != m_files.size())
        return false;
    for (size_t i = 0; i < m_users.size(); ++i)
    {
        const User& x = m_users[i];
        const User& y = b->m_users[i];
        if (zemIdStringToText(x.name.data()) != zemIdStringToText(y.name.data()) ||
            zemIdStringToText(x.password.data()) != zemIdStringToText(y.password.data()) ||
            x.accessLevel != y.accessLevel || x.encryption != y.encryption)
            return false;
    }
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        const WebFile& x = m_files[i];
        const WebFile& y = b->m_files[i];
        if (zemIdStringToText(x.fileName.data()) != zemIdStringToText(y.fileName.data()) ||
            zemIdStringToText(x.webPath.data()) != zemIdStringToText(y.webPath.data()) || x.data != y.data ||
            (x.defaultPage == 1) != (y.defaultPage == 1))
            return false;
    }
    return true;
}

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
    return InRange(n, m_users.size()) ? zemIdStringToText(m_users[n].name.data()) : wxString();
}

wxString zemSilverlightBlock::GetUserPassword(int n) const
{
    return InRange(n, m_users.size()) ? zemIdStringToText(m_users[n].password.data()) : wxString();
}

uint16_t zemSilverlightBlock::GetUserAccessLevel(int n) const
{
    return InRange(n, m_users.size()) ? m_users[n].accessLevel : 0;
}

uint16_t zemSilverlightBlock::GetUserEncryptMethod(int n) const
{
    return InRange(n, m_users.size()) ? m_users[n].encryption : 0;
}

bool zemSilverlightBlock::AddUser(const wxString& name, const wxString& password, uint16_t accessLevel)
{
    if (m_users.size() >= MAX_ENTRIES)
    {
        ShowError("Unable to allocate memory for new user.", "Not enough memory.");
        return false;
    }
    User user;
    user.name = MakeField(name);
    user.password = MakeField(password);
    user.accessLevel = accessLevel;
    m_users.push_back(user);
    UpdateOffsets();
    return true;
}

bool zemSilverlightBlock::SetUser(int n, const wxString& name, const wxString& password, uint16_t accessLevel)
{
    if (!InRange(n, m_users.size()))
        return false;
    User& user = m_users[n];
    user.name = MakeField(name);
    user.password = MakeField(password);
    user.accessLevel = accessLevel;
    user.encryption = 0;
    return true;
}

bool zemSilverlightBlock::DeleteUser(int n)
{
    if (!InRange(n, m_users.size()))
        return false;
    m_users.erase(m_users.begin() + n);
    UpdateOffsets();
    return true;
}

wxString zemSilverlightBlock::GetFileName(int n) const
{
    return InRange(n, m_files.size()) ? zemIdStringToText(m_files[n].fileName.data()) : wxString();
}

wxString zemSilverlightBlock::GetFileWebPath(int n) const
{
    return InRange(n, m_files.size()) ? zemIdStringToText(m_files[n].webPath.data()) : wxString();
}

wxString zemSilverlightBlock::GetFileSourceName(int n) const
{
    if (!InRange(n, m_files.size()))
        return wxString();
    return m_files[n].hasSource ? m_files[n].sourcePath : GetFileName(n);
}

uint32_t zemSilverlightBlock::GetFileSize(int n) const
{
    return InRange(n, m_files.size()) ? uint32_t(m_files[n].data.size()) : 0;
}

const uint8_t* zemSilverlightBlock::GetFileData(int n) const
{
    return InRange(n, m_files.size()) && !m_files[n].data.empty() ? m_files[n].data.data() : nullptr;
}

uint32_t zemSilverlightBlock::GetFileDataOffset(int n) const
{
    return InRange(n, m_files.size()) ? m_files[n].dataOffset : 0;
}

bool zemSilverlightBlock::IsDefaultHtmlFile(int n) const
{
    return InRange(n, m_files.size()) && m_files[n].defaultPage == 1;
}

void zemSilverlightBlock::SetDefaultHtmlFile(int n)
{
    for (size_t i = 0; i < m_files.size(); ++i)
        m_files[i].defaultPage = n >= 0 && size_t(n) == i ? 1 : 0;
}

bool zemSilverlightBlock::SetFileWebPath(int n, const wxString& webPath)
{
    if (!InRange(n, m_files.size()))
        return false;
    m_files[n].webPath = MakeField(webPath);
    return true;
}

bool zemSilverlightBlock::AddFile(const wxString& sourcePath, const wxString& fileName, const wxString& webPath)
{
    if (m_files.size() >= MAX_ENTRIES)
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
    m_files.push_back(std::move(web));
    UpdateOffsets();
    return true;
}

bool zemSilverlightBlock::DeleteFile(int n)
{
    if (!InRange(n, m_files.size()))
        return false;
    m_files.erase(m_files.begin() + n);
    UpdateOffsets();
    return true;
}
