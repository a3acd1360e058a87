#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "report/zemReport.h"
#include "setup/zemEthernetBlock.h"
#include "zemFakeMainCallback.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

struct zemReportRelease
{
    void operator()(zemReport* p) const { zemReport::Delete(p); }
};
using zemReportPtr = std::unique_ptr<zemReport, zemReportRelease>;

// Writes a file by `write` in the text (0) or binary typed (1) form.
inline void zemWriteModeFile(const wxString& path, int mode, const std::function<void(zemFileOut&)>& write)
{
    zemFileOutPtr out(CFileOut::Create());
    out->SetTyped(mode == 1);
    EXPECT_TRUE(out->Open(path, mode));
    write(*out);
    EXPECT_TRUE(out->Close(false));
}

inline zemFileInPtr zemOpenFileIn(const wxString& path)
{
    zemFileInPtr in(CFileIn::Create());
    EXPECT_TRUE(in->OpenFile(path));
    return in;
}

// A port block of a small setup, with helpers for its image and file forms;
// `Unit` gives the setup its dictionary, if any.
template <class Unit> class zemEthernetTestOf : public testing::Test
{
protected:
    std::unique_ptr<zemEthernetBlock> NewPort()
    {
        return std::unique_ptr<zemEthernetBlock>(
            static_cast<zemEthernetBlock*>(m_setup.CreateBlock(zemMakeTag("NET1"))));
    }

    // The block's image with its CRC filled in.
    Bytes Image(zemEthernetBlock& port)
    {
        port.ResetCachedSize();
        Bytes image(port.GetCachedSize(), 0);
        port.WriteImage(image.data());
        m_setup.ResolveFixups();
        return image;
    }

    // A block image around a payload made by hand; CRC 0 (not tested).
    Bytes Frame(const Bytes& payload)
    {
        Bytes image{'N', 'E', 'T', '1'};
        zemPutBE(image, 16 + payload.size(), 4);
        zemPutBE(image, 0, 4);
        zemPutBE(image, m_unit.version, 4);
        image.insert(image.end(), payload.begin(), payload.end());
        return image;
    }

    // The payload bytes of inner block `index` as the image's table places them.
    static Bytes InnerBytes(const Bytes& image, size_t index, size_t size)
    {
        const uint32_t entry = zemGetBE32(&image[16 + 3 + 4 * index]);
        if (entry == 0 || 16 + entry + size > image.size())
            return {};
        return Bytes(image.begin() + 16 + entry, image.begin() + 16 + entry + size);
    }

    // A file written by `write` in the text (0) or binary typed (1) form.
    wxString WriteFile(int mode, const std::function<void(zemFileOut&)>& write)
    {
        const wxString path = m_dir.File(wxString::Format("file%d_%d", mode, m_files++));
        zemWriteModeFile(path, mode, write);
        return path;
    }

    zemFileInPtr OpenFile(const wxString& path) { return zemOpenFileIn(path); }
    zemFileInPtr ReadFrom(int mode, const std::function<void(zemFileOut&)>& write)
    {
        return OpenFile(WriteFile(mode, write));
    }

    // Writes the block's whole file section and reads it into `back`.
    bool FileRoundTrip(int mode, zemEthernetBlock& port, zemEthernetBlock& back)
    {
        auto in = OpenFile(WriteFile(mode, [&](zemFileOut& out) { port.WriteFileSection(out); }));
        return zemReadFileSection(*in, back);
    }

    // The port read back from its image, and from its file section in either
    // form, equals it; `check` looks further at each port a file gives back.
    void ExpectWholePortRoundTrips(zemEthernetBlock& port, const std::function<void(zemEthernetBlock&)>& check)
    {
        const Bytes image = Image(port);
        auto fromImage = NewPort();
        ASSERT_TRUE(fromImage->ReadImage(image.data(), image.size()));
        EXPECT_TRUE(fromImage->IsEqual(&port));
        EXPECT_EQ(Image(*fromImage), image);
        for (int mode : {0, 1})
        {
            SCOPED_TRACE(mode);
            auto back = NewPort();
            ASSERT_TRUE(FileRoundTrip(mode, port, *back));
            EXPECT_TRUE(back->IsEqual(&port));
            check(*back);
        }
    }

    // The error a port of a fresh setup reports for the image `good` with
    // `bytes` written at `at` (its CRC zero: none to check).
    wxString ReadErrorOfPatched(const Bytes& good, size_t at, const Bytes& bytes)
    {
        Bytes image = good;
        std::copy(bytes.begin(), bytes.end(), image.begin() + long(at));
        std::fill(image.begin() + 8, image.begin() + 12, 0);
        zemSetupData setup(&m_unit);
        std::unique_ptr<zemSetupBlock> back(setup.CreateBlock(zemMakeTag("NET1")));
        back->ReadImage(image.data(), image.size());
        wxString message;
        setup.GetLastError(&message, nullptr);
        return message;
    }

    // Reads a port's data section written by `write` (which ends it).
    void ReadSection(int mode, zemEthernetBlock& port, const std::function<void(zemFileOut&)>& write)
    {
        auto in = OpenFile(WriteFile(mode, write));
        port.DoReadFile(*in);
    }

    static std::vector<wxString> Texts(const zemReport& report)
    {
        std::vector<wxString> texts;
        for (int i = 0; i < report.GetElementCount(); ++i)
            if (report.GetElement(i).kind == zemRK_Text)
                texts.push_back(report.GetElement(i).text);
        return texts;
    }

    wxString LastErrorDetail(wxString* message = nullptr)
    {
        wxString detail;
        m_setup.GetLastError(message, &detail);
        return detail;
    }

    // Host services without settings: built-in defaults everywhere.
    zemFakeMainCallback m_host;
    zemScopedMainCallback m_hostScope{&m_host};
    Unit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
    int m_files = 0;
};
using zemEthernetTest = zemEthernetTestOf<zemTestSetupUnit>;

