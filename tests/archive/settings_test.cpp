// File table entries, option settings and the option-word vocabulary.
#include <gtest/gtest.h>

#include "containertesting.h"

namespace {

class Settings : public containertest {};

// A name with no dot, or whose only dot is its first character, gives a single space. A trailing
// dot gives an empty type. A long type is cut to 23 characters.
TEST_F(Settings, TypeIsTheTextAfterTheLastDot) {
  struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.b.c", "c"},  {"readme", " "},   {".profile", " "}, {"name.", ""},
      {"a.txt", "txt"}, {".a.tar.gz", "gz"}, {"x.abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvw"},
  };
  for (const auto& c : cases) EXPECT_EQ(filetypeof(c.name), c.type) << c.name;
}

TEST_F(Settings, NewEntryTakesModeFlagsAndWindowFromTheOptions) {
  // Default options give mode 1 and flag 8, both following compress, which defaults to 1. The
  // window is 16384, the identity is all ones, and the pass record is all zero.
  fileentry plain = newfileentry(archiveoptions);
  EXPECT_EQ(plain.mode, 1);
  EXPECT_EQ(plain.flags, 8);
  EXPECT_EQ(plain.window, 16384u);
  EXPECT_EQ(plain.identity, 0xFFFFFFFFu);
  EXPECT_EQ(plain.protection, 0);
  EXPECT_EQ(plain.passrecord, passrecordbytes{});

  archivesettings options;
  options.compressiontype = 1;
  options.modetype = 3;  // only the lowest bit counts
  options.datatype = 1;
  options.window = 100;
  fileentry all = newfileentry(options);
  // Flag 8 stays from compress. The three options set here add 4, 2 and 1.
  EXPECT_EQ(all.flags, 8 | 4 | 2 | 1);
  EXPECT_EQ(all.window, 100u);

  options.compress = 0;
  fileentry stored = newfileentry(options);
  // With compress at 0, mode becomes 0 and flag 8 drops, while the other three flags remain.
  EXPECT_EQ(stored.mode, 0);
  EXPECT_EQ(stored.flags, 4 | 2 | 1);
}

TEST_F(Settings, TableHoldsItsCapacityAndRefusesTheNext) {
  fileslots filetable;
  // Each add up to capacity returns a non-null pointer. The one after that returns null and leaves
  // the size unchanged.
  for (std::uint32_t i = 0; i < fileslots::capacity; ++i) ASSERT_NE(filetable.add(fileentry{}), nullptr);
  EXPECT_EQ(filetable.size(), fileslots::capacity);
  EXPECT_TRUE(filetable.full());
  EXPECT_EQ(filetable.add(fileentry{}), nullptr);
  EXPECT_EQ(filetable.size(), fileslots::capacity);
}

TEST_F(Settings, DefaultsAreThoseOfAFreshProcess) {
  archivesettings options;
  EXPECT_EQ(options.compress, 1u);
  EXPECT_EQ(options.window, 16384u);
  EXPECT_EQ(authortext(options.author), "Kavrel BETA");
  // The default author text is 11 characters long, so its terminator sits at index 11.
  EXPECT_EQ(options.author[11], '\0');
  EXPECT_EQ(passphrasetext(options.passphrase), "");
  EXPECT_EQ(options.typefilter.create, "*.*");
  EXPECT_EQ(options.typefilter.extract, "********");
}

// Words without a colon must match whole: "-d2" and "-ls" fail, and "-sel" fails because case
// counts. Words ending in a colon match as a prefix and give the rest as the value, which may be
// empty, as with "-w:". "-de" is found as extractxml, not as "-d" with a leftover.
TEST_F(Settings, WordsMatchInTheirOrderWholeOrByPrefix) {
  struct {
    const char* argument;
    bool matches;
    optionword word;
    const char* value;
  } cases[] = {
      {"-de", true, optionword::extractxml, ""},
      {"-d", true, optionword::extract, ""},
      {"-SEL", true, optionword::selective, ""},
      {"-sel", false, {}, ""},
      {"-d2", false, {}, ""},
      {"-xmlon", true, optionword::xmlonly, ""},
      {"-p:secret", true, optionword::passphrase, "secret"},
      {"-A:Someone", true, optionword::author, "Someone"},
      {"-w:", true, optionword::window, ""},
      {"-ft:txt", true, optionword::typefilter, "txt"},
      {"-ls", false, {}, ""},
      {"file.txt", false, {}, ""},
  };
  for (const auto& c : cases) {
    auto match = matchoptionword(c.argument);
    ASSERT_EQ(match.has_value(), c.matches) << c.argument;
    if (!match) continue;
    EXPECT_EQ(match->word, c.word) << c.argument;
    EXPECT_EQ(match->value, c.value) << c.argument;
  }
}

