// A fresh temporary folder per test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class tempfolder {
 public:
  tempfolder() {
    // mkdtemp replaces the trailing XXXXXX in place with a unique suffix, so it needs this
    // writable copy through pattern.data().
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrel-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    // Without a folder the test process stops here, rather than leaving path_ empty.
    if (made == nullptr) std::abort();
    path_ = made;
  }
  ~tempfolder() {
    // Errors go into ignored, so removal never throws from the destructor.
    std::error_code ignored;
    // Owner permissions are added first, so a folder a test made unreadable or unwritable can
    // still be emptied and removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable, so a single object owns the folder and removes it once.
  tempfolder(const tempfolder&) = delete;
  tempfolder& operator=(const tempfolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Gives the joined path as a string, e.g. "a.bin" becomes the folder's path followed by
  // "/a.bin".
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes `content` to `name` below the folder, creating its folders.
  void write(const std::string& name, const std::string& content) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const { return readfile(path_ / name); }

  static std::string readfile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};
