// Listing and extraction through kavrelc: filters, sequential extraction,
// the overwrite question answered through standard input.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

namespace {

// An archive arc.kvz holding data/one.txt, data/sub/three.log, data/two.txt
// (in that order: a folder's listing is sorted), stored.
void makearchive(const tempfolder& folder) {
  // The three contents are 1, 2 and 3 bytes long, so the listing below reports an original size of
  // 6, and each file pointer steps by the size of the entry before it.
  folder.write("data/one.txt", "1");
  folder.write("data/two.txt", "22");
  folder.write("data/sub/three.log", "333");
  // With -nc the listing shows mode 0 and a compressed size equal to the original size of 6, so
  // the data is stored as it is.
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
}

}  // namespace

TEST(Listing, ShowsTheInformationBlockAndEveryEntry) {
  tempfolder folder;
  makearchive(folder);
  // With -v the run only lists the archive; the check further down shows it extracts nothing.
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  ASSERT_EQ(listed.status, 0) << listed.output;
  // Worked through: Files 3 and Folders 2 (data and data/sub), sizes 1+2+3 = 6. Entries follow the
  // sorted order, so one.txt sits at 338, three.log at 338+1 = 339, and two.txt at 339+3 = 342.
  // Paths are kept with backslashes on both ends.
  EXPECT_EQ(listed.output,
            "Kavrel Archive Information\n\n"
            "Author                  :\tKavrel BETA\n"
            "Target File Name        :\tarc.kvz\n"
            "Files                   :\t3\n"
            "Folders                 :\t2\n"
            "Is Archive Protected    :\t0\n"
            "Mode Store|Compress     :\t0\n"
            "Original Filesize       :\t6\n"
            "Compressed Filesize     :\t6\n"
            "Header Size             :\t338\n"
            "Extradds                :\t0\n"
            "EOA pointer             :\t6\n\n"
            "Filename        : one.txt\nPath            : \\data\\\nType            : txt\n"
            "Size            : 1\nProtected       : 0\nCompressed size : 0\nMode            : 0\n"
            "Identity        : 5\nFile Pointer    : 338\n\n"
            "Filename        : three.log\nPath            : \\data\\sub\\\nType            : log\n"
            "Size            : 3\nProtected       : 0\nCompressed size : 0\nMode            : 0\n"
            "Identity        : 5\nFile Pointer    : 339\n\n"
            "Filename        : two.txt\nPath            : \\data\\\nType            : txt\n"
            "Size            : 2\nProtected       : 0\nCompressed size : 0\nMode            : 0\n"
            "Identity        : 5\nFile Pointer    : 342\n\n");
  // Listing must not create the kavrel folder that sequential extraction writes into.
  EXPECT_FALSE(fs::exists(folder.path() / "data" / "kavrel"));

  // The filter is written in capitals while the stored type is txt, so a match here means the type
  // comparison ignores case.
  kavrelcresult filtered = runkavrelc(folder.path(), {"-v", "-ft:TXT", "-d", "arc.kvz"});
  EXPECT_NE(filtered.output.find("one.txt"), std::string::npos);
  EXPECT_EQ(filtered.output.find("three.log"), std::string::npos);
}

TEST(Extraction, FilterAndSequentialExtraction) {
  tempfolder folder;
  makearchive(folder);
  fs::create_directory(folder.path() / "out");
  // The copy sits in out/, and the kavrel folder is expected beside it, so sequential extraction
  // places its output next to the archive it reads.
  fs::copy(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-es", "-ft:o", "-d", "out/arc.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  // All three entries pass -ft:o and come out in archive order.
  EXPECT_EQ(extracted.output, "Extracted\t: one.txt\nExtracted\t: three.log\nExtracted\t: two.txt\n");
  // Sequential extraction flattens the tree: sub/three.log becomes kavrel/three.log, and no data
  // folder is made.
  EXPECT_EQ(treeof(folder.path() / "out" / "kavrel"),
            (std::map<std::string, std::string>{{"one.txt", "1"}, {"two.txt", "22"}, {"three.log", "333"}}));
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "data"));
}

