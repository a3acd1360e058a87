#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/zemFieldBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"

// "SILV": the unit's web interface, its web users and the web files it
// serves with their whole content. The unit needs the users' passwords in
// the clear, so they stay so in the block; they are never logged or shown.
class zemSilverlightBlock : public zemFieldBlock<zemSilverlightBlock>
{
    friend struct zemSetupFieldAccess;

public:
    using Field = zemIdUnits;
    static constexpr uint16_t LAYOUT_VERSION = 3;
    static constexpr uint32_t USER_RECORD_SIZE = 164;
    static constexpr uint32_t FILE_RECORD_SIZE = 170;
    static constexpr size_t MAX_ENTRIES = 0xFFFF; // the counts are 16-bit

    explicit zemSilverlightBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    // Counts and sizes that the payload cannot hold are refused like a
    // failed allocation: nothing of them is kept.
    void DoRead() override;
    // The offsets always describe the layout written.
    void DoWrite() override;
    // Read aside: a section that breaks off or disagrees with itself leaves
    // the block as it was.
    void DoReadFile(zemFileIn& file) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    // Out of range: empty texts, 0 and false. Texts keep 40 UTF-16 units.
    uint16_t GetUserCount() const { return uint16_t(m_content.users.size()); }
    wxString GetUserName(int n) const;
    wxString GetUserPassword(int n) const;
    uint16_t GetUserAccessLevel(int n) const;
    uint16_t GetUserEncryptMethod(int n) const;
    bool AddUser(const wxString& name, const wxString& password, uint16_t accessLevel);
    bool SetUser(int n, const wxString& name, const wxString& password, uint16_t accessLevel);
    bool DeleteUser(int n);

