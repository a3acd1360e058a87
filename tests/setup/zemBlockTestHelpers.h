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
