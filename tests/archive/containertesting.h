// Shared pieces of the container tests: a scratch folder, a recording host
// that each test gives what it runs, and a test-side writer of hand-made archive bytes, so
// reader tests do not depend on the writer being right.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/filetable.h"
#include "archive/xmlheader.h"
#include "engine/bytestreams.h"
#include "support/recordinghost.h"
#include "support/tempfolder.h"

using bytes = std::vector<std::uint8_t>;

// A test with its own empty folder, a recording host, and the settings and
// records a run would hold, from their defaults.
class containertest : public ::testing::Test {
 protected:
  std::string at(std::string_view name) const { return (folder / name).string(); }
  void writefile(std::string_view name, const bytes& content) const {
    std::FILE* file = std::fopen(at(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!content.empty()) {
      ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    }
    ASSERT_EQ(std::fclose(file), 0);
  }
  void writefile(std::string_view name, std::string_view content) const {
    writefile(name, bytes(content.begin(), content.end()));
  }
  bytes readfile(std::string_view name) const {
    std::error_code error;
    auto size = std::filesystem::file_size(folder / name, error);
    if (error) return {};
    bytes content(size);
    std::FILE* file = std::fopen(at(name).c_str(), "rb");
    if (file == nullptr) return {};
    if (!content.empty()) content.resize(std::fread(content.data(), 1, content.size(), file));
    std::fclose(file);
    return content;
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(folder / name); }
  // The header writers run into `out` in memory, as the create road runs
  // them into its work file; the binary writer takes its data section from
  // the file "data".
  status writearchivebytes(std::vector<fileentry>& entries, bytes& out, std::uint8_t key = 0,
                           const storedpathfn& storedpath = {}) {
    memorysink sink(out);
    return writearchiveheader(createheader, entries, at("data"), sink, "test.kvz", key, recorder, storedpath);
  }
  status writexmlbytes(std::vector<fileentry>& entries, bool xmlonly, bytes& out) {
    memorysink sink(out);
    return writexmlheader(createheader, entries, sink, "test.kvz", xmlonly, recorder);
  }

  recordinghost recorder;
  archivesettings archiveoptions;
  archiveheader openheader, createheader;
  fileentry currententry;
  tempfolder scratch;
  const std::filesystem::path& folder = scratch.path();
};

// A stored entry in the archive's own folder, with its type from its name.
inline fileentry sampleentry(std::string name, std::uint32_t size, std::uint32_t identity) {
  fileentry entry;
  entry.filename = std::move(name);
  entry.filetype = filetypeof(entry.filename);
  entry.filesize = size;
  entry.path = "\\";
  entry.attributes = {'-', '-', '-', 'A'};
  entry.identity = identity;
  return entry;
}

// Appends big-endian fields and texts, as an archive writer of our own would.
class bytewriter {
 public:
  bytewriter& u8(std::uint64_t value) { return big(value, 1); }
  bytewriter& u16(std::uint64_t value) { return big(value, 2); }
  bytewriter& u32(std::uint64_t value) { return big(value, 4); }
  bytewriter& u64(std::uint64_t value) { return big(value, 8); }
  bytewriter& text(std::string_view value) {
    out.insert(out.end(), value.begin(), value.end());
    return *this;
  }
  bytewriter& padded(std::string_view value, std::size_t size) {
    text(value);
    out.insert(out.end(), size - value.size(), 0);
    return *this;
  }
  bytewriter& raw(const bytes& value) {
    out.insert(out.end(), value.begin(), value.end());
    return *this;
  }
  bytes out;

 private:
  bytewriter& big(std::uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
  }
};

// The bytes of a text, for a memory source.
inline std::span<const std::uint8_t> bytesof(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
