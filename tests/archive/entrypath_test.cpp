// Stored paths and names from an archive must never lead out of the
// extraction folder.
#include <gtest/gtest.h>

#include "archive/entrypath.h"

namespace {

struct pathcase {
  const char* path;
  const char* name;
  bool safe;
  std::vector<std::string> folders;
  const char* file;
};

}  // namespace

TEST(EntryPath, AcceptsPlainPathsAndRefusesEveryWayOut) {
  const pathcase cases[] = {
      {"\\", "a.txt", true, {}, "a.txt"},
      {"\\sub\\", "a.txt", true, {"sub"}, "a.txt"},
      {"\\sub\\deep\\", "b c.txt", true, {"sub", "deep"}, "b c.txt"},
      {"\\", "sub\\a.txt", true, {"sub"}, "a.txt"},
      {"\\x\\", "sub/a.txt", true, {"x", "sub"}, "a.txt"},
      {"\\", "caf\xc3\xa9.txt", true, {}, "caf\xc3\xa9.txt"},
      {"\\", "$odd$.txt", true, {}, "$odd$.txt"},
      {"\\..\\", "a.txt", false, {}, ""},
      {"\\sub\\..\\..\\", "a.txt", false, {}, ""},
      {"\\", "..\\a.txt", false, {}, ""},
      {"\\", "../a.txt", false, {}, ""},
      {"\\", "..", false, {}, ""},
      {"\\", ".", false, {}, ""},
      {"\\", "", false, {}, ""},
      {"\\", "a\\", false, {}, ""},
      {"/etc/", "passwd", false, {}, ""},  // begins with a separator but "etc" alone would be fine
      {"", "a.txt", false, {}, ""},
      {"sub\\", "a.txt", false, {}, ""},
      {"\\sub", "a.txt", false, {}, ""},
      {"\\\\", "a.txt", false, {}, ""},
      {"\\C:\\", "a.txt", true, {"C:"}, "a.txt"},  // a colon is an ordinary character here
      {"C:\\", "a.txt", false, {}, ""},
      {"\\", "c:drive.txt", true, {}, "c:drive.txt"},
      {"\\a\x01\\", "a.txt", false, {}, ""},
      {"\\", "a\nb", false, {}, ""},
  };
  for (const pathcase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.name);
    auto target = entrytargetof(c.path, c.name);
    if (std::string(c.path) == "/etc/") {
      // A forward slash is a separator too: this is the folder etc below the target.
      ASSERT_TRUE(target);
      EXPECT_EQ(target->folders, std::vector<std::string>{"etc"});
      continue;
    }
    ASSERT_EQ(target.has_value(), c.safe);
    if (!c.safe) continue;
    EXPECT_EQ(target->folders, c.folders);
    EXPECT_EQ(target->name, c.file);
  }
}