// A small inner block for the types whose classes are plugged in elsewhere:
// a u32 payload and one keyword.
class zemProbeInnerBlock : public zemEthernetBlock::zemEthernetInternalBlock
{
public:
    zemProbeInnerBlock(zemEthernetBlock* port, const wxString& type, int instance)
        : zemEthernetInternalBlock(port), value(1000 + uint32_t(instance)), m_type(type)
    {
    }
    int GetSize() override { return 4; }
    bool DoRead() override
    {
        if (m_pPort->GetBytesLeft() < 4)
            return false;
        m_pPort->ReadU32(value);
        return true;
    }
    void DoWrite() override { m_pPort->WriteU32(value); }
    bool DoReadFile(zemFileIn& file) override
    {
        const std::string end = ("END" + m_type).ToStdString();
        const char* const keys[] = {end.c_str(), "VALUE", nullptr};
        for (;;)
        {
            switch (zemReadKeyChoice(file, keys))
            {
            case -2:
                return false;
            case 0:
                return true;
            case 1:
                file.ReadUInt32(value);
                break;
            default:
                break;
            }
        }
    }
    void DoWriteFile(zemFileOut& file) override
    {
        file.WriteKey("VALUE");
        file.WriteUInt32(value);
    }
    bool IsEqual(zemEthernetInternalBlock* other) override
    {
        auto* probe = dynamic_cast<zemProbeInnerBlock*>(other);
        return probe && probe->value == value;
    }
    void CopyFrom(zemEthernetInternalBlock* other) override
    {
        if (auto* probe = dynamic_cast<zemProbeInnerBlock*>(other))
            value = probe->value;
    }
    void Print(zemReport&, int) override {}
    wxString GetTypeName() override { return m_type; }

    uint32_t value;

private:
    wxString m_type;
};

// Puts creators in place for some inner types (null: none) and restores the
// registry afterwards.
class zemScopedInnerBlocks
{
public:
    zemScopedInnerBlocks(std::initializer_list<std::pair<const char*, zemEthernetBlock::InnerCreator>> creators)
    {
        for (const auto& entry : creators)
            m_saved.push_back({entry.first, zemEthernetBlock::RegisterInnerBlock(entry.first, entry.second)});
    }
    ~zemScopedInnerBlocks()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            zemEthernetBlock::RegisterInnerBlock(it->first, it->second);
    }

    static zemEthernetBlock::zemEthernetInternalBlock* Mbsl(zemEthernetBlock* port, int instance)
    {
        return new zemProbeInnerBlock(port, "MBSL", instance);
    }
    static zemEthernetBlock::zemEthernetInternalBlock* Mbma(zemEthernetBlock* port, int instance)
    {
        return new zemProbeInnerBlock(port, "MBMA", instance);
    }

private:
    std::vector<std::pair<wxString, zemEthernetBlock::InnerCreator>> m_saved;
};
