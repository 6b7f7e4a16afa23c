// Whole kavrelc archives of the Canterbury corpus in every flag set, as
// recorded: sizes and checksums of each file the run writes. The file times
// in the entry records and the XML calendar lines are left out of the
// checksum, as they belong to the copy being archived. Skipped when the
// corpus is not beside the project.
//
// To add a flag set, add it to `flagsets` and run the test: it fails and
// prints the missing lines of `recorded`, ready to paste.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/kavrelcrun.h"
#include "support/checksum.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

struct recordedfile {
  const char* name;  // flag set, then the file written
  std::uint64_t size;
  std::uint64_t checksum;
};

// clang-format off
constexpr recordedfile recorded[] = {
    {"binary arc.kvz", 882830, 0x3a7e104422c1ee87},
    {"h1 arc.ba.xml", 3872, 0xad05a713ab4c5f61},
    {"h1 arc.ba", 881652, 0x8cdf03138779afa4},
    {"h1c1 arc.ba.xml", 3883, 0x3849cddad9423414},
    {"h1c1 arc.ba", 1736431, 0xd192c763455ac790},
    {"xmlon arc.kvz.xml", 3771, 0xe312380248100601},
    {"SEL arc.kvz", 2118252, 0xba267213661daf4f},
    {"nc arc.kvz", 2811929, 0xdb85109355386589},
    {"c1 arc.kvz", 1737609, 0xaffd080a6c6c987a},
    {"m1 arc.kvz", 1762432, 0xe6e65c7f93cd4916},
    {"d1 arc.kvz", 882819, 0xf1371d81f2fe7800},
    {"c1m1 arc.kvz", 1762432, 0x1bfb275210831c87},
    {"d1m1 arc.kvz", 1762432, 0x04cfffab81ffa7ca},
    {"protected arc.kvz", 883094, 0xe2e52adf9bffdca6},
    {"SELprotected arc.kvz", 2118492, 0x121e66cd9defb2fd},
    {"w1000 arc.kvz", 882830, 0xec4ba464d673d156},
    {"w65536 arc.kvz", 882830, 0x179638486f3515c7},
};
// clang-format on

struct flagset {
  std::string name;
  std::vector<std::string> options;
  std::string archive;  // the archive argument
};

void PrintTo(const flagset& set, std::ostream* out) { *out << set.name; }

const flagset flagsets[] = {
    {"binary", {}, "arc.kvz"},
    {"h1", {"-h1"}, "arc.ba"},
    {"h1c1", {"-h1", "-c1"}, "arc.ba"},
    {"xmlon", {"-xmlon"}, "arc.kvz"},
    {"SEL", {"-SEL"}, "arc.kvz"},
    {"nc", {"-nc"}, "arc.kvz"},
    {"c1", {"-c1"}, "arc.kvz"},
    {"m1", {"-m1"}, "arc.kvz"},
    {"d1", {"-d1"}, "arc.kvz"},
    {"c1m1", {"-c1", "-m1"}, "arc.kvz"},
    {"d1m1", {"-d1", "-m1"}, "arc.kvz"},
    {"protected", {"-p:secret"}, "arc.kvz"},
    {"SELprotected", {"-SEL", "-p:golden"}, "arc.kvz"},
    {"w1000", {"-w:1000"}, "arc.kvz"},
    {"w65536", {"-w:65536"}, "arc.kvz"},
};

using bytes = std::vector<std::uint8_t>;

bytes readbytes(const fs::path& path) {
  std::string text = tempfolder::readfile(path);
  return bytes(text.begin(), text.end());
}

std::uint64_t bigendian(const bytes& data, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int k = 0; k < count; ++k) value = value << 8 | data.at(at + static_cast<std::size_t>(k));
  return value;
}

