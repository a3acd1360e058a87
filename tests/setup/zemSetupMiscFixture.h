#pragma once

#include <deque>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemSetupAudit.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

// A unit with a small dictionary of its own:
//   10 "id_alarm_a" u32, 11 "id_alarm_b" u32, 20 "id_temp" double,
//   21 "id_count" u16, 22 "id_label" string, 30 "id_arr" u32 with element ids
//   [0] to [3].
class zemDictSetupUnit : public zemSetupUnit
{
public:
    zemDictSetupUnit()
    {
        m_ids.AddGroup("Test");
        Add(10, "id_alarm_a", ZEM_TYPE_ULONG);
        Add(11, "id_alarm_b", ZEM_TYPE_ULONG);
        Add(20, "id_temp", ZEM_TYPE_DOUBLE);
        Add(21, "id_count", ZEM_TYPE_USHORT);
        Add(22, "id_label", ZEM_TYPE_STRING);
        zemIdDefinition array = Row(30, "id_arr", ZEM_TYPE_ULONG);
        array.elementCount = 4;
        array.streamStride = 4;
        m_ids.AddId(array);
        for (uint32_t e = 0; e < 4; ++e)
        {
            zemIdDefinition element = Row(30, "id_arr[" + std::to_string(e) + "]", ZEM_TYPE_ULONG);
            element.elementCount = 4;
            element.streamStride = 4;
            m_ids.AddElementId(e, element);
        }
        m_ids.EndGroup();
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &m_ids; }
    void SetMachineTypeFromSetup() override {}

    zemFCIdManager& Ids() { return m_ids; }
    // Registers one more id, as custom ids are registered after the built-in ones.
    void AddId(uint32_t number, const std::string& name, uint32_t type)
    {
        m_ids.AddGroup("More");
        Add(number, name, type);
        m_ids.EndGroup();
    }

private:
    zemIdDefinition Row(uint32_t number, const std::string& name, uint32_t type)
    {
        zemIdDefinition d{};
        d.type = type;
        d.elementCount = 1;
        d.idNumber = number;
        d.uniqueName = Keep(name);
        d.labelTextId = 1;
        d.dimensionName = Keep("1");
        d.displayName = Keep(name);
        d.dataArea = Keep("preset_data");
        d.elementSize = zemIdTypeSize(uint16_t(type));
        return d;
    }
    void Add(uint32_t number, const std::string& name, uint32_t type) { m_ids.AddId(Row(number, name, type)); }
    const char16_t* Keep(const std::string& text)
    {
        m_texts.emplace_back(text.begin(), text.end());
        return m_texts.back().c_str();
    }

    std::deque<std::u16string> m_texts;
    zemFCIdManager m_ids;
};

// A setup with a dictionary, and the round trips every block test needs.
class zemSmallBlockFixture : public testing::Test
{
protected:
    template <class T> std::unique_ptr<T> New(const char (&tag)[5])
    {
        zemSetupBlock* block = m_setup.CreateBlock(zemMakeTag(tag));
        T* typed = dynamic_cast<T*>(block);
        if (!typed)
            delete block;
        return std::unique_ptr<T>(typed);
    }

    // The block's image with its CRC filled in.
    Bytes ImageOf(zemSetupBlock& block)
    {
        block.ResetCachedSize();
        Bytes image(block.GetCachedSize(), 0);
        block.WriteImage(image.data());
        m_setup.ResolveFixups();
        return image;
    }
    static Bytes PayloadOf(const Bytes& image) { return Bytes(image.begin() + 16, image.end()); }

    // A block image around a payload written by hand, with its CRC.
    static Bytes ImageAround(const char (&tag)[5], const Bytes& payload)
    {
        Bytes image(tag, tag + 4);
        zemPutBE(image, 16 + payload.size(), 4);
        zemPutBE(image, zemZlibCrc(payload.data(), payload.size()), 4);
        zemPutBE(image, 0x00090000u, 4);
        image.insert(image.end(), payload.begin(), payload.end());
        return image;
    }

    // Writes the block's section (mode 0 text, 1 binary) and returns the path.
    wxString WriteSection(zemSetupBlock& block, int mode, const char* name = "section")
    {
        const wxString path = m_dir.File(wxString::Format("%s%d", name, mode));
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        EXPECT_TRUE(out->Open(path, mode));
        block.WriteFileSection(*out);
        EXPECT_TRUE(out->Close(false));
        return path;
    }

    // Reads a section written by WriteSection into the block.
    bool ReadSection(zemSetupBlock& block, const wxString& path)
    {
        zemFileInPtr in(CFileIn::Create());
        return in->OpenFile(path) && zemReadFileSection(*in, block);
    }

    // Writes keys and values by hand (binary form) ending with "_BLOCK_DATA_END",
    // then lets the block read them as its keyword section.
    template <class Writer> void ReadHandMade(zemSetupBlock& block, Writer write)
    {
        const wxString path = m_dir.File("handmade.zem");
        {
            zemFileOutPtr out(CFileOut::Create());
            out->SetTyped(true);
            ASSERT_TRUE(out->Open(path, 1));
            write(*out);
            out->WriteKey("_BLOCK_DATA_END");
            ASSERT_TRUE(out->Close(false));
        }
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        block.DoReadFile(*in);
    }

    wxString LastDetail() const
    {
        wxString message, detail;
        m_setup.GetLastError(&message, &detail);
        return detail;
    }

    zemDictSetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};
