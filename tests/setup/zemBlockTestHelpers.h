#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/threads/zemProgressMonitor.h"
#include "ids/zemFCIdManager.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace zemBlockTest
{
using FileIn = zemFileInPtr;
using FileOut = zemFileOutPtr;

using RecordingAuditFactory = zemRecordingAuditFactory;

// Keeps the messages a block's error text adds.
class RecordingMonitor : public zemProgressMonitor
{
public:
    void SetRange(unsigned int, bool) override {}
    void SetPos(unsigned int) override {}
    void AddPos(int) override {}
    void SetStatus(wxString, bool) override {}
    void AddMessage(int type, wxString text) override
    {
        types.push_back(type);
        texts.push_back(text);
    }
    void SetError(wxString) override {}
    void EnableAbort(bool) override {}
    bool IsAbortEnabled() override { return false; }
    bool IsCancelled() override { return false; }
    bool HasError() override { return false; }
    wxString GetErrorText() override { return wxString(); }
    void NoteSent(wxString) override {}

    std::vector<int> types;
    std::vector<wxString> texts;
};

// The error lines of a block for one code.
inline std::vector<wxString> ErrorLines(zemSetupBlock& block, uint32_t code)
{
    RecordingMonitor monitor;
    block.GetErrorText(&monitor, code);
    for (int type : monitor.types)
        EXPECT_EQ(type, ZEM_MSG_INFO);
    return monitor.texts;
}

// A unit whose dictionary holds the built-in ids; one dictionary per test.
class DictionaryUnit : public zemTestSetupUnit
{
public:
    DictionaryUnit()
    {
        zemMessageRecorder quiet;
        ids.RegisterBuiltInIds();
    }
    zemFCIdManager* GetIdManager() override { return &ids; }
    zemFCIdManager ids;
};

// The image of a block with its CRC resolved.
inline Bytes WriteBlockImage(zemSetupData& setup, zemSetupBlock& block)
{
    block.ResetCachedSize();
    Bytes image(block.GetCachedSize(), 0);
    block.WriteImage(image.data());
    setup.ResolveFixups();
    return image;
}

inline Bytes Payload(const Bytes& image)
{
    return Bytes(image.begin() + zemSetupBlock::HEADER_SIZE, image.end());
}

// A block image from a hand-made payload, CRC 0 (not tested).
inline Bytes ImageOf(const char (&tag)[5], uint32_t version, const Bytes& payload)
{
    Bytes image(tag, tag + 4);
    zemPutBE(image, zemSetupBlock::HEADER_SIZE + payload.size(), 4);
    zemPutBE(image, 0, 4);
    zemPutBE(image, version, 4);
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

// A setup of a `Unit` to make blocks in, and a folder for their files.
template <class Unit> class SetupTestOf : public testing::Test
{
protected:
    // A new block of that tag, which must be a `T`.
    template <class T> std::unique_ptr<T> NewOf(const char (&tag)[5])
    {
        zemSetupBlock* block = m_setup.CreateBlock(zemMakeTag(tag));
        EXPECT_NE(dynamic_cast<T*>(block), nullptr) << tag;
        return std::unique_ptr<T>(static_cast<T*>(block));
    }
    // A new block of that tag read from an image around `payload`.
    template <class T> std::unique_ptr<T> FromPayloadOf(const char (&tag)[5], const Bytes& payload)
    {
        std::unique_ptr<T> block = NewOf<T>(tag);
        const Bytes image = ImageOf(tag, m_unit.version, payload);
        EXPECT_TRUE(block->ReadImage(image.data(), image.size()));
        return block;
    }

    Unit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

// Writes a typed file in the text (0) or binary (1) form.
inline void WriteTypedFile(const wxString& path, int mode, const std::function<void(zemFileOut&)>& write)
{
    FileOut out(CFileOut::Create());
    out->SetTyped(true);
    ASSERT_TRUE(out->Open(path, mode));
    write(*out);
    ASSERT_TRUE(out->Close(false));
}

inline FileIn OpenTypedFile(const wxString& path)
{
    FileIn in(CFileIn::Create());
    EXPECT_TRUE(in->OpenFile(path));
    return in;
}

// Writes a block's section and reads it into `back` through the framing.
inline bool SectionRoundTrip(const wxString& path, int mode, zemSetupBlock& block, zemSetupBlock& back)
{
    WriteTypedFile(path, mode, [&](zemFileOut& out) { block.WriteFileSection(out); });
    FileIn in = OpenTypedFile(path);
    return zemReadFileSection(*in, back);
}

// Reads a hand-made section body (keys after "_BLOCK_DATA_BEGIN").
inline void ReadSectionBody(const wxString& path, zemSetupBlock& block, const std::function<void(zemFileOut&)>& body,
                            int mode = 1)
{
    WriteTypedFile(path, mode, [&](zemFileOut& out) {
        body(out);
        out.WriteKey("_BLOCK_DATA_END");
    });
    FileIn in = OpenTypedFile(path);
    block.DoReadFile(*in);
}

// `b` copied from `a` equals it; `change` to `b` makes the two differ both
// ways; `a` copied from `b` equals it again.
template <class Block> void ExpectCopyTellsChange(Block& a, Block& b, const std::function<void(Block&)>& change)
{
    b.CopyFrom(&a);
    ASSERT_TRUE(b.IsEqual(&a));
    change(b);
    EXPECT_FALSE(b.IsEqual(&a));
    EXPECT_FALSE(a.IsEqual(&b));
    a.CopyFrom(&b);
    EXPECT_TRUE(a.IsEqual(&b));
}

// A section cut short inside its body: the block reports the file error.
inline wxString ReadCutSection(const wxString& path, zemSetupBlock& block, const std::function<void(zemFileOut&)>& body)
{
    WriteTypedFile(path, 1, body);
    FileIn in = OpenTypedFile(path);
    block.DoReadFile(*in);
    wxString message, detail;
    if (block.GetSetupData())
        block.GetSetupData()->GetLastError(&message, &detail);
    EXPECT_EQ(message, "Internal File Error");
    return detail;
}
} // namespace zemBlockTest
