// The benchmark's check of a restored tree: it must notice every way a
// restore can differ from the original, or a timed run that lost or
// damaged a file would count as a good one.
#include "bench/trees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/tempfolder.h"

namespace fs = std::filesystem;

TEST(Trees, ARestoredTreeMatchesOnlyWhenEveryFileAndFolderIsTheSame) {
  const std::string longfile(200000, 'x');
  std::string changedlate = longfile;
  changedlate[150000] = 'y';  // past the first block read
  tempfolder original;
  original.write("tree/a.txt", "alpha.");
  original.write("tree/sub/long.bin", longfile);
  fs::create_directory(original.path() / "tree/empty");
  const treemap tree = treeof(original.path() / "tree");
  auto matches = [&](const std::function<void(const tempfolder& restored)>& damage) {
    tempfolder restored;
    fs::copy(original.path() / "tree", restored.path() / "tree", fs::copy_options::recursive);
    damage(restored);
    return sametree(restored.path() / "tree", original.path() / "tree", tree);
  };

  EXPECT_TRUE(matches([](const tempfolder&) {}));
  struct damage {
    const char* what;
    std::function<void(const tempfolder& restored)> make;
  };
  const damage cases[] = {
      {"a byte changed", [](const tempfolder& t) { t.write("tree/a.txt", "alpha!"); }},
      {"a byte changed past the first block", [&](const tempfolder& t) { t.write("tree/sub/long.bin", changedlate); }},
      {"a file cut short", [&](const tempfolder& t) { t.write("tree/sub/long.bin", longfile.substr(1)); }},
      {"a file missing", [](const tempfolder& t) { fs::remove(t.path() / "tree/a.txt"); }},
      {"a file more", [](const tempfolder& t) { t.write("tree/sub/extra.txt", ""); }},
      {"an empty folder missing", [](const tempfolder& t) { fs::remove(t.path() / "tree/empty"); }},
      {"a folder more", [](const tempfolder& t) { fs::create_directory(t.path() / "tree/sub/more"); }},
      {"a file in place of a folder",
       [](const tempfolder& t) {
         fs::remove(t.path() / "tree/empty");
         t.write("tree/empty", "");
       }},
  };
  for (const damage& c : cases) EXPECT_FALSE(matches(c.make)) << c.what;
}
