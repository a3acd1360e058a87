#include <gtest/gtest.h>

#include "report/zemReport.h"
#include "report/zemSaveAsPath.h"

// Every extension of three letters and "html", in three cases: a name Save as
// takes is exactly one the report writes in a form other than its fallback,
// plain text, or one that names plain text itself.
TEST(zemSaveAsPath, ReportNames_SavedExactlyWhereTheReportWritesTheirOwnForm)
{
    // Regression: ".tab", which the report writes as tab-separated text, was refused.
    std::vector<wxString> extensions = {"html"};
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c)
                extensions.push_back(wxString() << a << b << c);
    int taken = 0;
    for (const wxString& extension : extensions)
    {
        const wxString name = "data." + extension;
        const bool own = zemReport::FormatFromName(name) != zemRF_Text || extension == "txt";
        ASSERT_EQ(own, zemIsReportName(name)) << name;
        if (!own)
            continue;
        ++taken;
        const wxString upper = extension.Upper();
        for (const wxString& other : {"DATA." + upper, "v1.2/Data." + upper.Left(1) + extension.Mid(1)})
            EXPECT_TRUE(zemIsReportName(other)) << other;
    }
    EXPECT_EQ(8, taken); // pdf htm html rtf txt xls csv tab
    EXPECT_FALSE(zemIsReportName("data"));
    EXPECT_FALSE(zemIsReportName("v1.2/data"));
}