    uint16_t GetFileCount() const { return uint16_t(m_content.files.size()); }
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
    uint32_t GetGeneralWord() const { return m_content.general; }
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
        uint32_t declaredSize = 0; // the size a form gives, while it is read
    };
    // The users and files as records in the image, after 16-bit counts
    // that refuse the image when they claim more than it holds: the block
    // is damaged, and `refusal` says where.
    struct UserRecords : zemFieldRecordForm
    {
        explicit UserRecords(wxString* refusal) : zemFieldRecordForm(2, USER_RECORD_SIZE), refusal(refusal)
        {
            refuseOverflow = true;
        }
        template <class Io, class R> void operator()(Io& io, R& user) const
        {
            io.Field(nullptr, user.name, zemFieldIdUnits());
            io.Field(nullptr, user.password, zemFieldIdUnits());
            io.U16(nullptr, user.accessLevel);
            io.U16(nullptr, user.encryption);
        }
        void Refused() const;

        wxString* refusal;
    };
    // A file's size: its data's length when written, what the form says
    // when read.
    struct FileSize : zemFieldKind<FileSize, WebFile>
    {
        bool ReadImage(zemDataBlock& image, WebFile& v) const;
        void WriteImage(zemDataBlock& image, const WebFile& v) const { image.WriteU32(uint32_t(v.data.size())); }
        bool ReadFile(zemFileIn& file, WebFile& v) const { return file.ReadUInt32(v.declaredSize); }
        void WriteValue(zemFileOut& file, const WebFile& v) const { file.WriteUInt32(uint32_t(v.data.size())); }
        bool Same(const WebFile& a, const WebFile& b) const { return a.data.size() == b.data.size(); }
    };
    // Only the one default page counts.
    struct DefaultPage : zemFieldNumber<uint16_t>
    {
        bool Same(const uint16_t& a, const uint16_t& b) const { return (a == 1) == (b == 1); }
    };
    struct FileRecords : zemFieldRecordForm
    {
        explicit FileRecords(wxString* refusal) : zemFieldRecordForm(2, FILE_RECORD_SIZE), refusal(refusal)
        {
            refuseOverflow = true;
        }
        template <class Io, class R> void operator()(Io& io, R& file) const
        {
            io.Field(nullptr, file.fileName, zemFieldIdUnits());
            io.Field(nullptr, file.webPath, zemFieldIdUnits());
            io.Field(nullptr, file, FileSize(), zemField::BOTH | zemField::UNCOMPARED);
            io.Field(nullptr, file.defaultPage, DefaultPage());
            io.U32(nullptr, file.dataOffset, zemField::BOTH | zemField::UNCOMPARED);
        }
        void Refused() const;

        wxString* refusal;
    };
    // The files' contents: behind all records in the image, each its size's
    // bytes; in the file each its length and bytes. A length beyond the
    // bytes left refuses what follows: in the image the files from there
    // on, in the file the section.
    struct FileContents : zemFieldKind<FileContents, std::vector<WebFile>>
    {
        static constexpr bool FAILURE_ENDS_SECTION = true;
        bool ReadImage(zemDataBlock& image, std::vector<WebFile>& v) const;
        void WriteImage(zemDataBlock& image, const std::vector<WebFile>& v) const;
        bool ReadFile(zemFileIn& file, std::vector<WebFile>& v) const;
        void WriteValue(zemFileOut& file, const std::vector<WebFile>& v) const;
        bool Same(const std::vector<WebFile>& a, const std::vector<WebFile>& b) const;

        wxString* refusal;
    };
    // A count in the file that gives a list of so many empty records; a
    // count beyond the file's bytes refuses the section.
    template <class R> struct FileCount : zemFieldKind<FileCount<R>, std::vector<R>>
    {
        static constexpr bool FAILURE_ENDS_SECTION = true;
        bool ReadFile(zemFileIn& file, std::vector<R>& v) const
        {
            uint16_t count = 0;
            if (!file.ReadUInt16(count))
                return true;
            // Every entry takes at least one byte of the file.
            if (count > zemRemainingFileBytes(file))
            {
                if (refusal)
                    *refusal = "Count beyond the end of the file (zemSilverlightBlock::DoReadFile)";
                return false;
            }
            v.assign(count, R());
            return true;
        }
        void WriteValue(zemFileOut& file, const std::vector<R>& v) const { file.WriteUInt16(uint16_t(v.size())); }

        wxString* refusal;
    };
    template <auto Member, class Kind>
    using Column = zemFieldColumn<typename zemFieldMemberOf<decltype(Member)>::Record, zemFieldMember<Member, Kind>>;

    // What a setup file section gives.
    struct Content
    {
        uint32_t general = 0;
        std::vector<User> users;
        std::vector<WebFile> files;
        wxString refusal; // why an image or a file's section is refused

        template <class Io, class C> static void Fields(Io& io, C& c)
        {
            const unsigned file = zemField::FILE | zemField::UNCOMPARED;
            wxString* refusal = RefusalOf(c);
            io.U32("GEN_DATA", c.general);
            io.Records(nullptr, c.users, UserRecords(refusal), zemField::IMAGE);
            io.Field("NUM_USERS", c.users, FileCount<User>{{}, refusal}, file);
            io.Field("USERNAMES", c.users, Column<&User::name, zemFieldIdUnits>(), file);
            io.Field("PASSWORDS", c.users, Column<&User::password, zemFieldIdUnits>(), file);
            io.Field("ACCESS_LEVELS", c.users, Column<&User::accessLevel, zemFieldNumber<uint16_t>>(), file);
            io.Field("ENCRYPT_METHODS", c.users, Column<&User::encryption, zemFieldNumber<uint16_t>>(), file);
            io.Records(nullptr, c.files, FileRecords(refusal), zemField::IMAGE);
            io.Field(nullptr, c.files, FileContents{{}, refusal}, zemField::IMAGE);
            io.Field("NUM_FILES", c.files, FileCount<WebFile>{{}, refusal}, file);
            io.Field("FILENAMES", c.files, Column<&WebFile::fileName, zemFieldIdUnits>(), file);
            io.Field("WEB_PATHS", c.files, Column<&WebFile::webPath, zemFieldIdUnits>(), file);
            io.Field("FILE_SIZES", c.files, zemFieldColumn<WebFile, FileSize>(), file);
            io.Field("DEF_HTML_FILE", c.files, Column<&WebFile::defaultPage, zemFieldNumber<uint16_t>>(), file);
            io.Field("BINARY_FILE_DATA", c.files, FileContents{{}, refusal}, file);
        }
        static wxString* RefusalOf(Content& c) { return &c.refusal; }
        static wxString* RefusalOf(const Content&) { return nullptr; }
    };

    bool InRange(int n, size_t count) const { return n >= 0 && size_t(n) < count; }
    void UpdateOffsets();
    uint64_t ImageSize() const;
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U16(nullptr, b.m_layout, zemField::IMAGE);
        io.U32(nullptr, b.m_generalOffset, zemField::IMAGE);
        io.U32(nullptr, b.m_userOffset, zemField::IMAGE);
        io.U32(nullptr, b.m_fileOffset, zemField::IMAGE);
        Content::Fields(io, b.m_content);
    }
    const char* GetClassName() const override { return "zemSilverlightBlock"; }

    Content m_content;
    uint16_t m_layout = LAYOUT_VERSION;
    uint32_t m_generalOffset = 0;
    uint32_t m_userOffset = 0;
    uint32_t m_fileOffset = 0;
};