TEST(Extraction, OverwriteAnswersFromStandardInput) {
  struct answercase {
    const char* keys;
    std::vector<std::string> kept;     // targets that keep their old content
    std::vector<std::string> written;  // targets restored from the archive
    // The number of "already exists." prompts the run is expected to print.
    int questions;
  };
  // Answers are taken in archive order: one.txt, then sub/three.log, then two.txt. Traced for
  // "313": one.txt gets 3 (kept), three.log gets 1 (written), and two.txt gets 3 (kept). For
  // "x3x": x asks again, 3 keeps one.txt, x asks again for three.log, and the input then ends, so
  // there are four questions and no more are asked.
  const answercase cases[] = {
      {"111", {}, {"one.txt", "two.txt", "sub/three.log"}, 3},
      {"2", {}, {"one.txt", "two.txt", "sub/three.log"}, 1},
      {"313", {"one.txt", "two.txt"}, {"sub/three.log"}, 3},
      {"4", {"one.txt", "two.txt", "sub/three.log"}, {}, 1},
      // Another key asks again; input that ends gives no consent to anything.
      {"x3x", {"one.txt", "two.txt", "sub/three.log"}, {}, 4},
      {"n", {"one.txt", "two.txt", "sub/three.log"}, {}, 2},
      {"y1", {"two.txt", "sub/three.log"}, {"one.txt"}, 3},
      {"", {"one.txt", "two.txt", "sub/three.log"}, {}, 1},
      {"1", {"two.txt", "sub/three.log"}, {"one.txt"}, 2},
      // The line end after a typed digit is not an answer.
      {"1\n3\n1\n", {"sub/three.log"}, {"one.txt", "two.txt"}, 3},
  };
  const std::map<std::string, std::string> archived{{"one.txt", "1"}, {"two.txt", "22"}, {"sub/three.log", "333"}};
  for (const answercase& c : cases) {
    SCOPED_TRACE(c.keys);
    tempfolder folder;
    makearchive(folder);
    // Every target already exists with the text "old", so each entry meets the overwrite question
    // unless an earlier answer covers it.
    for (const auto& [name, content] : archived) folder.write("data/" + name, "old");
    // The last argument becomes the run's standard input.
    kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "arc.kvz"}, c.keys);
    EXPECT_EQ(extracted.status, 0) << extracted.output;
    std::size_t questions = 0;
    // Moving one position past each match lets the next search find the following prompt rather
    // than the same one.
    for (std::size_t at = 0; (at = extracted.output.find("already exists.", at)) != std::string::npos; ++at)
      ++questions;
    EXPECT_EQ(questions, static_cast<std::size_t>(c.questions)) << extracted.output;
    // Each entry says what became of it, once it is so.
    auto bare = [](const std::string& name) { return name.substr(name.rfind('/') + 1); };
    for (const std::string& name : c.kept) {
      EXPECT_EQ(folder.read("data/" + name), "old") << name;
      EXPECT_NE(extracted.output.find("Skipped\t: " + bare(name) + " (the file there is kept)\n"), std::string::npos);
      // A kept entry must report only its skip, never an extraction.
      EXPECT_EQ(extracted.output.find("Extracted\t: " + bare(name) + "\n"), std::string::npos);
    }
    for (const std::string& name : c.written) {
      EXPECT_EQ(folder.read("data/" + name), archived.at(name)) << name;
      EXPECT_NE(extracted.output.find("Extracted\t: " + bare(name) + "\n"), std::string::npos);
    }
  }
}

TEST(Extraction, OverwriteQuestionOnTheXmlRoadAndNewTargetsAfterANo) {
  tempfolder folder;
  folder.write("data/one.txt", "1");
  folder.write("data/two.txt", "22");
  // With -h1 the run writes x.ba, and the extraction below reads the x.ba.xml header beside it.
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "-h1", "x.ba", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
  // two.txt is removed so that it becomes a new target, while one.txt is an existing one.
  fs::remove(folder.path() / "data" / "two.txt");
  folder.write("data/one.txt", "old");
  // The single answer 3 refuses one.txt. two.txt is still written, because no question is asked
  // for a target that does not exist.
  kavrelcresult extracted = runkavrelc(folder.path(), {"-de", "x.ba.xml"}, "3");
  EXPECT_EQ(extracted.status, 0);
  EXPECT_NE(extracted.output.find("[ 1.Yes,2.YestoAll,3.No,4.NotoAll]\n"), std::string::npos);
  EXPECT_EQ(folder.read("data/one.txt"), "old");
  EXPECT_EQ(folder.read("data/two.txt"), "22");
}

// Every restored file takes the modification and access times its entry
// holds: from the binary header, or from the XML header's calendar texts
// (local time, to the second), stored or compressed alike.
TEST(Extraction, RestoredFilesTakeTheirArchivedTimes) {
  struct timescase {
    std::vector<std::string> create;  // option words and archive name
    std::vector<std::string> extract;
  };
  const timescase cases[] = {
      {{"-nc", "arc.kvz"}, {"-d", "out/arc.kvz"}},
      {{"arc.kvz"}, {"-d", "out/arc.kvz"}},
      {{"-nc", "-h1", "arc.ba"}, {"-de", "out/arc.ba.xml"}},
      {{"-c1", "-h1", "arc.ba"}, {"-de", "out/arc.ba.xml"}},
  };
  // Mid-year and mid-winter, far from any change of the clocks.
  const std::map<std::string, std::pair<time_t, time_t>> times{{"a.txt", {1000000000, 1100000000}},
                                                               {"sub/b.bin", {1200000000, 1150000000}}};
  for (const timescase& c : cases) {
    SCOPED_TRACE(c.create.front() + " " + c.extract.front());
    tempfolder folder;
    folder.write("data/a.txt", std::string(5000, 'a'));
    folder.write("data/sub/b.bin", "bytes of b");
    for (const auto& [name, when] : times) {
      // For utimensat, element 0 is the access time and element 1 the modification time.
      const timespec set[2] = {{when.first, 0}, {when.second, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (folder / ("data/" + name)).c_str(), set, 0), 0);
    }
    std::vector<std::string> arguments = c.create;
    arguments.push_back("data");
    ASSERT_EQ(runkavrelc(folder.path(), arguments).status, 0);
    fs::create_directory(folder.path() / "out");
    // Every file starting with arc. (one archive, or the .ba file with its .xml header) moves into
    // out/, so extraction writes into out/data and leaves the originals alone.
    for (const auto& item : fs::directory_iterator(folder.path()))
      if (item.path().filename().string().starts_with("arc.")) fs::rename(item.path(), folder.path() / "out" / item.path().filename());
    kavrelcresult extracted = runkavrelc(folder.path(), c.extract);
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    for (const auto& [name, when] : times) {
      struct stat restored {};
      ASSERT_EQ(stat((folder / ("out/data/" + name)).c_str(), &restored), 0) << name;
      // Only whole seconds are compared, the finest detail the calendar texts keep.
      EXPECT_EQ(restored.st_atim.tv_sec, when.first) << name;
      EXPECT_EQ(restored.st_mtim.tv_sec, when.second) << name;
    }
  }
}
