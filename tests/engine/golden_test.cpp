// Packed sizes and checksums of the engine's codings of generated files in
// every flag set, window and key, as recorded from the coders: how the
// bytes are computed may change, which bytes may not. Every recorded stream
// must also restore its file.
//
// To add a file or a coding, add it to generated::samplefiles() or to
// codingways() below and run the test: it fails and prints the missing
// lines of `recorded`, ready to paste, after checking that the new streams
// restore their files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

#include "codertesting.h"
#include "support/checksum.h"
#include "support/generateddata.h"

namespace {

// One recorded result, found by name: the packed stream's length and its fnv1a64 checksum. The
// array below holds 16 per file, in the order codingways() builds them.
struct recordedcoding {
  const char* name;  // file, then the coding's way
  // Packed length in bytes; 0 where a coding writes nothing, as for the empty file under -c1.
  std::uint64_t size;
  // fnv1a64 of the whole packed stream, printed in hex by recordline.
  std::uint64_t checksum;
};

// clang-format off
constexpr recordedcoding recorded[] = {
    {"prose normal w1000", 19217, 0x52aad1164dede695},
    {"prose normal w16384", 19217, 0x52aad1164dede695},
    {"prose normal w65536", 19217, 0x52aad1164dede695},
    {"prose -c1", 40339, 0x45c72bdc1c98762f},
    {"prose -m1", 40435, 0x1df53a369c6c7c62},
    {"prose -c1 -m1", 40435, 0x1df53a369c6c7c62},
    {"prose -d1", 19216, 0x586d179b0596f85c},
    {"prose -d1 -m1", 40435, 0x1df53a369c6c7c62},
    {"prose normal w1000 key", 19217, 0x2a0f503d091dae07},
    {"prose normal w16384 key", 19217, 0x2a0f503d091dae07},
    {"prose normal w65536 key", 19217, 0x2a0f503d091dae07},
    {"prose -c1 key", 40339, 0xa1068a9997788759},
    {"prose -m1 key", 40435, 0x88cd0840b7693410},
    {"prose -c1 -m1 key", 40435, 0x88cd0840b7693410},
    {"prose -d1 key", 19216, 0x586d179b0596f85c},
    {"prose -d1 -m1 key", 40435, 0x88cd0840b7693410},
    {"markup normal w1000", 12296, 0xf8dd48bd3f1bebdd},
    {"markup normal w16384", 12296, 0xf8dd48bd3f1bebdd},
    {"markup normal w65536", 12296, 0xf8dd48bd3f1bebdd},
    {"markup -c1", 39454, 0x7211e439a9dcd4dd},
    {"markup -m1", 39524, 0x4e9b3c1118c5efe3},
    {"markup -c1 -m1", 39524, 0x4e9b3c1118c5efe3},
    {"markup -d1", 12295, 0x59e12d01e85a301a},
    {"markup -d1 -m1", 39524, 0x4e9b3c1118c5efe3},
    {"markup normal w1000 key", 12296, 0x1f2ba96065ad7a17},
    {"markup normal w16384 key", 12296, 0x1f2ba96065ad7a17},
    {"markup normal w65536 key", 12296, 0x1f2ba96065ad7a17},
    {"markup -c1 key", 39454, 0xff4632898b30d57d},
    {"markup -m1 key", 39524, 0xf6ac5c65c9a5fc57},
    {"markup -c1 -m1 key", 39524, 0xf6ac5c65c9a5fc57},
    {"markup -d1 key", 12295, 0x59e12d01e85a301a},
    {"markup -d1 -m1 key", 39524, 0xf6ac5c65c9a5fc57},
    {"table normal w1000", 20876, 0xc883ba06ca7d3544},
    {"table normal w16384", 20876, 0xc883ba06ca7d3544},
    {"table normal w65536", 20876, 0xc883ba06ca7d3544},
    {"table -c1", 40405, 0x15ef19f907e2100a},
    {"table -m1", 40501, 0xbf6fd4c5e383f8b4},
    {"table -c1 -m1", 40501, 0xbf6fd4c5e383f8b4},
    {"table -d1", 20875, 0x63348b6937230403},
    {"table -d1 -m1", 40501, 0xbf6fd4c5e383f8b4},
    {"table normal w1000 key", 20876, 0xaa3519e0d7627aca},
    {"table normal w16384 key", 20876, 0xaa3519e0d7627aca},
    {"table normal w65536 key", 20876, 0xaa3519e0d7627aca},
    {"table -c1 key", 40405, 0x768e7812b0e25cb8},
    {"table -m1 key", 40501, 0x0fa749439e50e996},
    {"table -c1 -m1 key", 40501, 0x0fa749439e50e996},
    {"table -d1 key", 20875, 0x63348b6937230403},
    {"table -d1 -m1 key", 40501, 0x0fa749439e50e996},
    {"executable normal w1000", 19730, 0xecf9e33f5125ee22},
    {"executable normal w16384", 19730, 0xecf9e33f5125ee22},
    {"executable normal w65536", 19730, 0xecf9e33f5125ee22},
    {"executable -c1", 45005, 0x0c9ad1ac1ecabf32},
    {"executable -m1", 45092, 0x033d948302d85136},
    {"executable -c1 -m1", 45092, 0x033d948302d85136},
    {"executable -d1", 19729, 0x65b8cf6d16f3f52d},
    {"executable -d1 -m1", 45092, 0x033d948302d85136},
    {"executable normal w1000 key", 19730, 0x488ed2c89615fcf8},
    {"executable normal w16384 key", 19730, 0x488ed2c89615fcf8},
    {"executable normal w65536 key", 19730, 0x488ed2c89615fcf8},
    {"executable -c1 key", 45005, 0xe4c197dc565ed020},
    {"executable -m1 key", 45092, 0x06e2aaf798d9bd3a},
    {"executable -c1 -m1 key", 45092, 0x06e2aaf798d9bd3a},
    {"executable -d1 key", 19729, 0x65b8cf6d16f3f52d},
    {"executable -d1 -m1 key", 45092, 0x06e2aaf798d9bd3a},
    {"runs normal w1000", 5573, 0xd1b257743346133b},
    {"runs normal w16384", 5573, 0xd1b257743346133b},
    {"runs normal w65536", 5573, 0xd1b257743346133b},
    {"runs -c1", 6075, 0x5192551c6f641d74},
    {"runs -m1", 7571, 0xfb75283eb1bb1a8b},
    {"runs -c1 -m1", 7571, 0xfb75283eb1bb1a8b},
    {"runs -d1", 5572, 0xf5d211ca82c4134e},
    {"runs -d1 -m1", 7571, 0xfb75283eb1bb1a8b},
    {"runs normal w1000 key", 5573, 0xb2db3f7a8a1feefd},
    {"runs normal w16384 key", 5573, 0xb2db3f7a8a1feefd},
    {"runs normal w65536 key", 5573, 0xb2db3f7a8a1feefd},
    {"runs -c1 key", 6075, 0xc635cc34353823ea},
    {"runs -m1 key", 7571, 0xff008cb3681743ad},
    {"runs -c1 -m1 key", 7571, 0xff008cb3681743ad},
    {"runs -d1 key", 5572, 0xf5d211ca82c4134e},
    {"runs -d1 -m1 key", 7571, 0xff008cb3681743ad},
    {"fewvalues normal w1000", 38609, 0x5998fafc0d0437c1},
    {"fewvalues normal w16384", 38609, 0x5998fafc0d0437c1},
    {"fewvalues normal w65536", 38609, 0x5998fafc0d0437c1},
    {"fewvalues -c1", 32839, 0xd8c9d010c01b9c1a},
    {"fewvalues -m1", 32096, 0xe164bba4c940800e},
    {"fewvalues -c1 -m1", 32096, 0xe164bba4c940800e},
    {"fewvalues -d1", 38608, 0x32fb010e62e588d4},
    {"fewvalues -d1 -m1", 32096, 0xe164bba4c940800e},
    {"fewvalues normal w1000 key", 38609, 0x70ea9bdffb403b0b},
    {"fewvalues normal w16384 key", 38609, 0x70ea9bdffb403b0b},
    {"fewvalues normal w65536 key", 38609, 0x70ea9bdffb403b0b},
    {"fewvalues -c1 key", 32839, 0x16ecdbfc7713240c},
    {"fewvalues -m1 key", 32096, 0xb1666962b0f58c3e},
    {"fewvalues -c1 -m1 key", 32096, 0xb1666962b0f58c3e},
    {"fewvalues -d1 key", 38608, 0x32fb010e62e588d4},
    {"fewvalues -d1 -m1 key", 32096, 0xb1666962b0f58c3e},
    {"random normal w1000", 49196, 0x5464103badbd3bf0},
    {"random normal w16384", 49196, 0x5464103badbd3bf0},
    {"random normal w65536", 49196, 0x5464103badbd3bf0},
    {"random -c1", 49195, 0xf54289d4ad7e2542},
    {"random -m1", 49227, 0xb684d270825d19fb},
    {"random -c1 -m1", 49227, 0xb684d270825d19fb},
    {"random -d1", 49349, 0x4bb2e0394bd229dc},
    {"random -d1 -m1", 49227, 0xb684d270825d19fb},
    {"random normal w1000 key", 49196, 0x3f924e8740f5e32c},
    {"random normal w16384 key", 49196, 0x3f924e8740f5e32c},
    {"random normal w65536 key", 49196, 0x3f924e8740f5e32c},
    {"random -c1 key", 49195, 0x62ca10fc445bdea4},
    {"random -m1 key", 49227, 0xcfb6719f48d0b479},
    {"random -c1 -m1 key", 49227, 0xcfb6719f48d0b479},
    {"random -d1 key", 49349, 0x4bb2e0394bd229dc},
    {"random -d1 -m1 key", 49227, 0xcfb6719f48d0b479},
    {"periodic normal w1000", 79774, 0xa42dd5056b7d0941},
    {"periodic normal w16384", 70687, 0x867037b754d9fa2a},
    {"periodic normal w65536", 36376, 0xe500f5855eb2677d},
    {"periodic -c1", 81932, 0xbf025b0c299eacdc},
    {"periodic -m1", 81975, 0x4b249ba9736dfb86},
    {"periodic -c1 -m1", 81975, 0x4b249ba9736dfb86},
    {"periodic -d1", 79840, 0xace765230574c192},
    {"periodic -d1 -m1", 81975, 0x4b249ba9736dfb86},
    {"periodic normal w1000 key", 79774, 0xae292acf6146cf61},
    {"periodic normal w16384 key", 70687, 0x6912f8489d1d6890},
    {"periodic normal w65536 key", 36376, 0xbe5bd0890d4f8f25},
    {"periodic -c1 key", 81932, 0xfecba78935958d3c},
    {"periodic -m1 key", 81975, 0xc146582fa7bfb124},
    {"periodic -c1 -m1 key", 81975, 0xc146582fa7bfb124},
    {"periodic -d1 key", 79840, 0xace765230574c192},
    {"periodic -d1 -m1 key", 81975, 0xc146582fa7bfb124},
    {"binarymix normal w1000", 64383, 0x28ee8ea7b4f58690},
    {"binarymix normal w16384", 60083, 0x558f2bcc02eaddee},
    {"binarymix normal w65536", 59271, 0xb3fa6439c50c9e2f},
    {"binarymix -c1", 72505, 0xca206cbd78478dea},
    {"binarymix -m1", 72357, 0x7f5c1735185b65da},
    {"binarymix -c1 -m1", 72357, 0x7f5c1735185b65da},
    {"binarymix -d1", 66671, 0xf711b5058ba29bd0},
    {"binarymix -d1 -m1", 72357, 0x7f5c1735185b65da},
    {"binarymix normal w1000 key", 64383, 0x43dace6a644f4b4e},
    {"binarymix normal w16384 key", 60083, 0x0c39fcdced42ba68},
    {"binarymix normal w65536 key", 59271, 0xcf8cb8f3a5fbeca9},
    {"binarymix -c1 key", 72505, 0x1d65f62dfac5cf08},
    {"binarymix -m1 key", 72357, 0x51abad1fec8ef4f4},
    {"binarymix -c1 -m1 key", 72357, 0x51abad1fec8ef4f4},
    {"binarymix -d1 key", 66671, 0xf711b5058ba29bd0},
    {"binarymix -d1 -m1 key", 72357, 0x51abad1fec8ef4f4},
    {"spreadsheet normal w1000", 15038, 0xd87c9b4de1bc0bc2},
    {"spreadsheet normal w16384", 15038, 0xd87c9b4de1bc0bc2},
    {"spreadsheet normal w65536", 15038, 0xd87c9b4de1bc0bc2},
    {"spreadsheet -c1", 24365, 0x157d43b7b673b4a5},
    {"spreadsheet -m1", 26387, 0xc463f0b962b53774},
    {"spreadsheet -c1 -m1", 26387, 0xc463f0b962b53774},
    {"spreadsheet -d1", 15037, 0xa7f2105822c7b389},
    {"spreadsheet -d1 -m1", 26387, 0xc463f0b962b53774},
    {"spreadsheet normal w1000 key", 15038, 0x3387637923530604},
    {"spreadsheet normal w16384 key", 15038, 0x3387637923530604},
    {"spreadsheet normal w65536 key", 15038, 0x3387637923530604},
    {"spreadsheet -c1 key", 24365, 0x78de7ff2118b790b},
    {"spreadsheet -m1 key", 26387, 0x9d3b3dd6d8cd588a},
    {"spreadsheet -c1 -m1 key", 26387, 0x9d3b3dd6d8cd588a},
    {"spreadsheet -d1 key", 15037, 0xa7f2105822c7b389},
    {"spreadsheet -d1 -m1 key", 26387, 0x9d3b3dd6d8cd588a},
    {"empty normal w1000", 3, 0xd2db61186909cd8b},
    {"empty normal w16384", 3, 0xd2db61186909cd8b},
    {"empty normal w65536", 3, 0xd2db61186909cd8b},
    {"empty -c1", 0, 0xcbf29ce484222325},
    {"empty -m1", 0, 0xcbf29ce484222325},
    {"empty -c1 -m1", 0, 0xcbf29ce484222325},
    {"empty -d1", 2, 0x0a996607b6f59f2a},
    {"empty -d1 -m1", 0, 0xcbf29ce484222325},
    {"empty normal w1000 key", 3, 0xdeeaf71a2301476d},
    {"empty normal w16384 key", 3, 0xdeeaf71a2301476d},
    {"empty normal w65536 key", 3, 0xdeeaf71a2301476d},
    {"empty -c1 key", 0, 0xcbf29ce484222325},
    {"empty -m1 key", 0, 0xcbf29ce484222325},
    {"empty -c1 -m1 key", 0, 0xcbf29ce484222325},
    {"empty -d1 key", 2, 0x0a996607b6f59f2a},
    {"empty -d1 -m1 key", 0, 0xcbf29ce484222325},
    {"onebyte normal w1000", 3, 0xd31b3318693f6356},
    {"onebyte normal w16384", 3, 0xd31b3318693f6356},
    {"onebyte normal w65536", 3, 0xd31b3318693f6356},
    {"onebyte -c1", 1, 0xaf63fc4c860222ec},
    {"onebyte -m1", 1, 0xaf63fc4c860222ec},
    {"onebyte -c1 -m1", 1, 0xaf63fc4c860222ec},
    {"onebyte -d1", 2, 0x0ae18407b73387c7},
    {"onebyte -d1 -m1", 1, 0xaf63fc4c860222ec},
    {"onebyte normal w1000 key", 3, 0xdea3d91a22c511d0},
    {"onebyte normal w16384 key", 3, 0xdea3d91a22c511d0},
    {"onebyte normal w65536 key", 3, 0xdea3d91a22c511d0},
    {"onebyte -c1 key", 1, 0xaf63d64c8601e25a},
    {"onebyte -m1 key", 1, 0xaf63d64c8601e25a},
    {"onebyte -c1 -m1 key", 1, 0xaf63d64c8601e25a},
    {"onebyte -d1 key", 2, 0x0ae18407b73387c7},
    {"onebyte -d1 -m1 key", 1, 0xaf63d64c8601e25a},
    {"twobytes normal w1000", 4, 0x4b41a5767f7c3a66},
    {"twobytes normal w16384", 4, 0x4b41a5767f7c3a66},
    {"twobytes normal w65536", 4, 0x4b41a5767f7c3a66},
    {"twobytes -c1", 2, 0x0a99a607b6f60bea},
    {"twobytes -m1", 2, 0x0a99a607b6f60bea},
    {"twobytes -c1 -m1", 2, 0x0a99a607b6f60bea},
    {"twobytes -d1", 3, 0xedfb2b17e65d74b9},
    {"twobytes -d1 -m1", 2, 0x0a99a607b6f60bea},
    {"twobytes normal w1000 key", 4, 0xd63f04661bdf37e0},
    {"twobytes normal w16384 key", 4, 0xd63f04661bdf37e0},
    {"twobytes normal w65536 key", 4, 0xd63f04661bdf37e0},
    {"twobytes -c1 key", 2, 0x09682407b5f2c86e},
    {"twobytes -m1 key", 2, 0x09682407b5f2c86e},
    {"twobytes -c1 -m1 key", 2, 0x09682407b5f2c86e},
    {"twobytes -d1 key", 3, 0xedfb2b17e65d74b9},
    {"twobytes -d1 -m1 key", 2, 0x09682407b5f2c86e},
    {"zeros normal w1000", 136, 0xb3c76de600ad66b1},
    {"zeros normal w16384", 136, 0xb3c76de600ad66b1},
    {"zeros normal w65536", 136, 0xb3c76de600ad66b1},
    {"zeros -c1", 10, 0x1ab3f589323370fd},
    {"zeros -m1", 340, 0xe4414f56a6743676},
    {"zeros -c1 -m1", 340, 0xe4414f56a6743676},
    {"zeros -d1", 135, 0x4a3d6a8655d6b7aa},
    {"zeros -d1 -m1", 340, 0xe4414f56a6743676},
    {"zeros normal w1000 key", 136, 0x5b4f9bfc32196927},
    {"zeros normal w16384 key", 136, 0x5b4f9bfc32196927},
    {"zeros normal w65536 key", 136, 0x5b4f9bfc32196927},
    {"zeros -c1 key", 10, 0x27b76cfcc8c7eb79},
    {"zeros -m1 key", 340, 0xb5402b3002bb757e},
    {"zeros -c1 -m1 key", 340, 0xb5402b3002bb757e},
    {"zeros -d1 key", 135, 0x4a3d6a8655d6b7aa},
    {"zeros -d1 -m1 key", 340, 0xb5402b3002bb757e},
};
// clang-format on

struct codingway {
  // Suffix after the file name, such as "normal w1000" or "-c1 -m1 key"; file name, a space and
  // this suffix must match a recorded name exactly.
  std::string name;
  // noflags for the normal ways, one of the five flag sets otherwise.
  codingflags flags;
  // Window, protection and key, used for compressing and decompressing alike.
  packsettings settings;
};

// Normal coding with small, default and largest windows; each flag set with
// the default window; each of them plain and keyed.
std::vector<codingway> codingways() {
  // The -d1 flag set, built from its three booleans, beside the named c1, m1, c1m1 and d1m1.
  constexpr codingflags d1{true, false, false};
  const std::pair<const char*, codingflags> flagsets[] = {
      {"-c1", c1}, {"-m1", m1}, {"-c1 -m1", c1m1}, {"-d1", d1}, {"-d1 -m1", d1m1}};
  // Two passes, plain then keyed, each of three normal windows and five flag sets: 16 ways, the
  // same count and order as each file's lines in recorded.
  std::vector<codingway> ways;
  for (bool keyed : {false, true}) {
    // Keyed ways turn protection on with key 0x5A; plain ways have key 0 and no protection.
    packsettings settings{.protect = keyed, .key = keyed ? std::uint8_t{0x5A} : std::uint8_t{0}};
    const std::string key = keyed ? " key" : "";
    for (std::uint32_t window : {1000u, 16384u, 65536u}) {
      settings.window = window;
      ways.push_back({"normal w" + std::to_string(window) + key, noflags, settings});
    }
    // Every flag set uses 16384; settings keeps this pass's protection and key.
    settings.window = 16384;
    for (const auto& [name, flags] : flagsets) ways.push_back({name + key, flags, settings});
  }
  return ways;
}

const std::map<std::string, recordedcoding>& recordedbyname() {
  // Built once, on the first call, by a lambda run at once; a function-local static is initialized
  // only once, even across threads. If a name appeared twice, emplace would keep the first entry
  // and drop the later one.
  static const std::map<std::string, recordedcoding> byname = [] {
    std::map<std::string, recordedcoding> map;
    for (const recordedcoding& coding : recorded) map.emplace(coding.name, coding);
    return map;
  }();
  return byname;
}

// Formats one entry in the array's own syntax, e.g. {"prose -c1", 40339, 0x45c72bdc1c98762f},
// after four spaces and with a trailing comma; the checksum is padded to 16 hex digits and
// snprintf cuts anything past 159 characters.
std::string recordline(const std::string& name, const bytes& stream) {
  char line[160];
  std::snprintf(line, sizeof line, "    {\"%s\", %zu, 0x%016" PRIx64 "},", name.c_str(), stream.size(),
                fnv1a64(stream));
  return line;
}

// Runs once for each generated sample file.
class GoldenCodings : public codertest, public ::testing::WithParamInterface<generated::namedfile> {};

// For every way: compress the file, decompress with the same flags and settings, check the file
// comes back, then compare the stream's size and checksum with its recorded line.
TEST_P(GoldenCodings, PackedBytesAreTheRecordedOnesAndRestore) {
  const generated::namedfile& file = GetParam();
  // Lines for names not yet recorded, gathered so that one failure lists all of them.
  std::string missing;
  for (const codingway& way : codingways()) {
    const std::string name = file.name + " " + way.name;
    bytes stream = compressed(file.content, way.flags, way.settings);
    // Decoded with the way's own settings, key included, so keyed streams are undone before the
    // comparison.
    decoded back = decompressed(stream, way.flags, static_cast<std::uint32_t>(file.content.size()), way.settings);
    // Restoration is checked before the record lookup, so even an unrecorded stream has to decode.
    EXPECT_EQ(back.result, status::ok) << name;
    EXPECT_TRUE(back.data == file.content) << name;

    auto found = recordedbyname().find(name);
    // An unrecorded name is not compared: its line is kept for the message and the loop moves on
    // to the next way.
    if (found == recordedbyname().end()) {
      missing += recordline(name, stream) + "\n";
      continue;
    }
    // Size is compared on its own, so a length change shows apart from the checksum.
    EXPECT_EQ(stream.size(), found->second.size) << name;
    // On a checksum mismatch the current line is printed under the name, in the array's syntax.
    EXPECT_EQ(fnv1a64(stream), found->second.checksum) << name << "\n" << recordline(name, stream);
  }
  // Fails once per file when any way lacked a record, listing every missing line.
  EXPECT_TRUE(missing.empty()) << "not recorded yet:\n" << missing;
}

// Each file's name becomes its test's suffix, so names must be unique and contain only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Files, GoldenCodings, ::testing::ValuesIn(generated::samplefiles()),
                         [](const ::testing::TestParamInfo<generated::namedfile>& info) { return info.param.name; });

}  // namespace
