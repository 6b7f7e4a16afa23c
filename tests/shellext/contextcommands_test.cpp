// The menu's choice of form and the parameter strings of every command, as
// strings, for every kind of selection.
#include <gtest/gtest.h>

#include "shellext/contextcommands.h"
#include "shellext/shellexecute.h"

namespace {

// The expected names show menuname keeps what follows the last '/', unless that '/' is the first
// character, in which case it returns the whole path. Backslash and colon are ordinary name
// characters, and a path ending in '/' gives an empty name.
TEST(MenuName, SplitsAtTheLastSlashUnlessItIsTheFirstCharacter) {
  struct testcase {
    const char* path;
    const char* name;
  };
  for (const testcase& c : std::initializer_list<testcase>{
           {"/home/u/notes.txt", "notes.txt"},
           {"/home/u/folder", "folder"},
           {"/top.kvz", "/top.kvz"},          // only separator first: the whole path
           {"plain", "plain"},                // no separator
           {"/home/u/a\\b.kvz", "a\\b.kvz"},  // a backslash is a name character
           {"/home/u/a:b", "a:b"},
           {"/home/u/", ""},
       })
    EXPECT_EQ(menuname(c.path), c.name) << c.path;
}

// Matching is exact and case-sensitive on the name's ending, so ".KVZ" and ".kvz.txt" stay
// ordinary. Names under four characters are not tested: ".ba" (3) is ordinary while "a.ba" and
// ".kvz" (4) qualify.
TEST(SelectionKind, ComesFromTheFirstNameEndingWithCaseCounting) {
  struct testcase {
    const char* path;
    int kind;
  };
  for (const testcase& c : std::initializer_list<testcase>{
           {"/home/u/backup.kvz", kvzarchive},
           {"/home/u/backup.xml", xmlheader},
           {"/home/u/backup.ba", badatafile},
           {"/home/u/backup.KVZ", ordinaryselection},
           {"/home/u/backup.kvz.txt", ordinaryselection},
           {"/home/u/backup", ordinaryselection},
           {"/home/u/a.ba", badatafile},        // 4 characters: tested
           {"/home/u/.ba", ordinaryselection},  // 3 characters: never an archive
           {"/home/u/.kvz", kvzarchive},
           {"/.ba", badatafile},  // the name is the whole path, 4 characters
           {"/home/u/x\\y.xml", xmlheader},
       })
    EXPECT_EQ(selectionkind(c.path), c.kind) << c.path;
}

// Every id of every kind, for ordinary paths: option words, then each path
// quoted and followed by a blank, or for an archive its path alone.
TEST(CommandParameters, AreTheTableOfEveryIdAndKind) {
  const std::vector<std::string> two = {"/home/u/notes.txt", "/home/u/pics"};
  // Each path is wrapped in double quotes and followed by one blank, including the last, so the
  // string ends in a blank.
  const std::string files = "\"/home/u/notes.txt\" \"/home/u/pics\" ";
  // Indexed by command id. Each non-empty entry ends in a blank so it can be put directly before
  // the quoted paths; ids 1 and 3 add no option.
  const char* ordinaryoptions[ordinarycommands] = {"-PROMPT ", "", "-h1 ", "", "-c1 ", "-m1 ", "-d1 ", "-SEL ", "-nc ",
                                                   "-h1 ", "-h1 -c1 ", "-h1 -m1 ", "-h1 -d1 ", "-h1 -SEL ", "-h1 -nc ",
                                                   "-xmlon "};
  // For an ordinary selection the result is the option words and then every path: id 10 gives -h1
  // -c1 "/home/u/notes.txt" "/home/u/pics" followed by a blank.
  for (unsigned id = 0; id < ordinarycommands; ++id)
    EXPECT_EQ(commandparameters(id, ordinaryselection, two), ordinaryoptions[id] + files) << id;

  struct archivecase {
    int kind;
    const char* path;
    const char* extract;
    const char* folderless;
    const char* view;
  };
  // Ids 0 to 2 take an archive form: "-d" for .kvz, "-de" for .xml and .ba, with "-es" before it
  // for id 1 and "-v" for id 2. For .ba the quote closes after the path and .xml" follows, which
  // splits into one argument ending ".ba.xml".
  for (const archivecase& c : std::initializer_list<archivecase>{
           {kvzarchive, "/a/b.kvz", "-d \"/a/b.kvz\"", "-es -d \"/a/b.kvz\"", "-v -d \"/a/b.kvz\""},
           {xmlheader, "/a/b.xml", "-de \"/a/b.xml\"", "-es -de \"/a/b.xml\"", "-v -de \"/a/b.xml\""},
           {badatafile, "/a/b.ba", "-de \"/a/b.ba\".xml\"", "-es -de \"/a/b.ba\".xml\"",
            "-v -de \"/a/b.ba\".xml\""},
       }) {
    // Only the first path counts for an archive selection.
    const std::vector<std::string> paths = {c.path, "/a/other"};
    EXPECT_EQ(commandparameters(0, c.kind, paths), c.extract);
    EXPECT_EQ(commandparameters(1, c.kind, paths), c.folderless);
    EXPECT_EQ(commandparameters(2, c.kind, paths), c.view);
    const std::string first = std::string("\"") + c.path + "\"";
    // Ids from 3 on fall back to the ordinary option words, with only the first path, quoted and
    // with no trailing blank: id 4 on "/a/b.kvz" gives -c1 "/a/b.kvz".
    for (unsigned id = 3; id < ordinarycommands; ++id)
      EXPECT_EQ(commandparameters(id, c.kind, paths), ordinaryoptions[id] + first) << id;
  }
}

// What the program receives: one argument per path, whatever the path holds.
TEST(CommandParameters, GiveTheProgramEachPathWhole) {
  const std::vector<std::string> awkward = {"/tmp/say \"hi\".txt", "/tmp/dir\\", "/tmp/a\\\"b", "/tmp/tab\there",
                                            "/tmp/two  blanks"};
  // Splitting the parameters back must return each path unchanged, so the escaping is checked
  // against splitcommandline's rules rather than against a fixed string.
  EXPECT_EQ(splitcommandline(commandparameters(8, ordinaryselection, awkward)),
            (std::vector<std::string>{"-nc", "/tmp/say \"hi\".txt", "/tmp/dir\\", "/tmp/a\\\"b", "/tmp/tab\there",
                                      "/tmp/two  blanks"}));
  EXPECT_EQ(splitcommandline(commandparameters(2, badatafile, {"/tmp/q\"uote\\.ba"})),
            (std::vector<std::string>{"-v", "-de", "/tmp/q\"uote\\.ba.xml"}));
  EXPECT_EQ(splitcommandline(commandparameters(0, kvzarchive, {"/tmp/dir\\\\x.kvz"})),
            (std::vector<std::string>{"-d", "/tmp/dir\\\\x.kvz"}));
}

// Some ordinary texts end in a blank that must match exactly. Id 16 gives the empty string;
// archive kinds share one text per id 0 to 2 and give empty from 3 on.
TEST(HelpText, ByKindAndId) {
  EXPECT_EQ(helptext(ordinaryselection, 0), "Open Kavrel GUI window for Archive Creation");
  EXPECT_EQ(helptext(ordinaryselection, 2), "Create Kavrel Binary archive with external header as XML file ");
  EXPECT_EQ(helptext(ordinaryselection, 4), "Create Kavrel archive using buffer less file compression");
  EXPECT_EQ(helptext(ordinaryselection, 15), "Create Kavrel XML file/folder structure only ");
  EXPECT_EQ(helptext(ordinaryselection, 16), "");
  for (int kind : {kvzarchive, xmlheader, badatafile}) {
    EXPECT_EQ(helptext(kind, 0), "Extract all files here");
    EXPECT_EQ(helptext(kind, 1), "Extract all files in folderless structure to /kavrel/");
    EXPECT_EQ(helptext(kind, 2), "View archive files/folders information to extract files fully or partially");
    EXPECT_EQ(helptext(kind, 3), "");
    EXPECT_EQ(helptext(kind, 5), "");
  }
}

}  // namespace
