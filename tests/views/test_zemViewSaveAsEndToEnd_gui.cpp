// The real program with the real plug-in against the simulated unit: "Save
// as..." of every view a unit window shows, through its Save tool, with a
// name typed without an extension under each file type of the dialog.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "views/zemConnectionMenu.h"
#include "views/zemTabFrameDialog.h"
#include "zemDialogAnswer.h"
#include "zemFileDialogPath.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSimRecords.h"

namespace
{
using namespace zemSetupWindowDriver;

// The file form by its first bytes.
std::string FormOf(const wxString& path)
{
    if (!wxFileExists(path))
        return "none";
    const std::vector<unsigned char> bytes = zemReadBytes(path);
    const std::string head(bytes.begin(), bytes.begin() + long(std::min<size_t>(bytes.size(), 5)));
    if (head.rfind("%PDF", 0) == 0)
        return "pdf";
    if (head.rfind("{\\rtf", 0) == 0)
        return "rtf";
    return "other";
}
} // namespace

using zemViewSaveAsEndToEnd = zemProgramEndToEnd;

TEST_F(zemViewSaveAsEndToEnd, EveryView_SavesABareNameInTheChosenType)
{
    zemSimRecords::StoreAll(sim, *setup);
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << (Texts().empty() ? "" : Texts()[0].utf8_string());
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    // Every view the unit's records and tools open, and the setup window.
    const struct
    {
        const char* opens;
        std::function<void()> open;
        int pdf, rtf; // the entries of the dialog's filter
    } views[] = {
        {"Read Alarms", [&] { PressLabel(menu, "Read Alarms"); }, 0, 2},
        {"Read Alarm List", [&] { PressLabel(menu, "Read Alarm List"); }, 0, 2},
        {"Read Log Data", [&] { PressLabel(menu, "Read Log Data"); }, 0, 2},
        {"Read R/W Buffers", [&] { PressLabel(menu, "Read R/W Buffers"); }, 0, 2},
        {"Read Audit Log", [&] { EXPECT_TRUE(RunUnitTool(menu, "Read Audit Log")); }, 0, 2},
        {"Read Power Log", [&] { EXPECT_TRUE(RunUnitTool(menu, "Read Power Log")); }, 0, 2},
        {"Read Setup", [&] { Press(menu, zemID_OPS_READ_SETUP); }, 1, 3},
    };
    zemTempDir dir;
    int n = 0;
    for (const auto& v : views)
    {
        SCOPED_TRACE(v.opens);
        const size_t before = window->GetRecords().size();
        v.open();
        Settle();
        ASSERT_EQ(before + 1, window->GetRecords().size())
            << (Texts().empty() ? "" : Texts().back().utf8_string())
            << (answers.messagesShown.empty() ? "" : answers.messagesShown.back().utf8_string());
        ASSERT_EQ(window->GetRecords().back(), window->GetActiveRecord()) << "the new view is the one shown";
        for (const auto& chosen : {std::make_pair(v.pdf, "pdf"), std::make_pair(v.rtf, "rtf")})
        {
            const int filter = chosen.first;
            const std::string form = chosen.second;
            const wxString typed = dir.File(wxString::Format("view%d", ++n));
            zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
                zemFillFileDialog(d, typed, filter);
                return wxID_OK;
            });
            zemDialogAnswer<wxDialog> parts(
                [](wxDialog& d) { return d.GetTitle() == "Select parts to save..." ? int(wxID_OK) : int(wxID_NONE); });
            Tool(window, zemID_TOOL_SAVE);
            Settle();
            EXPECT_EQ(1u, files.titles.size()) << "the dialog was shown";
            // Regression: every view but the setup window wrote the bare
            // name as plain text.
            EXPECT_EQ("none", FormOf(typed)) << form;
            EXPECT_EQ(form, FormOf(typed + "." + form));
        }
    }
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0];
}
