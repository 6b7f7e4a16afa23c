// Names that the create road takes are the names extraction gives back: a
// name that an archive cannot hold as it stands is skipped with its message
// (exit status 1), never archived to be refused or changed later.
#include <gtest/gtest.h>

#include "console/kavrelcrun.h"
#include "console/treecompare.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// One name to try below data/. A null message means the name is archived and comes back unchanged.
// A non-null message marks a skip; every case here uses "", and the expected text is picked from
// xmlheaderonly rather than read from this field.
struct namecase {
  const char* what;
  std::string name;      // below data/
  const char* message;   // the skip line's text after "[ <path> ]", or nullptr when archived
  // With -h0 such a name is archived as it stands; with -h1 it is skipped, and the expected
  // message is utf8message instead of controlmessage.
  bool xmlheaderonly;    // skipped only when the header is XML
};

}  // namespace

TEST(Names, EachNameIsArchivedAsItStandsOrSkippedWithItsMessage) {
  const std::string controlmessage = " ] holds a control character or a backslash, which an archive cannot give back; skipped\n";
  const std::string utf8message = " ] is not UTF-8, which the XML header needs; skipped\n";
  const namecase cases[] = {
      {"a colon is an ordinary character", "c:drive.txt", nullptr, false},
      {"UTF-8", "caf\xc3\xa9.txt", nullptr, false},
      {"a line end", "two\nlines.txt", "", false},
      {"a control character in a folder", "sub\x01/a.txt", "", false},
      {"DEL", "del\x7f.txt", "", false},
      {"the stored separator", "back\\slash.txt", "", false},
      {"the stored separator in a folder", "a\\b/c.txt", "", false},
      {"Latin-1", "caf\xe9.txt", "", true},
      {"Latin-1 in a folder", "\xfc/x.txt", "", true},
  };
  // Every case runs under both header forms, so a name must behave correctly with the binary
  // header and with the XML one.
  for (const char* header : {"-h0", "-h1"}) {
    for (const namecase& c : cases) {
      SCOPED_TRACE(std::string(header) + ": " + c.what);
      tempfolder folder;
      folder.write("data/kept.txt", "kept");
      folder.write("data/" + c.name, "the named file");
      kavrelcresult created = runkavrelc(folder.path(), {"-nc", header, "arc", "data"});
      // For example, "Latin-1" under -h0 has a non-null message, but xmlheaderonly is set and the
      // header is not -h1, so skipped is false and status 0 is expected.
      bool skipped = c.message != nullptr && (!c.xmlheaderonly || std::string(header) == "-h1");
      EXPECT_EQ(created.status, skipped ? 1 : 0) << created.output;
      if (skipped) {
        std::string shown = (folder.path() / "data").string() + "/";
        // The expected path shows each byte below 0x20, DEL or 0x80 and above as '?'. So
        // "sub\x01/a.txt" becomes ".../data/sub?/a.txt". The unsigned cast makes high bytes
        // compare as 0x80 and above even where char is signed.
        for (char ch : c.name) shown.push_back(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f || static_cast<unsigned char>(ch) >= 0x80 ? '?' : ch);
        EXPECT_NE(created.output.find("Name [ " + shown + (c.xmlheaderonly ? utf8message : controlmessage)),
                  std::string::npos)
            << created.output;
      }
      // The archive moves to out/, and the restored tree is read from out/data, so it never mixes
      // with the source data.
      fs::create_directory(folder.path() / "out");
      fs::rename(folder.path() / "arc", folder.path() / "out" / "arc");
      if (std::string(header) == "-h1") fs::rename(folder.path() / "arc.xml", folder.path() / "out" / "arc.xml");
      // With -h1 the XML header file and the data file are both named; -h0 needs only the archive.
      kavrelcresult extracted = runkavrelc(folder.path(), std::string(header) == "-h1"
                                                              ? std::vector<std::string>{"-de", "out/arc.xml", "out/arc"}
                                                              : std::vector<std::string>{"-d", "out/arc"});
      EXPECT_EQ(extracted.status, 0) << extracted.output;
      std::map<std::string, std::string> restored = treeof(folder.path() / "out" / "data");
      // A skipped name leaves only kept.txt, so any folder that held the skipped file alone is not
      // restored either.
      if (skipped) {
        EXPECT_EQ(restored, (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
      } else {
        EXPECT_EQ(restored, treeof(folder.path() / "data"));
      }
    }
  }
}
