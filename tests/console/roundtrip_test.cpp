// Black-box round trips: kavrelc archives a tree, then extracts it elsewhere,
// and the restored files, names and folders are the ones archived.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

namespace {

// A fixed seed gives the same bytes on every run; each byte is the low eight bits of one draw.
std::string randombytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Numbered CRLF lines are repeated until at least `size` bytes exist, then cut to exactly `size`.
// For example, 300 ends partway through a line.
std::string sometext(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line)
    text += "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
  return text.substr(0, size);
}

// A tree with nested folders, empty files, identical files, files of equal
// size and different content (also differing only in their last byte), names
// with spaces and UTF-8, binary and text data.
void maketree(const tempfolder& folder, const std::string& root) {
  // last0.bin and last1.bin are the same 5000 bytes except for the low bit of the final byte.
  std::string lastbyte = randombytes(5000, 2);
  // The tree holds 13 files, which is the count the creation summary is checked against.
  folder.write(root + "/same/aaaaa.txt", "aaaaa");
  folder.write(root + "/same/bbbbb.txt", "bbbbb");
  folder.write(root + "/same/last0.bin", lastbyte);
  lastbyte.back() = static_cast<char>(lastbyte.back() ^ 1);
  folder.write(root + "/same/last1.bin", lastbyte);
  folder.write(root + "/a.txt", "hello\r\nworld\r\n");
  folder.write(root + "/empty1", "");
  folder.write(root + "/sub/empty2", "");
  folder.write(root + "/sub/dup.txt", "hello\r\nworld\r\n");
  folder.write(root + "/sub/deep/x.bin", randombytes(70000, 1));
  folder.write(root + "/sub/deep/story.txt", sometext(20000));
  folder.write(root + "/name with spaces.doc", sometext(300));
  folder.write(root + "/caf\xc3\xa9 \xc3\xbc.txt", "utf-8 name");
  folder.write(root + "/.hidden", "hidden file");
  // This folder holds no files, so the round trip does not restore it; see the erase in each test.
  fs::create_directories(folder.path() / root / "sub" / "emptyfolder");
}

// The option words, placed before the archive name and the input folder on the creation command
// line.
struct roundtripcase {
  std::vector<std::string> options;
};

// Lets gtest print a case's option words in failure messages instead of its raw bytes.
void PrintTo(const roundtripcase& c, std::ostream* out) {
  for (const std::string& option : c.options) *out << option << ' ';
}

// The option words as a test name: their letters and digits, "_" between
// words ("p:secret -c1" gives psecret_c1), "defaults" for none.
std::string casename(const ::testing::TestParamInfo<roundtripcase>& info) {
  // For example, {"-cm", "-c0", "-m0", "-d0", "-h0", "-w:65536"} gives cm_c0_m0_d0_h0_w65536, and
  // "-A:someone else here" gives Asomeoneelsehere. gtest needs these names to be distinct within
  // the suite.
  std::string name;
  for (const std::string& option : info.param.options) {
    if (!name.empty()) name += '_';
    for (char c : option)
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name.empty() ? "defaults" : name;
}

class KavrelcRoundTrip : public ::testing::TestWithParam<roundtripcase> {
 protected:
  // The extraction's arguments: the passphrase of the run, then `road`.
  std::vector<std::string> extraction(std::vector<std::string> road) const {
    // Only -p: words carry over, because extraction needs the passphrase but none of the creation
    // settings. For example, {"-p:secret", "-c1", "-SEL"} with {"-d", "out/arc.kvz"} gives
    // {"-p:secret", "-d", "out/arc.kvz"}.
    std::vector<std::string> arguments;
    for (const std::string& option : GetParam().options)
      if (option.starts_with("-p:")) arguments.push_back(option);
    arguments.insert(arguments.end(), road.begin(), road.end());
    return arguments;
  }
  // Lists one level only, enough to see whether a run left an extra file beside the archive.
  static std::set<std::string> topnames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
  }
};

}  // namespace

TEST_P(KavrelcRoundTrip, BinaryArchiveRestoresTheTree) {
  tempfolder folder;
  maketree(folder, "data");
  std::vector<std::string> arguments = GetParam().options;
  arguments.push_back("arc.kvz");
  arguments.push_back("data");
  // The arguments are the options, then arc.kvz, then data.
  kavrelcresult created = runkavrelc(folder.path(), arguments);
  ASSERT_EQ(created.status, 0) << created.output;
  ASSERT_NE(created.output.find("Archive: arc.kvz\nFiles :    13  Folders :     5"), std::string::npos)
      << created.output;
  // runkavrelc writes its standard-input file in the folder's parent and removes it, so any other
  // name here was left behind by kavrelc.
  EXPECT_EQ(topnames(folder.path()), (std::set<std::string>{"arc.kvz", "data"})) << "no file of the run is left";

  fs::create_directory(folder.path() / "out");
  // Extracting from out/ restores into out/data, which keeps the source tree intact for
  // comparison.
  fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), extraction({"-d", "out/arc.kvz"}));
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  std::map<std::string, std::string> expected = treeof(folder.path() / "data");
  expected.erase("sub/emptyfolder");  // folders are stored only as paths of files
  EXPECT_EQ(treeof(folder.path() / "out" / "data"), expected);
}

// With -h1, creation writes arc.ba.xml next to arc.ba, and both must move together.
TEST_P(KavrelcRoundTrip, XmlHeaderAndDataFileRestoreTheTree) {
  tempfolder folder;
  maketree(folder, "data");
  std::vector<std::string> arguments = GetParam().options;
  arguments.insert(arguments.end(), {"-h1", "arc.ba", "data"});
  kavrelcresult created = runkavrelc(folder.path(), arguments);
  ASSERT_EQ(created.status, 0) << created.output;
  ASSERT_NE(created.output.find("Archive: arc.ba\nFiles :    13  Folders :     5"), std::string::npos)
      << created.output;
  EXPECT_EQ(topnames(folder.path()), (std::set<std::string>{"arc.ba", "arc.ba.xml", "data"}));

  fs::create_directory(folder.path() / "out");
  fs::rename(folder.path() / "arc.ba", folder.path() / "out" / "arc.ba");
  fs::rename(folder.path() / "arc.ba.xml", folder.path() / "out" / "arc.ba.xml");
  // Extraction is given only the XML header file, not the data file.
  kavrelcresult extracted = runkavrelc(folder.path(), extraction({"-de", "out/arc.ba.xml"}));
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  std::map<std::string, std::string> expected = treeof(folder.path() / "data");
  expected.erase("sub/emptyfolder");
  EXPECT_EQ(treeof(folder.path() / "out" / "data"), expected);
}

// Both tests run once for each of these 14 option sets, and casename gives each run its name.
INSTANTIATE_TEST_SUITE_P(
    OptionWords, KavrelcRoundTrip,
    ::testing::Values(roundtripcase{{"-nc"}}, roundtripcase{{}}, roundtripcase{{"-c1"}},
                      roundtripcase{{"-m1"}}, roundtripcase{{"-d1"}}, roundtripcase{{"-c1", "-m1"}},
                      roundtripcase{{"-d1", "-m1"}}, roundtripcase{{"-SEL"}}, roundtripcase{{"-w:4096"}},
                      roundtripcase{{"-p:secret"}}, roundtripcase{{"-p:secret", "-c1", "-SEL"}},
                      roundtripcase{{"-p:secret", "-nc"}}, roundtripcase{{"-A:someone else here"}},
                      roundtripcase{{"-cm", "-c0", "-m0", "-d0", "-h0", "-w:65536"}}),
    casename);
