#include <gtest/gtest.h>

#include "common/files/zemFileStamp.h"
#include "zemTestSupport.h"

// A list is saved only over the file it came from: two stamps are equal
// only for the same bytes, or for two missing files.
TEST(zemFileStamp, EqualOnlyForTheSameBytes)
{
    zemTempDir dir;
    const wxString a = dir.File("a"), b = dir.File("b");
    const struct
    {
        std::vector<unsigned char> first, second;
        bool same;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2, 4}, false}, // the same size
        {{1, 2, 3}, {1, 2, 3, 0}, false},
        {{}, {}, true},
    };
    for (const auto& c : cases)
    {
        zemWriteBytes(a, c.first);
        zemWriteBytes(b, c.second);
        EXPECT_EQ(zemStampFile(a) == zemStampFile(b), c.same) << c.first.size() << "/" << c.second.size();
    }
    EXPECT_TRUE(zemStampFile(dir.File("none")) == zemStampFile(dir.File("other")));
    EXPECT_TRUE(zemStampFile(dir.File("none")) != zemStampFile(a)) << "an empty file is not a missing one";
    EXPECT_EQ(zemStampFile(a).size, 0u);
    // A file that is there but cannot be read matches nothing, not even itself.
    zemWriteBytes(a, {1});
    if (zemMakeUnreadableFile(a))
        EXPECT_TRUE(zemStampFile(a) != zemStampFile(a));
}
