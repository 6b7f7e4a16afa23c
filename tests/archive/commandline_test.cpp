// Reading an argument vector: where the archive argument stands, which
// words end the reading, what is refused, and the dialog program's words.
#include <gtest/gtest.h>

#include "archive/commandline.h"

namespace {

commandplan plan(std::vector<std::string> arguments, archivesettings& options,
                 vocabulary words = vocabulary::console) {
  return plancommand(arguments, options, words);
}

}  // namespace

TEST(CommandLine, ArchiveArgumentStandsAfterEveryOptionWord) {
  archivesettings options;
  commandplan create = plan({"-c1", "-w:4096", "arc", "f1", "f2"}, options);
  EXPECT_EQ(create.kind, commandkind::create);
  EXPECT_EQ(create.paths, (std::vector<std::string>{"arc", "f1", "f2"}));
  EXPECT_EQ(options.compressiontype, 1u);
  EXPECT_EQ(options.window, 4096u);

  // For the dialog program a word after the archive argument still counts:
  // f1 becomes the archive.
  archivesettings later;
  commandplan shifted = plan({"arc", "f1", "-c1"}, later, vocabulary::dialog);
  EXPECT_EQ(shifted.paths, (std::vector<std::string>{"f1", "-c1"}));
  EXPECT_EQ(later.compressiontype, 1u);

  // "-ls" is no option word; "-w:abc" is one, without effect.
  archivesettings words;
  commandplan ls = plan({"-w:abc", "-ls", "x"}, words, vocabulary::dialog);
  EXPECT_EQ(ls.paths, (std::vector<std::string>{"-ls", "x"}));
  EXPECT_EQ(words.window, defaultwindow);
  archivesettings input;
  EXPECT_EQ(plan({"-w:abc", "arc", "-ls"}, input).paths, (std::vector<std::string>{"arc", "-ls"}));
  EXPECT_EQ(input.window, defaultwindow);

  archivesettings only;
  EXPECT_EQ(plan({"-c1", "-m1"}, only).kind, commandkind::nothing);
  EXPECT_EQ(plan({}, only).kind, commandkind::usage);
}

TEST(CommandLine, ExtractionWordsEndTheReading) {
  archivesettings options;
  commandplan list = plan({"-v", "-d", "arc.kvz", "-es"}, options, vocabulary::dialog);
  EXPECT_EQ(list.kind, commandkind::extract);
  EXPECT_EQ(list.paths, std::vector<std::string>{"arc.kvz"});
  EXPECT_EQ(options.viewonly, 1u);
  EXPECT_EQ(options.sequential, 0u);

  // The dialog program reads nothing after the archive.
  archivesettings after;
  EXPECT_EQ(plan({"-d", "arc.kvz", "-v"}, after, vocabulary::dialog).kind, commandkind::extract);
  EXPECT_EQ(after.viewonly, 0u);

  archivesettings xml;
  EXPECT_EQ(plan({"-de", "x.ba.xml"}, xml).paths, (std::vector<std::string>{"x.ba.xml", "x.ba"}));
  EXPECT_EQ(plan({"-de", "h.xml", "other.ba"}, xml).paths, (std::vector<std::string>{"h.xml", "other.ba"}));
}

