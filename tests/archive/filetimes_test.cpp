// Times of restored files: the XML header's calendar texts read back as
// local time where they are valid, and every road (and one listed entry
// restored on its own) giving a restored file its entry's modification and
// access times.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/extraction.h"
#include "archive/xmlheader.h"
#include "containertesting.h"
#include "support/storedarchive.h"

namespace fs = std::filesystem;

namespace {

// Pins the local time zone for its lifetime; a POSIX rule needs no zone
// files on the machine.
class pinnedzone {
 public:
  explicit pinnedzone(const char* rule) {
    if (const char* current = std::getenv("TZ")) saved_ = current;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~pinnedzone() {
    if (saved_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_.c_str(), 1);
    tzset();
  }
  pinnedzone(const pinnedzone&) = delete;
  pinnedzone& operator=(const pinnedzone&) = delete;

 private:
  std::string saved_;
};

constexpr const char* centraleurope = "CET-1CEST,M3.5.0,M10.5.0/3";

struct stattimes {
  std::int64_t accessed, modified;
};

stattimes timesof(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
  return {status.st_atim.tv_sec, status.st_mtim.tv_sec};
}

}  // namespace

TEST(CalendarTime, ReadsBackWhatTheWriterWritesInLocalTime) {
  struct timecase {
    const char* zone;
    const char* text;
    std::int64_t time;
  };
  const timecase cases[] = {
      {"UTC0", "Thu Jan 01 00:00:00 1970", 0},
      {"UTC0", "Tue Nov 14 22:13:20 2023", 1700000000},
      {"UTC0", "Wed Dec 31 00:00:00 1969", -86400},
      {"UTC0", "Thu Feb 29 12:00:00 2024", 1709208000},
      {centraleurope, "Sun Jul 01 12:00:00 2001", 993981600},  // summer: two hours ahead
      {centraleurope, "Mon Jan 01 12:00:00 2001", 978346800},  // winter: one hour ahead
  };
  for (const timecase& c : cases) {
    pinnedzone zone(c.zone);
    EXPECT_EQ(calendartime(c.text), c.time) << c.zone << " " << c.text;
    EXPECT_EQ(calendartext(c.time), std::string(c.text) + "\n") << c.zone << " " << c.text;
  }
}

TEST(CalendarTime, TextsNoWriterWritesHoldNoTime) {
  pinnedzone zone(centraleurope);
  for (const char* text : {
           "??? ??? ?? ??:??:?? ????",    // a time the writer had no text for
           "Thu Feb 30 00:00:00 2023",    // no such day
           "Mon Nov 14 22:13:20 2023",    // the wrong day of the week
           "Tue Nov 14 24:00:00 2023",    // no such hour
           "Sun Mar 25 02:30:00 2001",    // the hour the clocks skip
           "Tue nov 14 22:13:20 2023",    // a month the writer never spells so
           "Tue Nov 14 22:13:20 2023 ",   // one character too many
           "Tue Nov 14 22:13:20 23",      // too few
           "Tue Nov 1x 22:13:20 2023",
           "",
       })
    EXPECT_EQ(calendartime(text), notime) << '"' << text << '"';
}

class FileTimes : public containertest {};

// The "-de" road takes each time whose text is valid; one that is not
// leaves the time the file was written at.
TEST_F(FileTimes, XmlRoadSetsTheValidTimesOnly) {
  pinnedzone zone("UTC0");
  const std::vector<storedfile> files{{"\\", "dated.txt", "a"}, {"\\", "undated.txt", "b"}};
  ASSERT_TRUE(writestoredxml(folder.string(), "arc.ba", files));
  // The writer set every time to 0; the second entry's are made unreadable.
  std::string header = tempfolder::readfile(folder / "arc.ba.xml");
  const std::string epoch = "Thu Jan 01 00:00:00 1970";
  const std::size_t second = header.find("<Fn>undated.txt</Fn>");
  ASSERT_NE(second, std::string::npos);
  for (std::size_t at = header.find(epoch, second); at != std::string::npos; at = header.find(epoch, at))
    header.replace(at, epoch.size(), "??? ??? ?? ??:??:?? ????");
  writefile("arc.ba.xml", header);
  const std::int64_t before = std::time(nullptr);
  {
    extractrun run(recorder, archiveoptions);
    run.basefolder = at("out");
    ASSERT_EQ(run.extractxmlarchive(at("arc.ba.xml"), at("arc.ba")), status::ok);
  }
  const stattimes dated = timesof(folder / "out" / "dated.txt");
  EXPECT_EQ(dated.modified, 0);
  EXPECT_EQ(dated.accessed, 0);
  const stattimes undated = timesof(folder / "out" / "undated.txt");
  EXPECT_GE(undated.modified, before);
  EXPECT_GE(undated.accessed, before);
}

// One listed entry restored on its own takes the times of its listing, as
// the roads' entries do.
TEST_F(FileTimes, ListedEntryTakesItsTimes) {
  ASSERT_TRUE(writestoredarchive(folder.string(), "arc.kvz", {{"\\sub\\", "f.txt", "listed"}}));
  const bytes content = readfile("arc.kvz");
  memorysource source(content);
  readfromfile reader(source, content.size());
  ASSERT_EQ(reader.readheader(openheader, recorder), status::ok);
  ASSERT_EQ(reader.readentry(currententry, recorder), status::ok);
  currententry.accessed = 1234567890;
  currententry.modified = 1111111111;
  extractrun run(recorder, archiveoptions);
  ASSERT_EQ(run.extractlisted(currententry, at("arc.kvz")), status::ok);
  const stattimes restored = timesof(folder / "sub" / "f.txt");
  EXPECT_EQ(restored.accessed, 1234567890);
  EXPECT_EQ(restored.modified, 1111111111);
}
