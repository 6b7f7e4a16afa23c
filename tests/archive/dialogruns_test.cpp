// What the roads offer the dialog program beyond kavrelc's runs: scrambled
// entry records on request.
#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/passphrase.h"
#include "containertesting.h"

namespace {

using DialogRuns = containertest;

TEST_F(DialogRuns, NamesScrambledOnRequestWhileEachEntryKeepsItsOwnProtection) {
  writefile("a.txt", std::string(3000, 'a'));
  const std::string arguments[] = {at("arc.kvz"), at("a.txt")};
  struct Case {
    bool protect, scramble;
    std::uint8_t protection;
  };
  for (Case c : {Case{true, true, protectnames}, Case{true, false, protectfiles}, Case{false, true, protectnone}}) {
    SCOPED_TRACE(std::to_string(c.protect) + " " + std::to_string(c.scramble));
    std::filesystem::remove(folder / "arc.kvz");
    archivesettings options;
    if (c.protect) {
      ASSERT_TRUE(applyoptionword(*matchoptionword("-p:opensesame"), options));
    }
    createrun run(options);
    run.scramblenames = c.scramble;
    ASSERT_EQ(run.run(arguments), status::ok);
    EXPECT_EQ(readfile("arc.kvz").at(25), c.protection);
    EXPECT_EQ(run.filetable[0].protection, c.protect ? protectfiles : protectnone);
  }

  // The scrambled records read back with the passphrase asked once for the
  // names, which then opens the file as well.
  std::filesystem::remove(folder / "arc.kvz");
  archivesettings options;
  ASSERT_TRUE(applyoptionword(*matchoptionword("-p:opensesame"), options));
  createrun run(options);
  run.scramblenames = true;
  ASSERT_EQ(run.run(arguments), status::ok);
  std::filesystem::remove(folder / "a.txt");
  archivesettings later;
  recorder.passphrases = {"opensesame"};
  ASSERT_EQ(extractrun(later).extractarchive(at("arc.kvz")), status::ok);
  EXPECT_EQ(readfile("a.txt"), bytes(3000, 'a'));
  EXPECT_TRUE(recorder.passphrases.empty());
}

}  // namespace