TEST(CommandLine, DialogProgramsWordsCountAsOptionWordsThereOnly) {
  archivesettings options;
  commandplan dialog = plan({"arc", "-dcm", "f1", "-PROMPT", "f2"}, options, vocabulary::dialog);
  EXPECT_EQ(dialog.kind, commandkind::create);
  EXPECT_EQ(dialog.paths, (std::vector<std::string>{"f1", "-PROMPT", "f2"})) << "two words move the archive argument";
  EXPECT_TRUE(dialog.ownprogresswindow);
  EXPECT_FALSE(plan({"-PROMPT", "-d", "arc"}, options, vocabulary::dialog).ownprogresswindow);
  EXPECT_EQ(plan({"-dcm", "-PROMPT"}, options, vocabulary::dialog).kind, commandkind::nothing);
  // Read only up to the extraction word, as every word.
  EXPECT_EQ(plan({"-d", "arc", "-dcm"}, options, vocabulary::dialog).ownprogresswindow, false);

  for (const char* word : {"-dcm", "-PROMPT"}) {
    commandplan console = plan({"-c1", word, "arc"}, options);
    EXPECT_EQ(console.kind, commandkind::refused);
    EXPECT_EQ(console.refusal, status::unknownword);
    EXPECT_EQ(console.refusedword, word);
  }
  // Letter case counts, as for every whole word: "-prompt" is no word at all.
  EXPECT_EQ(plan({"-prompt", "arc"}, options).refusal, status::unknownword);
}

TEST(CommandLine, RefusesWhatCannotBeUsed) {
  archivesettings options;
  commandplan noarchive = plan({"-v", "-d"}, options);
  EXPECT_EQ(noarchive.kind, commandkind::refused);
  EXPECT_EQ(noarchive.refusal, status::noarchivename);
  EXPECT_EQ(plan({"-de"}, options).refusal, status::noarchivename);
  EXPECT_EQ(plan({"-de", ".xml"}, options).refusal, status::badheadername);
  EXPECT_EQ(plan({"-p:", "arc", "f"}, options).refusal, status::emptypassphrase);
  EXPECT_EQ(options.protect, 0u);
}

TEST(CommandLine, AWordThatIsNoOptionNeverNamesTheArchive) {
  struct wordcase {
    std::vector<std::string> arguments;
    commandkind kind;
    std::string refusedword;
  };
  const wordcase cases[] = {
      {{"-m:1", "arc", "f"}, commandkind::refused, "-m:1"},  // the usage text's own form of "-m1"
      {{"-nc", "--help"}, commandkind::refused, "--help"},
      {{"-", "f"}, commandkind::refused, "-"},
      {{"-c1", "arc", "-x", "-m:1"}, commandkind::create, ""},  // inputs may begin with '-'
      {{"-ls", "f"}, commandkind::refused, "-ls"},              // listed by the usage text, but no word
      {{"./-ls", "f"}, commandkind::create, ""},
      {{"-w:abc", "arc"}, commandkind::create, ""},             // an option word whose value is not taken
      {{"arc", "f", "-c1"}, commandkind::refused, "-c1"},
  };
  for (const wordcase& c : cases) {
    archivesettings options;
    commandplan made = plan(c.arguments, options);
    EXPECT_EQ(made.kind, c.kind) << c.arguments[0];
    EXPECT_EQ(made.refusedword, c.refusedword) << c.arguments[0];
  }
}

TEST(CommandLine, PassphraseOfMoreThanTwelveCharactersIsRefusedForANewArchiveOnly) {
  archivesettings create;
  commandplan refused = plan({"-p:abcdefghijklm", "arc", "f"}, create);
  EXPECT_EQ(refused.kind, commandkind::refused);
  EXPECT_EQ(refused.refusal, status::longpassphrase);
  EXPECT_EQ(statustext(refused.refusal, refused.refusedword).find("abcdefghijklm"), std::string::npos)
      << "the passphrase is not shown";
  archivesettings twelve;
  EXPECT_EQ(plan({"-p:abcdefghijkl", "arc", "f"}, twelve).kind, commandkind::create);
  archivesettings later;
  EXPECT_EQ(plan({"-p:abcdefghijklm", "-p:short", "arc", "f"}, later).kind, commandkind::create)
      << "the last passphrase given is the one used";
  // Archives made with a longer one (cut to 12) still open.
  archivesettings extract;
  EXPECT_EQ(plan({"-p:abcdefghijklm", "-d", "arc"}, extract).kind, commandkind::extract);
  EXPECT_EQ(passphrasetext(extract.passphrase), "abcdefghijkl");
}

