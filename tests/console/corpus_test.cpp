// The Canterbury corpus through kavrelc: archived from where it lies (it is
// never written to), extracted elsewhere, byte-identical.
#include <gtest/gtest.h>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

namespace {

// The deepest folder that holds both paths (both absolute and canonical).
fs::path commonfolder(const fs::path& a, const fs::path& b) {
  fs::path common;
  for (auto x = a.begin(), y = b.begin(); x != a.end() && y != b.end() && *x == *y; ++x, ++y) common /= *x;
  return common;
}

}  // namespace

TEST(corpus, roundTripsThroughBinaryAndExternalHeaders) {
  const fs::path corpus = fs::canonical(KAVREL_CORPUS_DIR);
  const std::map<std::string, std::string> expected = treeof(corpus);
  ASSERT_FALSE(expected.empty());
  struct corpuscase {
    std::vector<std::string> options;
    bool external;
  };
  const corpuscase cases[] = {{{}, false}, {{"-SEL", "-p:corpus"}, false}, {{"-c1", "-h1"}, true}};
  for (const corpuscase& c : cases) {
    tempfolder folder;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {c.external ? "arc.ba" : "arc.kvz", corpus.string()});
    kavrelcresult created = runkavrelc(folder.path(), arguments);
    ASSERT_EQ(created.status, 0) << created.output;
    ASSERT_NE(created.output.find("Files :    11"), std::string::npos) << created.output;

    fs::create_directory(folder.path() / "out");
    std::vector<std::string> extract;
    if (c.external) {
      fs::rename(folder.path() / "arc.ba", folder.path() / "out" / "arc.ba");
      fs::rename(folder.path() / "arc.ba.xml", folder.path() / "out" / "arc.ba.xml");
      extract = {"-de", "out/arc.ba.xml"};
    } else {
      fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
      extract = {"-p:corpus", "-d", "out/arc.kvz"};
    }
    kavrelcresult extracted = runkavrelc(folder.path(), extract);
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    // Stored below the folder the corpus shares with the archive's folder.
    const fs::path shared = commonfolder(fs::canonical(folder.path()), corpus);
    EXPECT_EQ(treeof(folder.path() / "out" / corpus.lexically_relative(shared)), expected);
  }
}
