// The Canterbury corpus through kavrelc, when it is beside the project:
// archived from where it lies (it is never written to), extracted
// elsewhere, byte-identical.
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

struct corpuscase {
  const char* name;
  std::vector<std::string> options;
  bool external;
};

void PrintTo(const corpuscase& c, std::ostream* out) { *out << c.name; }

class CorpusArchives : public ::testing::TestWithParam<corpuscase> {};

TEST_P(CorpusArchives, RoundTripThroughKavrelc) {
  if (!fs::is_directory(KAVREL_CORPUS_DIR)) GTEST_SKIP() << "no corpus beside the project";
  const corpuscase& c = GetParam();
  const fs::path corpus = fs::canonical(KAVREL_CORPUS_DIR);
  const std::map<std::string, std::string> expected = treeof(corpus);
  ASSERT_FALSE(expected.empty());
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

INSTANTIATE_TEST_SUITE_P(Canterbury, CorpusArchives,
                         ::testing::Values(corpuscase{"binary", {}, false},
                                           corpuscase{"SELprotected", {"-SEL", "-p:corpus"}, false},
                                           corpuscase{"c1external", {"-c1", "-h1"}, true}),
                         [](const ::testing::TestParamInfo<corpuscase>& info) { return info.param.name; });

}  // namespace
