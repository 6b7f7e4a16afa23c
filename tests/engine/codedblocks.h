// Round trips through both drivers with the product methods, counting the
// blocks that the alphabet model and the grid probe code, so that a test can
// tell its method was really used.
#pragma once

#include <memory>
#include <vector>

#include "codertesting.h"
#include "support/corpus.h"

struct codedblockcounts {
  std::uint32_t alphabetmodel = 0;
  std::uint32_t gridprobe = 0;
};
inline codedblockcounts codedblocks;

class countingmethods : public kavrelproductmethods {
 public:
  std::uint32_t alphabetmodel(methodmode mode, const currentblock& block, codebits& out) override {
    if (mode == methodmode::code) ++codedblocks.alphabetmodel;
    return kavrelproductmethods::alphabetmodel(mode, block, out);
  }
  std::uint32_t gridprobe(methodmode mode, const currentblock& block, codebits& out) override {
    if (mode == methodmode::code) ++codedblocks.gridprobe;
    return kavrelproductmethods::gridprobe(mode, block, out);
  }
};

// Every framing with and without a key; `counted` reads the count of the
// method under test, which must pass `atleast` in each.
inline void expectcodedroundtrips(const bytes& data, std::uint32_t codedblockcounts::*counted,
                                  std::uint32_t atleast) {
  const packsettings keysettings[] = {{}, {.protect = true, .key = 0x5A}};
  for (codingflags flags : {noflags, c1, m1, c1m1})
    for (const packsettings& settings : keysettings) {
      codedblocks = {};
      countingmethods counting;
      bytes stream = compressed(data, flags, settings, nullptr, &counting);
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

// Costs every sample block with one of the product methods and codes those
// it applies to; the code must be exactly as long as its cost.
// seecost(block, cost) sees every cost. Returns the blocks coded.
template <class costcheck>
std::uint32_t codeeverysampleblock(std::uint32_t (kavrelproductmethods::*method)(methodmode, const currentblock&,
                                                                                 codebits&),
                                   costcheck&& seecost) {
  auto methods = std::make_unique<kavrelproductmethods>();
  currentblock current;
  std::uint32_t coded = 0;
  foreachsampleblock([&](const std::uint8_t* block) {
    std::copy(block, block + 64, current.block);
    current.markpresent();
    codebits code;
    std::uint32_t cost = (*methods.*method)(methodmode::cost, current, code);
    seecost(block, cost);
    if (cost == notapplicable) return;
    ++coded;
    ASSERT_EQ((*methods.*method)(methodmode::code, current, code), cost);
    ASSERT_EQ(code.length(), cost);
  });
  return coded;
}
