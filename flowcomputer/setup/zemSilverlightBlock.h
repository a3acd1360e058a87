#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/zemSetupBlock.h"

// "SILV": the unit's web interface, its web users and the web files it
// serves with their whole content. The unit needs the users' passwords in
// the clear, so they stay so in the block; they are never logged or shown.
class zemSilverlightBlock : public zemSetupBlock
{
public:
    using Field = std::array<char16_t, ID_STRING_UNITS>;
    static constexpr uint16_t LAYOUT_VERSION = 3;
    static constexpr uint32_t USER_RECORD_SIZE = 164;
    static constexpr uint32_t FILE_RECORD_SIZE = 170;
    static constexpr size_t MAX_ENTRIES = 0xFFFF; // the counts are 16-bit

    explicit zemSilverlightBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    // Out of range: empty texts, 0 and false. Texts keep 40 UTF-16 units.
    uint16_t GetUserCount() const { return uint16_t(m_users.size()); }
    wxString GetUserName(int n) const;
    wxString GetUserPassword(int n) const;
    uint16_t GetUserAccessLevel(int n) const;
    uint16_t GetUserEncryptMethod(int n) const;
    bool AddUser(const wxString& name, const wxString& password, uint16_t accessLevel);
    bool SetUser(int n, const wxString& name, const wxString& password, uint16_t accessLevel);
    bool DeleteUser(int n);

    uint16_t GetFileCount() const { return uint16_t(m_files.size()); }
    wxString GetFileName(int n) const;
    wxString GetFileWebPath(int n) const;
    // The path the file was added from, else its file name.
    wxString GetFileSourceName(int n) const;
    uint32_t GetFileSize(int n) const;
    // Null when out of range (or for an empty file).
    const uint8_t* GetFileData(int n) const;
    bool IsDefaultHtmlFile(int n) const;
    // n = -1 leaves no default page.
    void SetDefaultHtmlFile(int n);
    bool SetFileWebPath(int n, const wxString& webPath);
    // Reads the file from disk; its size is what the file holds.
    bool AddFile(const wxString& sourcePath, const wxString& fileName, const wxString& webPath);
    bool DeleteFile(int n);

    uint16_t GetLayoutVersion() const { return m_layout; }
    uint32_t GetGeneralWord() const { return m_general; }
    uint32_t GetUserOffset() const { return m_userOffset; }
    uint32_t GetFileOffset() const { return m_fileOffset; }
    uint32_t GetFileDataOffset(int n) const;

private:
    struct User
    {
        Field name{};
        Field password{};
        uint16_t accessLevel = 0;
        uint16_t encryption = 0;
    };
    struct WebFile
    {
        Field fileName{};
        wxString sourcePath;
        bool hasSource = false;
        Field webPath{};
        uint16_t defaultPage = 0;
        uint32_t dataOffset = 0;
        std::vector<uint8_t> data; // its length is the file's size
    };
    // What a setup file section holds, committed only when all of it agrees.
    struct FileContent;

    bool InRange(int n, size_t count) const { return n >= 0 && size_t(n) < count; }
    void UpdateOffsets();
    uint64_t ImageSize() const;

    uint32_t m_general = 0;
    std::vector<User> m_users;
    std::vector<WebFile> m_files;
    uint16_t m_layout = LAYOUT_VERSION;
    uint32_t m_generalOffset = 0;
    uint32_t m_userOffset = 0;
    uint32_t m_fileOffset = 0;
};