// A binary archive with the three times of every entry record zeroed.
bytes withouttimes(bytes archive) {
  constexpr std::size_t headersize = 59;
  const std::uint64_t files = bigendian(archive, 26, 4);
  std::size_t at = headersize;
  for (std::uint64_t i = 0; i < files; ++i) {
    const std::uint8_t protection = archive.at(at++);
    if (protection == 1) at += 12;
    at += 2 + bigendian(archive, at, 2);  // name
    at += 24 + 4;                          // type, size
    at += 2 + bigendian(archive, at, 2);  // path
    at += 4;                               // attributes
    for (std::size_t k = 0; k < 24; ++k) archive.at(at + k) = 0;
    at += 24;
    const std::uint8_t mode = archive.at(at);
    at += 1 + 4 + 8;  // mode, identity, file pointer
    if (mode == 1) {
      const std::uint8_t flags = archive.at(at++);
      if (flags & 8) at += 2;
    }
    at += 4;  // compressed size
  }
  return archive;
}

// An XML header without its calendar lines.
bytes withoutcalendar(const bytes& header) {
  bytes kept;
  for (std::size_t start = 0; start < header.size();) {
    std::size_t end = start;
    while (end < header.size() && header[end] != '\n') ++end;
    if (end < header.size()) ++end;
    std::string line(header.begin() + static_cast<std::ptrdiff_t>(start), header.begin() + static_cast<std::ptrdiff_t>(end));
    if (!line.starts_with("<Cdt>") && !line.starts_with("<Mdt>") && !line.starts_with("<Adt>"))
      kept.insert(kept.end(), line.begin(), line.end());
    start = end;
  }
  return kept;
}

std::string recordline(const std::string& name, std::uint64_t size, std::uint64_t checksum) {
  char line[160];
  std::snprintf(line, sizeof line, "    {\"%s\", %" PRIu64 ", 0x%016" PRIx64 "},", name.c_str(), size, checksum);
  return line;
}

class GoldenArchives : public ::testing::TestWithParam<flagset> {};

TEST_P(GoldenArchives, CorpusArchiveIsTheRecordedOne) {
  const fs::path corpus = KAVREL_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const flagset& set = GetParam();
  tempfolder folder;
  // A copy, so that its stored path and attributes are the same wherever the corpus lies.
  fs::create_directory(folder.path() / "canterbury");
  for (const auto& item : fs::directory_iterator(corpus)) {
    fs::path copy = folder.path() / "canterbury" / item.path().filename();
    fs::copy_file(item.path(), copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  }
  std::vector<std::string> arguments = set.options;
  arguments.insert(arguments.end(), {set.archive, "canterbury"});
  kavrelcresult created = runkavrelc(folder.path(), arguments);
  ASSERT_EQ(created.status, 0) << created.output;

  std::map<std::string, recordedfile> byname;
  for (const recordedfile& file : recorded) byname.emplace(file.name, file);
  std::string missing;
  int written = 0;
  for (const auto& item : fs::directory_iterator(folder.path())) {
    if (!item.is_regular_file()) continue;
    ++written;
    const std::string filename = item.path().filename().string();
    bytes content = readbytes(item.path());
    bytes checked = filename.ends_with(".xml") ? withoutcalendar(content)
                    : filename.ends_with(".kvz") ? withouttimes(content)
                                                 : content;
    const std::string name = set.name + " " + filename;
    const std::uint64_t checksum = fnv1a64(checked);
    auto found = byname.find(name);
    if (found == byname.end()) {
      missing += recordline(name, content.size(), checksum) + "\n";
      continue;
    }
    EXPECT_EQ(content.size(), found->second.size) << name;
    EXPECT_EQ(checksum, found->second.checksum) << name << "\n" << recordline(name, content.size(), checksum);
  }
  EXPECT_GT(written, 0);
  for (const recordedfile& file : recorded) {
    std::string name = file.name;
    if (name.starts_with(set.name + " ") && !fs::exists(folder.path() / name.substr(set.name.size() + 1)))
      ADD_FAILURE() << name << " was not written";
  }
  EXPECT_TRUE(missing.empty()) << "not recorded yet:\n" << missing;
}

INSTANTIATE_TEST_SUITE_P(FlagSets, GoldenArchives, ::testing::ValuesIn(flagsets),
                         [](const ::testing::TestParamInfo<flagset>& info) { return info.param.name; });

}  // namespace
