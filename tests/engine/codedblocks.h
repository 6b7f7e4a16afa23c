// Round trips through both drivers with the product methods, counting the
// blocks that the alphabet model and the grid probe code, so that a test can
// tell its method was really used.
#pragma once


#include <vector>

#include "codertesting.h"
#include "support/corpus.h"

struct codedblockcounts {
  std::uint32_t alphabetmodel = 0;
  std::uint32_t gridprobe = 0;
};
inline codedblockcounts codedblocks;

inline const kavrelmethods countingmethods = [] {
  kavrelmethods methods = kavrelproductmethods;
  methods.alphabetmodel = [](kavrel& coder, methodmode mode) {
    if (mode == methodmode::code) ++codedblocks.alphabetmodel;
    return coder.alphabetmodel(mode);
  };
  methods.gridprobe = [](kavrel& coder, methodmode mode) {
    if (mode == methodmode::code) ++codedblocks.gridprobe;
    return coder.gridprobe(mode);
  };
  return methods;
}();

// Every framing with and without a key; `counted` reads the count of the
// method under test, which must pass `atleast` in each.
inline void expectcodedroundtrips(const bytes& data, std::uint32_t codedblockcounts::*counted,
                                  std::uint32_t atleast) {
  const packsettings keysettings[] = {{}, {.protect = true, .key = 0x5A}};
  for (codingflags flags : {noflags, c1, m1, c1m1})
    for (const packsettings& settings : keysettings) {
      codedblocks = {};
      bytes stream = compressed(data, flags, settings, nullptr, &countingmethods);
      EXPECT_GT(codedblocks.*counted, atleast) << flagsname(flags);
      decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings);
      EXPECT_EQ(back.result, status::ok) << flagsname(flags) << " key " << settings.protect;
      EXPECT_TRUE(back.data == data) << flagsname(flags) << " key " << settings.protect;
    }
}

// Calls visit with every whole 64-byte block of the generated files and of
// the corpus files when they are there.
template <class visitor>
void foreachsampleblock(visitor&& visit) {
  for (const generated::namedfile& file : realisticfiles())
    for (std::size_t at = 0; at + 64 <= file.content.size(); at += 64) visit(file.content.data() + at);
}

// Costs every sample block with one method on a bare compressor and codes
// those it applies to into `bits`; the code must be exactly as long as its
// cost. seecost(block, cost) sees every cost. Returns the blocks coded.
template <class costcheck>
std::uint32_t codeeverysampleblock(std::uint32_t (kavrel::*method)(methodmode), codebits kavrel::*bits,
                                   costcheck&& seecost) {
  kavrel coder;
  std::uint32_t coded = 0;
  foreachsampleblock([&](const std::uint8_t* block) {
    std::copy(block, block + 64, coder.block);
    std::uint32_t cost = (coder.*method)(methodmode::cost);
    seecost(block, cost);
    if (cost == notapplicable) return;
    ++coded;
    (coder.*bits).clear();
    ASSERT_EQ((coder.*method)(methodmode::code), cost);
    ASSERT_EQ((coder.*bits).length(), cost);
  });
  return coded;
}