// Only 1 through 65536 is taken. Zero, too large, negative, non-digit, trailing junk, empty and
// overflowing values all return false and leave 16384.
TEST_F(Settings, WindowIsTakenOnlyFromOneTo65536) {
  struct {
    const char* argument;
    bool taken;
    std::uint32_t window;
  } cases[] = {
      {"-w:0", false, 16384},     {"-w:70000", false, 16384}, {"-w:-5", false, 16384},
      {"-w:abc", false, 16384},   {"-w:12x", false, 16384},   {"-w:", false, 16384},
      {"-w:65536", true, 65536},  {"-w:1", true, 1},          {"-w:99999999999999999999", false, 16384},
  };
  for (const auto& c : cases) {
    archivesettings options;
    // The match is dereferenced unchecked, so every argument in this table has to match some word.
    EXPECT_EQ(applyoptionword(*matchoptionword(c.argument), options), c.taken) << c.argument;
    EXPECT_EQ(options.window, c.window) << c.argument;
  }
}

TEST_F(Settings, TextValuesAreBoundedToTheirFields) {
  archivesettings options;
  // The author value is cut to 16 characters.
  EXPECT_TRUE(applyoptionword(*matchoptionword("-A:ABCDEFGHIJKLMNOPQRST"), options));
  EXPECT_EQ(authortext(options.author), "ABCDEFGHIJKLMNOP");

  // The passphrase is cut to 12 characters, and taking it also sets protect to 1.
  EXPECT_TRUE(applyoptionword(*matchoptionword("-p:0123456789abcdef"), options));
  EXPECT_EQ(options.protect, 1u);
  EXPECT_EQ(passphrasetext(options.passphrase), "0123456789ab");

  // The type filter is cut to 10 characters and written to both the create and the extract
  // filters.
  EXPECT_TRUE(applyoptionword(*matchoptionword("-ft:abcdefghijklm"), options));
  EXPECT_EQ(options.typefilter.create, "abcdefghij");
  EXPECT_EQ(options.typefilter.extract, "abcdefghij");
}

TEST_F(Settings, EmptyPassphraseIsNotTaken) {
  archivesettings options;
  // An empty passphrase returns false and leaves protect at 0.
  EXPECT_FALSE(applyoptionword(*matchoptionword("-p:"), options));
  EXPECT_EQ(options.protect, 0u);
}

TEST_F(Settings, EveryWholeWordSetsItsField) {
  archivesettings options;
  // Each whole word returns true and sets its own field. "-nc" clears compress rather than setting
  // it.
  for (const char* word : {"-v", "-es", "-c1", "-m1", "-d1", "-nc", "-h1", "-SEL", "-xmlon"})
    EXPECT_TRUE(applyoptionword(*matchoptionword(word), options)) << word;
  EXPECT_EQ(options.viewonly, 1u);
  EXPECT_EQ(options.sequential, 1u);
  EXPECT_EQ(options.compressiontype, 1u);
  EXPECT_EQ(options.modetype, 1u);
  EXPECT_EQ(options.datatype, 1u);
  EXPECT_EQ(options.compress, 0u);
  EXPECT_EQ(options.externalheader, 1u);
  EXPECT_EQ(options.selective, 1u);
  EXPECT_EQ(options.xmlonly, 1u);
  // The opposite words set the same fields back to 0, and "-cm" sets compress back to 1.
  for (const char* word : {"-c0", "-m0", "-d0", "-cm", "-h0"})
    EXPECT_TRUE(applyoptionword(*matchoptionword(word), options)) << word;
  EXPECT_EQ(options.compressiontype, 0u);
  EXPECT_EQ(options.modetype, 0u);
  EXPECT_EQ(options.datatype, 0u);
  EXPECT_EQ(options.compress, 1u);
  EXPECT_EQ(options.externalheader, 0u);
}

}  // namespace
