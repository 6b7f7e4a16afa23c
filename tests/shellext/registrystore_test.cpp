// The registry store: its file keeps any names and values, refuses what it
// did not write, and key names compare without regard to case.
#include <gtest/gtest.h>
#include <unistd.h>

#include "shellext/registrystore.h"
#include "support/tempfolder.h"

namespace {

// The key names hold quotes and a tab, and the values hold a newline, backslashes, quotes, control
// bytes and bytes that are not UTF-8; all of them must come back through the file unchanged.
TEST(RegistryStore, KeepsAnyNamesAndValuesThroughItsFile) {
  tempfolder folder;
  registrykey root;
  // createkey makes every missing key along the backslash-separated path and returns the last one,
  // so the quotes and the tab belong to single names.
  registrykey& key = createkey(root, "HKEY_CLASSES_ROOT\\with \"quotes\"\\and\ttab");
  // The empty name is a value like any other.
  key.values[""] = "default";
  key.values["line\nbreak"] = "back\\slash \"quoted\" \x01\x7f bytes \xff\xfe";
  key.values["empty"] = "";
  createkey(root, "HKEY_CLASSES_ROOT\\empty key");
  std::string file = folder / "config/kavrel/registry";
  ASSERT_TRUE(saveregistry(file, root));

  registrykey read;
  ASSERT_TRUE(loadregistry(file, read));
  const registrykey* found = findkey(read, "HKEY_CLASSES_ROOT\\with \"quotes\"\\and\ttab");
  ASSERT_NE(found, nullptr);
  // Comparing the whole value map also checks the empty name and the empty value.
  EXPECT_EQ(found->values, key.values);
  const registrykey* empty = findkey(read, "HKEY_CLASSES_ROOT\\empty key");
  ASSERT_NE(empty, nullptr);
  // A key with neither values nor subkeys must still be written and read back.
  EXPECT_TRUE(empty->values.empty() && empty->subkeys.empty());
  // Written again, the same bytes: the file is the tree and nothing else.
  ASSERT_TRUE(saveregistry(folder / "again", read));
  // A second save of the loaded tree gives the same bytes, so loading and saving lose and add
  // nothing.
  EXPECT_EQ(folder.read("again"), folder.read("config/kavrel/registry"));
  // The folder holds one entry, the store itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "config/kavrel"),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left beside it
}

TEST(RegistryStore, AMissingFileIsAnEmptyStore) {
  tempfolder folder;
  registrykey root;
  createkey(root, "left\\over");
  // A missing file loads as success and clears the tree: the key made beforehand is gone, so
  // loading replaces rather than merges.
  EXPECT_TRUE(loadregistry(folder / "none", root));
  EXPECT_TRUE(root.subkeys.empty());
}

TEST(RegistryStore, RefusesAFileItDidNotWrite) {
  tempfolder folder;
  // Each text is empty, lacks the header line, or breaks the format in one way after it.
  for (const char* text : {"", "garbage\n", "# Kavrel registry store\nvalue \"\" \"before any key\"\n",
                           "# Kavrel registry store\nkey \"unterminated\n",
                           "# Kavrel registry store\nkey \"a\\\\b\"\n",  // a separator inside a name
                           "# Kavrel registry store\nkey \"a\"\nvalue \"only a name\"\n",
                           "# Kavrel registry store\nkey \"a\" \"\"\n",
                           "# Kavrel registry store\nkey \"bad \\x4\"\n",
                           "# Kavrel registry store\nkey \"a\"\nsomething else\n"}) {
    folder.write("store", text);
    registrykey root;
    EXPECT_FALSE(loadregistry(folder / "store", root)) << text;
    // A refused file leaves the tree empty, not half filled.
    EXPECT_TRUE(root.subkeys.empty()) << text;
  }
}

TEST(RegistryStore, KeyNamesIgnoreCaseAndKeepTheirSpelling) {
  registrykey root;
  createkey(root, "HKEY_CLASSES_ROOT\\CLSID\\{abc}");
  // A differently cased path finds the same key object instead of making a second one.
  EXPECT_EQ(&createkey(root, "hkey_classes_root\\clsid\\{ABC}"), findkey(root, "HKEY_CLASSES_ROOT\\CLSID\\{abc}"));
  // The spelling given first stays as the stored name.
  EXPECT_EQ(root.subkeys.begin()->first, "HKEY_CLASSES_ROOT");
  EXPECT_TRUE(deletekey(root, "Hkey_Classes_Root\\Clsid"));
  EXPECT_EQ(findkey(root, "HKEY_CLASSES_ROOT\\CLSID"), nullptr);
  EXPECT_NE(findkey(root, "HKEY_CLASSES_ROOT"), nullptr);
  // Deleting a key that is already gone, or the empty path, returns false.
  EXPECT_FALSE(deletekey(root, "HKEY_CLASSES_ROOT\\CLSID"));
  EXPECT_FALSE(deletekey(root, ""));
}

TEST(RegistryStore, LivesInTheUsersConfigurationFolder) {
  // The variables are saved so the test can restore them at its end.
  std::string oldconfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string oldhome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
  EXPECT_EQ(registrystorepath(), "/elsewhere/config/kavrel/registry");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored, as the convention says
  EXPECT_EQ(registrystorepath(), "/home/someone/.config/kavrel/registry");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(registrystorepath(), "/home/someone/.config/kavrel/registry");
  unsetenv("HOME");
  // With neither variable set there is no path at all.
  EXPECT_EQ(registrystorepath(), "");
  setenv("HOME", oldhome.c_str(), 1);
  if (oldconfig.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", oldconfig.c_str(), 1);
}

TEST(RegistryStore, AFailedSaveKeepsTheOldStore) {
  tempfolder folder;
  registrykey root;
  createkey(root, "old");
  ASSERT_TRUE(saveregistry(folder / "kavrel/registry", root));
  std::string before = folder.read("kavrel/registry");
  // The temporary file's name taken by a folder: the new store cannot be written.
  std::filesystem::create_directories(folder.path() / ("kavrel/registry.new-" + std::to_string(getpid())));
  createkey(root, "new");
  EXPECT_FALSE(saveregistry(folder / "kavrel/registry", root));
  // The old store's bytes are untouched after the failed save.
  EXPECT_EQ(folder.read("kavrel/registry"), before);
}

}  // namespace
