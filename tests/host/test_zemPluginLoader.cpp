#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "host/zemPluginLoader.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// Services that remember which unit types a plug-in registered.
class RecordingServices : public zemFakeMainCallback
{
public:
    explicit RecordingServices(std::vector<wxString>* log) : m_log(log) {}
    zemUnitType* RegisterUnitType(wxString, wxString className, unsigned short) override
    {
        m_log->push_back(className);
        return nullptr;
    }

private:
    std::vector<wxString>* m_log;
};

class PluginLoaderTest : public testing::Test
{
protected:
    void SetUp() override { ::chmod(dir.Path().fn_str(), 0700); }

    void Place(const wxString& module, const wxString& relative)
    {
        const wxString target = dir.Path() + "/" + relative;
        wxFileName::Mkdir(wxFileName(target).GetPath(), 0700, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(wxCopyFile(wxString(ZEM_TEST_MODULE_DIR) + "/" + module, target));
    }

    void Load(wxPluginEnumerator& loader)
    {
        loader.SetProgramDir(dir.Path());
        loader.SetServicesFactory([this](const wxString&) { return new RecordingServices(&registered); });
        loader.LoadFrom(dir.Path());
    }

    zemTempDir dir;
    std::vector<wxString> registered;
};
} // namespace

TEST_F(PluginLoaderTest, OnlyVersionTwoWithBothExportsIsInitialised)
{
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so");
    Place("zemConfig-varQ-TestWrongVersion.so", "zemConfig-varQ-TestWrongVersion.so");
    Place("zemConfig-varQ-TestNoInit.so", "zemConfig-varQ-TestNoInit.so");
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.dll"); // other extension
    Place("zemConfig-varQ-TestGood.so", "OtherName.so");                 // other name
    wxPluginEnumerator loader;
    Load(loader);
    ASSERT_EQ(1u, loader.Plugins().size());
    EXPECT_EQ((std::vector<wxString>{"zemTestUnit"}), registered);
    const zemPluginRecord& record = *loader.Plugins()[0];
    EXPECT_EQ(16u, record.info.recordSize);
    EXPECT_EQ(std::u16string(u"1.2.3.4"), std::u16string(record.info.versionText));
    EXPECT_EQ(dir.Path(), record.services->GetProgramDir());
}

TEST_F(PluginLoaderTest, SubdirectoriesAndHiddenFoldersAreSearched)
{
    Place("zemConfig-varQ-TestGood.so", "sub/zemConfig-varQ-TestGood.so");
    Place("zemConfig-varQ-TestGood.so", ".hidden/zemConfig-varQ-TestGood.so");
    wxPluginEnumerator loader;
    Load(loader);
    EXPECT_EQ(2u, loader.Plugins().size()); // a file found twice loads twice
}

TEST_F(PluginLoaderTest, WritableByOthersIsRefused)
{
    Place("zemConfig-varQ-TestGood.so", "open/zemConfig-varQ-TestGood.so");
    ::chmod((dir.Path() + "/open").fn_str(), 0777);
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so");
    ::chmod((dir.Path() + "/zemConfig-varQ-TestGood.so").fn_str(), 0666);
    wxPluginEnumerator loader;
    Load(loader);
    EXPECT_TRUE(loader.Plugins().empty());
    ASSERT_EQ(2u, loader.Refusals().size());
    EXPECT_NE(wxNOT_FOUND, loader.Refusals()[0].Find("writable by others"));
}