// kavrelc's option words come first, and an extraction reads exactly its
// archive (or header and data file): every other arrangement is refused
// with the argument named, before anything is done.
TEST(CommandLine, ConsoleRefusesArgumentsOutOfPlace) {
  struct placecase {
    std::vector<std::string> arguments;
    status refusal;  // ok: taken
    std::string refusedword;
  };
  const placecase cases[] = {
      {{"arc.kvz", "-c1", "notes"}, status::misplacedword, "-c1"},
      {{"arc.kvz", "notes", "-c1"}, status::misplacedword, "-c1"},
      {{"-nc", "arc.kvz", "notes", "-SEL", "more"}, status::misplacedword, "-SEL"},
      {{"arc.kvz", "-d", "x.kvz"}, status::misplacedword, "-d"},
      {{"-d", "a.kvz", "-v"}, status::misplacedword, "-v"},
      {{"-d", "-v", "a.kvz"}, status::misplacedword, "-v"},
      {{"-d", "a.kvz", "b.kvz"}, status::extraargument, "b.kvz"},
      {{"-de", "h.xml", "h.ba", "more"}, status::extraargument, "more"},
      {{"-de", "h.xml", "-es"}, status::misplacedword, "-es"},
      {{"-v", "v.kvz"}, status::viewwithoutextract, "-v"},
      {{"-v", "-nc", "v.kvz", "notes"}, status::viewwithoutextract, "-v"},
      {{"-v"}, status::viewwithoutextract, "-v"},
      {{"-ls", "notes"}, status::unknownword, "-ls"},
      {{"-nc", "-", "notes"}, status::unknownword, "-"},
      // Taken as they stand.
      {{"-v", "-es", "-ft:txt", "-d", "a.kvz"}, status::ok, ""},
      {{"-de", "h.xml", "h.ba"}, status::ok, ""},
      {{"-d", "-name.kvz"}, status::ok, ""},
      {{"-nc", "./-ls", "notes", "-x"}, status::ok, ""},
  };
  for (const placecase& c : cases) {
    archivesettings options;
    commandplan made = plan(c.arguments, options);
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    if (c.refusal == status::ok) {
      EXPECT_NE(made.kind, commandkind::refused) << statustext(made.refusal, made.refusedword);
      continue;
    }
    EXPECT_EQ(made.kind, commandkind::refused);
    EXPECT_EQ(made.refusal, c.refusal);
    EXPECT_EQ(made.refusedword, c.refusedword);
  }
}

// A window that Normal coding cannot use is refused while the words are
// read, with the run's own message; other codings, and "-SEL", which may
// choose one for each file, take it.
TEST(CommandLine, ConsoleRefusesAWindowNormalCodingCannotUse) {
  struct windowcase {
    std::vector<std::string> words;
    bool refused;
  };
  const windowcase cases[] = {
      {{"-w:63"}, true},           {{"-w:1"}, true},          {{"-w:64"}, false},
      {{"-w:63", "-nc"}, false},   {{"-w:63", "-c1"}, false}, {{"-w:63", "-m1"}, false},
      {{"-w:63", "-d1"}, false},   {{"-w:63", "-SEL"}, false}, {{"-w:63", "-xmlon"}, false},
      {{"-w:63", "-d1", "-d0"}, true},
  };
  for (const windowcase& c : cases) {
    std::vector<std::string> arguments = c.words;
    arguments.insert(arguments.end(), {"arc", "f"});
    archivesettings options;
    commandplan made = plan(arguments, options);
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    EXPECT_EQ(made.kind, c.refused ? commandkind::refused : commandkind::create);
    if (c.refused) {
      EXPECT_EQ(statustext(made.refusal, made.refusedword),
                "Window of " + std::to_string(options.window) + " bytes is too small (at least 64)");
    }
    // The dialog program finds out when a file is coded.
    archivesettings dialog;
    EXPECT_EQ(plan(arguments, dialog, vocabulary::dialog).kind, commandkind::create);
  }
}
