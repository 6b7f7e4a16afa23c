// The decompressor on hand-made streams: every framing it reads, and damaged
// streams, which must stop with a message without writing past the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codertesting.h"
#include "testmethods.h"

namespace {

class DecompressorFraming : public codertest {};

// Appends the parts in the order given, so concat({{0}, packed}) puts a textflag byte in front of
// a packed bit stream; an empty list gives an empty vector.
bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Same as decompressed, but hands it testmethods::decompressors, which streams holding blocks
// coded by the test method slots need; settings default to a value-initialized packsettings.
decoded decodewithtests(const bytes& stream, codingflags flags, std::uint32_t size, packsettings settings = {}) {
  return decompressed(stream, flags, size, settings, nullptr, &testmethods::decompressors);
}

// Under c1, m1 and c1m1 an entry carries no textflag byte, so with a size of 0 the empty stream is
// already the whole entry and must end ok.
TEST_F(DecompressorFraming, SizeZeroReadsNothingAfterTheTextflag) {
  for (codingflags flags : {c1, m1, c1m1}) {
    decoded back = decompressed({}, flags, 0);
    EXPECT_EQ(back.result, status::ok);
    EXPECT_TRUE(back.data.empty());
  }
  // Without flags the textflag comes first, so the one-byte stream {0} is the complete entry of
  // size 0.
  decoded back = decompressed({0}, noflags, 0);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data.empty());
}

TEST_F(DecompressorFraming, ShortEntriesArePlainBytes) {
  // 63 bytes are one short of a 64-byte block, so each framing keeps them as they are: directly
  // under c1 and m1, and after the textflag 0 without flags.
  bytes data = randombytes(63, 1);
  EXPECT_TRUE(decompressed(data, c1, 63).data == data);
  EXPECT_TRUE(decompressed(data, m1, 63).data == data);
  EXPECT_TRUE(decompressed(concat({{0}, data}), noflags, 63).data == data);
  // With protection on, the textflag and the data are both XORed with the key: the stream starts
  // with 0 ^ 0x6B = 0x6B, and each data byte is taken back by the same XOR.
  bytes keyed = data;
  for (std::uint8_t& byte : keyed) byte ^= 0x6B;
  EXPECT_TRUE(decompressed(concat({{0x6B}, keyed}), noflags, 63, {.protect = true, .key = 0x6B}).data == data);
}

TEST_F(DecompressorFraming, RawRunsRestoreWholeBlocksAndTheTailFollowsDirectly) {
  bytes one = randombytes(64, 2);
  // Run header '11' and then 64 plain bytes: one whole block restored under c1.
  decoded back = decompressed(testbits().put("11").putbytes(one).pack(), c1, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == one);

  // With the header '10 00', the 128 bytes that follow come back as two blocks.
  bytes two = randombytes(128, 3);
  EXPECT_TRUE(decompressed(testbits().put("10 00").putbytes(two).pack(), c1, 128).data == two);

  // 100 bytes: the '11' run restores the first 64, and the last 36 follow as plain tail bytes with
  // no header of their own; without flags the textflag 0 goes first.
  bytes withtail = randombytes(100, 4);
  back = decompressed(concat({{0}, testbits().put("11").putbytes(withtail).pack()}), noflags, 100);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == withtail);
}

TEST_F(DecompressorFraming, BytesAfterFFFromEachCodeClass) {
  // Inside a raw run, a byte that follows 0xFF is not plain but a class prefix plus bits. From the
  // codes here: '00'+5 bits gives 0 to 31, '01'+6 bits 32 to 95, '10'+6 bits 96 to 159, '110'+5
  // bits 160 to 191 and '111'+6 bits 192 to 255.
  testbits stream;
  stream.put("11").put(0xFF, 8);
  stream.put("0010000");     // 0x10 after 0xFF
  stream.put(0xFF, 8);
  // A coded 0xFF is itself followed by a coded byte, so the two '111 111111' codes and the
  // '01000000' after them form one chain: 0xFF, 0xFF, 32.
  stream.put("111 111111");  // 0xFF
  stream.put("111 111111");  // 0xFF
  stream.put("01000000");    // 32
  stream.put(0xFF, 8);
  stream.put("10 011111");   // 96 + 31 = 127
  stream.put(0xFF, 8);
  stream.put("110 11111");   // 160 + 31 = 191
  stream.put(0xFF, 8);
  stream.put("111 000000");  // 192
  bytes expected = {0xFF, 0x10, 0xFF, 0xFF, 0xFF, 32, 0xFF, 127, 0xFF, 191, 0xFF, 192};
  // The codes above give twelve bytes; the 52 random ones after them fill the block to the 64 that
  // the '11' header announced.
  bytes rest = randombytes(64 - expected.size(), 5, 0xFF);
  stream.putbytes(rest);
  expected.insert(expected.end(), rest.begin(), rest.end());
  decoded back = decompressed(stream.pack(), c1, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == expected);
}

TEST_F(DecompressorFraming, StreamRawBlocksWithFirstBytesBelowAndAbove128) {
  // 197 bytes: three 64-byte blocks and a 5-byte tail, with first bytes set so that two blocks
  // start below 128 and one starts at 0x92.
  bytes data = randombytes(64 * 3 + 5, 6);
  data[0] = 0x12;
  data[64] = 0x92;
  data[128] = 0x00;
  testbits stream;
  // The blocks starting with 0x12 and 0x00 are each preceded by a 0 bit, while the block starting
  // with 0x92 follows with none; the 5 tail bytes come straight after the third block.
  stream.put("0").putbytes(bytes(data.begin(), data.begin() + 64));
  stream.putbytes(bytes(data.begin() + 64, data.begin() + 128));
  stream.put("0").putbytes(bytes(data.begin() + 128, data.end()));
  // The same packed stream must decode alike under each of these three flag sets.
  for (codingflags flags : {m1, c1m1, d1m1}) {
    decoded back = decompressed(stream.pack(), flags, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(back.result, status::ok) << flagsname(flags);
    EXPECT_TRUE(back.data == data) << flagsname(flags);
  }
}

TEST_F(DecompressorFraming, CodedBlocksAfterRunsAndAfterCodedBlocks) {
  bytes first = randombytes(64, 7);
  testbits stream;
  // A run of one block, then a coded block with header '00 11' whose byte 0x41 fills all 64
  // places; the next coded block, coming after a coded block, takes '01 00 11' before its fill
  // byte 0x42, and three tail bytes end the stream.
  stream.put("11").putbytes(first).put("00 11").put(0x41, 8);  // method bits only after a run
  stream.put("01 00 11").put(0x42, 8);
  stream.putbytes({1, 2, 3});
  // 64 random bytes, 64 × 0x41, 64 × 0x42, then 1, 2, 3: 195 bytes in all.
  bytes expected = concat({first, bytes(64, 0x41), bytes(64, 0x42), bytes{1, 2, 3}});
  for (codingflags flags : {noflags, c1}) {
    bytes packed = stream.pack();
    // Only the flagless entry carries the textflag 0; the bit stream after it is the one used
    // under c1. The coded blocks need decodewithtests for their method slots.
    if (flagsname(flags) == "none") packed.insert(packed.begin(), 0);
    decoded back = decodewithtests(packed, flags, static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(back.result, status::ok) << flagsname(flags);
    EXPECT_TRUE(back.data == expected) << flagsname(flags);
  }
}

TEST_F(DecompressorFraming, ProtectedEntryXorsTextflagAndBlockBytes) {
  bytes data = randombytes(70, 8, 0xFF);
  bytes stream = concat({{0}, testbits().put("11").putbytes(data).pack()});
  // Every byte is XORed, the textflag included, so the stream begins with 0xE1 and the key must
  // undo it before the run header can be read.
  for (std::uint8_t& byte : stream) byte ^= 0xE1;
  decoded back = decompressed(stream, noflags, 70, {.protect = true, .key = 0xE1});
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == data);
}

// ---- Damaged streams ----

struct damagecase {
  // Printed with each failed expectation, to tell the cases apart.
  const char* name;
  codingflags flags;
  bytes stream;
  // Entry size given to the decoder; the output must never grow past it.
  std::uint32_t size;
};

std::vector<damagecase> damagecases() {
  // One random block is the body of every case that needs one; each case must end as corrupt data.
  bytes block = randombytes(64, 9);
  // On some cases: '10 11' restores five blocks (320 bytes) in the window test below, more than
  // the size of 200; the truncated tail holds 20 bytes of a 40-byte plain entry; the truncated
  // Stream block holds 40 of 64; the flagless empty stream lacks even its textflag.
  return {
      {"runheader value 29", c1, testbits().put("00 11101").putbytes(block).pack(), 640},
      {"runheader value 30", c1, testbits().put("00 11110").putbytes(block).pack(), 640},
      {"runheader value 31", c1, testbits().put("00 11111").putbytes(block).pack(), 640},
      {"Stream code 01001", m1, testbits().put("01001").putbytes(block).pack(), 64},
      {"run past the size", c1, testbits().put("10 11").putbytes(block).pack(), 200},
      {"run of 4738 blocks", c1, testbits().put("00 11100").put(0, 32).pack(), 1000000},
      {"run of no blocks", c1, testbits().put("00 11100").put(0xFFFFED7Fu, 32).pack(), 1000},
      {"run that wraps to g = 0", c1, testbits().put("00 11100").put(0xFFFFED7Eu, 32).pack(), 1000},
      {"truncated run", c1, testbits().put("11").putbytes(bytes(block.begin(), block.begin() + 30)).pack(), 64},
      {"truncated tail", c1, bytes(block.begin(), block.begin() + 20), 40},
      {"truncated Stream block", m1, bytes(block.begin(), block.begin() + 40), 64},
      {"missing textflag", noflags, {}, 10},
      {"matches without a window", c1, testbits().put("01 00 10").put(0, 32).pack(), 64},
      {"five-bit number past its range", c1, testbits().put("01 01").put(std::string(507, '1')).pack(), 64},
  };
}

// The decoder only tells: the caller, who knows the entry, shows it.
TEST_F(DecompressorFraming, DamagedStreamsEndAsDamagedDataWithoutAMessage) {
  for (const damagecase& damage : damagecases()) {
    // Cleared for each case, so the emptiness check below judges this case alone.
    recorder.calls.clear();
    decoded back = decompressed(damage.stream, damage.flags, damage.size);
    EXPECT_EQ(back.result, status::corruptdata) << damage.name;
    // A failing decode may leave output, but only within the size.
    EXPECT_LE(back.data.size(), damage.size) << damage.name;
    EXPECT_TRUE(recorder.calls.empty()) << damage.name;
  }
}

TEST_F(DecompressorFraming, FlippedAndCutStreamsNeverWritePastTheSize) {
  // 585 bytes: five random blocks, one constant block of 0x33, then three random blocks and 9 more
  // bytes, so a constant block and a tail are both present.
  bytes data = concat({randombytes(64 * 5, 10), bytes(64, 0x33), randombytes(64 * 3 + 9, 11)});
  const auto size = static_cast<std::uint32_t>(data.size());
  for (codingflags flags : {noflags, c1, m1}) {
    bytes stream = compressed(data, flags, {}, nullptr, &testmethods::compressors);
    // The intact stream must round-trip first; otherwise the damage checks below would run on a
    // stream that was already wrong.
    ASSERT_TRUE(decodewithtests(stream, flags, size).data == data) << flagsname(flags);
    // Every seventh bit is flipped, counting from the most significant bit of byte 0: bit 9 is
    // mask 0x40 of byte 1. A flipped stream may still decode, but then only to the full size.
    for (std::size_t bit = 0; bit < stream.size() * 8; bit += 7) {
      bytes flipped = stream;
      flipped[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
      decoded back = decodewithtests(flipped, flags, size);
      EXPECT_LE(back.data.size(), size);
      if (back.result == status::ok) {
        EXPECT_EQ(back.data.size(), size);
      }
    }
    // Cuts at 0, 13, 26 and on, all below the stream's length: every cut drops at least the last
    // byte, cut 0 leaves an empty stream, and each must report corruptdata.
    for (std::size_t cut = 0; cut < stream.size(); cut += 13) {
      decoded back = decodewithtests(bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                                     flags, size);
      EXPECT_EQ(back.result, status::corruptdata) << flagsname(flags) << " cut at " << cut;
      EXPECT_LE(back.data.size(), size);
    }
  }
}

TEST_F(DecompressorFraming, RandomStreamsNeverWritePastTheSize) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    // Stream length is seed*7 % 300 and size seed*131 % 5000: seed 1 gives 7 bytes for a size of
    // 131, seed 40 gives 280 bytes for a size of 240.
    bytes stream = randombytes(seed * 7 % 300, seed);
    const std::uint32_t size = seed * 131 % 5000;
    for (codingflags flags : {c1, m1, c1m1}) {
      // Odd seeds decode with a window of 64, even ones with 100.
      decoded back = decodewithtests(stream, flags, size, {.window = seed % 2 ? 64u : 100u});
      EXPECT_LE(back.data.size(), size);
      if (back.result == status::ok) {
        EXPECT_EQ(back.data.size(), size);
      }
    }
  }
}

// A disk that is full from the start.
class fullsink final : public bytesink {
 public:
  // Refuses every write, whatever the buffer or length.
  bool write(const std::uint8_t*, std::size_t) override { return false; }
};

// Eleven bytes whose one block of 0x41 continues its run for all but 4 GiB:
// once the output fails the decoder stops, instead of running on for the
// rest of the size.
TEST_F(DecompressorFraming, FailedOutputEndsARunContinuation) {
  const std::uint32_t size = 0xFFFFFFFF;
  bytes stream = testbits()
                     .put("01 00 00 10 0 000000")  // runs model, one same-byte run at 0
                     .put(0x41, 8)
                     .put("1 1 111010 0 0 1 111111")  // of 64 bytes, no sets; a continuation
                     .put(255, 8)
                     .put(size - 64 - 319, 32)
                     .pack();
  // The decoder is driven directly, not through decompressed, so it can be handed the full sink.
  memorysource input(stream);
  fullsink full;
  dekavrel decoder;
  decoder.init(input, full, c1, 0, size, {.unpacksize = size}, recorder);
  // The refused write must come back as writefailed, not as corrupt data.
  EXPECT_EQ(decoder.decompress(), status::writefailed);
  // At most one coding buffer and one block may have been produced before it stopped.
  EXPECT_LE(decoder.bytesout, codingbuffersize + 64);
}

// The window the test methods' decoders are given.
class windowwatcher : public testmethods::decoderset {
 public:
  // Records the window size each time one of the two overridden slots is entered, then lets the
  // base decoder do the work, so decoding itself is unchanged.
  status alphabetmodel(bitinput& in, blockrestorer& out) override {
    windowsizes.push_back(out.windowsize());
    return testmethods::decoderset::alphabetmodel(in, out);
  }
  status gridprobe(bitinput& in, blockrestorer& out) override {
    windowsizes.push_back(out.windowsize());
    return testmethods::decoderset::gridprobe(in, out);
  }
  // One entry per slot call, in call order.
  std::vector<std::uint32_t> windowsizes;
};

TEST_F(DecompressorFraming, WindowSizesAreTakenAsTheCompressorTookThem) {
  // A constant block, which the alphabet slot codes, after 40 raw ones.
  bytes data = concat({randombytes(64 * 40, 12), bytes(64, 0x44), randombytes(3, 13)});
  for (std::uint32_t window : {0u, 65536u, 1000000u}) {
    // 0 stands for the default: the compressor is given 16384 for it, while 65536 and 1000000 are
    // passed as they are.
    packsettings settings{.window = window == 0 ? 16384u : window};
    bytes stream = compressed(data, noflags, settings, nullptr, &testmethods::compressors);
    windowwatcher watcher;
    // The decoder gets the window value unchanged, 0 included, and must reach the compressor's
    // window from it.
    decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(data.size()), {.window = window},
                                nullptr, &watcher);
    EXPECT_EQ(back.result, status::ok) << window;
    EXPECT_TRUE(back.data == data) << window;
    // Asserted non-empty so the check below cannot pass without a single slot call.
    ASSERT_FALSE(watcher.windowsizes.empty());
    // Expected: 0 gives 16384, 65536 stays 65536, and 1000000 is cut to 65536.
    for (std::uint32_t taken : watcher.windowsizes) EXPECT_EQ(taken, window == 0 ? 16384u : std::min(window, 65536u));
  }
  // A window the compressor refuses still decodes safely.
  bytes runs = randombytes(64 * 5 + 9, 14, 0xFF);
  // 329 bytes: the '10 11' run restores five blocks (320) and the 9 tail bytes follow; the stream
  // holds no coded block.
  bytes stream = concat({{0}, testbits().put("10 11").putbytes(runs).pack()});
  // Windows of 1, 10 and 63 bytes, each smaller than one block.
  for (std::uint32_t window : {1u, 10u, 63u}) {
    decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(runs.size()), {.window = window});
    EXPECT_EQ(back.result, status::ok) << window;
    EXPECT_TRUE(back.data == runs) << window;
  }
}

TEST_F(DecompressorFraming, ProgressAtEachNewPercentAndAtRawRunKilobytes) {
  recorder.recordprogress = true;
  // 3230 bytes: 50 blocks and a 30-byte tail.
  bytes data = randombytes(64 * 50 + 30, 13);
  bytes stream = compressed(data, c1);
  // Cleared after compressing, so only the decoder's calls are counted.
  recorder.calls.clear();
  decoded back = decompressed(stream, c1, static_cast<std::uint32_t>(data.size()));
  ASSERT_TRUE(back.data == data);
  std::vector<std::uint64_t> rawruns, tails;
  for (const recordedcall& call : recorder.calls) {
    // Only decodebyte calls count; extra names the decoder that made each, which splits raw-run
    // reports from all others.
    if (call.point != codingpoint::decodebyte) continue;
    EXPECT_EQ(call.total, data.size());
    (call.extra == static_cast<std::uint32_t>(decodername::rawrun) ? rawruns : tails).push_back(call.done);
  }
  // Raw-run bytes report the count before them: 0, 1024, 2048 and each new percent.
  EXPECT_EQ(rawruns.front(), 0u);
  EXPECT_TRUE(std::find(rawruns.begin(), rawruns.end(), 2048u) != rawruns.end());
  EXPECT_TRUE(std::is_sorted(rawruns.begin(), rawruns.end()));
  // Asserted because back() below needs at least one call; the last report must be the full size.
  ASSERT_FALSE(tails.empty());
  EXPECT_EQ(tails.back(), data.size());

  // Stream raw blocks report the count before the block, once for each
  // block start that reaches a new percent.
  bytes rawblocks = compressed(data, m1, {}, nullptr, &testmethods::nomethods);
  recorder.calls.clear();
  ASSERT_TRUE(decompressed(rawblocks, m1, static_cast<std::uint32_t>(data.size())).data == data);
  std::vector<std::uint64_t> blocks, expected;
  for (const recordedcall& call : recorder.calls)
    if (call.point == codingpoint::decodebyte && call.extra == static_cast<std::uint32_t>(decodername::streamraw))
      blocks.push_back(call.done);
  // For each block start with a whole block after it, the floor of its share in percent is
  // expected when it passes the highest so far. With 3230 bytes: start 0 is 0% and not reported,
  // 64 gives 1, 128 gives 3, 192 gives 5; each step adds about 1.98, so every start from 64 to
  // 3136 is expected, 49 in all.
  for (std::uint64_t before = 0, last = 0; before + 64 <= data.size(); before += 64) {
    auto percent = static_cast<std::uint64_t>(static_cast<double>(before) / static_cast<double>(data.size()) * 100.0);
    if (percent > last) expected.push_back(before);
    last = std::max(last, percent);
  }
  EXPECT_EQ(blocks, expected);
}

// A block restored at once leaves what its bytes restored one by one leave:
// the output, the progress calls (several in one block where each byte is a
// new percent), the window and its counts.
TEST(BlockRestorer, AWholeBlockRestoresAsItsBytesOneByOne) {
  // 24 blocks of 64 bytes (1536) and a 256-byte window.
  constexpr std::uint32_t blocks = 24, windowsize = 256;
  const bytes data = randombytes(64 * blocks, 31);
  for (codingflags flags : {noflags, c1}) {
    // Unpack sizes of 0, below, equal to and above the 1536 bytes written.
    for (std::uint32_t unpacksize : {0u, 64u, 100u, 1000u, 1536u, 6400u, 65536u}) {
      // One complete restoring setup; output is declared before sink because sink is built from
      // it.
      struct restoring {
        recordingcodinghost host;
        bytes output;
        memorysink sink{output};
        blockrestorer restorer;
      } whole, bytewise;
      for (restoring* r : {&whole, &bytewise}) {
        r->host.recordprogress = true;
        r->restorer.start(r->sink, flags, 64 * blocks, unpacksize, r->host);
        // With noprobability flags no window is set up, and the window checks below are skipped
        // the same way.
        if (flags.noprobability) continue;
        ASSERT_TRUE(r->restorer.allocatewindow(windowsize));
        r->restorer.setupwindow();
      }
      const std::string what = flagsname(flags) + " of " + std::to_string(unpacksize);
      for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = data.data() + 64 * b;
        // The same block goes in whole on one side and as 64 restorebyte calls on the other, each
        // between startblock and finishblock.
        whole.restorer.startblock();
        whole.restorer.restoreblock(block, decodername::matchesmodel);
        whole.restorer.finishblock();
        bytewise.restorer.startblock();
        for (std::uint32_t k = 0; k < 64; ++k) bytewise.restorer.restorebyte(k, block[k], decodername::matchesmodel);
        bytewise.restorer.finishblock();
        // Compared after every block, so a difference shows at the block that caused it.
        ASSERT_EQ(whole.restorer.bytesout(), bytewise.restorer.bytesout()) << what;
        if (flags.noprobability) continue;
        // The full window and all 256 counts must match after every block.
        ASSERT_TRUE(std::equal(whole.restorer.window(), whole.restorer.window() + windowsize,
                               bytewise.restorer.window()))
            << what << " block " << b;
        ASSERT_TRUE(std::equal(whole.restorer.windowcounts(), whole.restorer.windowcounts() + 256,
                               bytewise.restorer.windowcounts()))
            << what << " block " << b;
      }
      // Both writers are finished before the outputs are compared; a failed finish on either side
      // stops the test.
      ASSERT_TRUE(whole.restorer.writer().finish() && bytewise.restorer.writer().finish());
      EXPECT_EQ(whole.output, data) << what;
      EXPECT_EQ(bytewise.output, data) << what;
      // Progress calls must agree in number and, in order, in operation, done, total and extra.
      ASSERT_EQ(whole.host.calls.size(), bytewise.host.calls.size()) << what;
      for (std::size_t i = 0; i < whole.host.calls.size(); ++i) {
        const recordedcall &a = whole.host.calls[i], &b = bytewise.host.calls[i];
        EXPECT_TRUE(a.operation == b.operation && a.done == b.done && a.total == b.total && a.extra == b.extra)
            << what << " call " << i << ": " << a.operation << " " << a.done << ", one by one " << b.operation
            << " " << b.done;
      }
      // With an unpack size of 100, more than ten calls are required, so the comparison above
      // covered calls made inside a block.
      if (unpacksize == 100) {
        EXPECT_GT(whole.host.calls.size(), 10u) << "several percents within a block";
      }
    }
  }
}

}  // namespace

namespace {

// The Huffman snapshot the decoder holds at each constant block.
class snapshotwatcher : public testmethods::decoderset {
 public:
  // Lets the base decoder run first, then stores the block number with a copy of the 256 Huffman
  // counts it has left.
  status alphabetmodel(bitinput& in, blockrestorer& out) override {
    status result = testmethods::decoderset::alphabetmodel(in, out);
    snapshots.emplace_back(out.blocknumber(),
                           std::vector<std::uint32_t>(out.huffmancounts(), out.huffmancounts() + 256));
    return result;
  }
  // One pair per constant block, in decoding order.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> snapshots;
};

TEST_F(DecompressorFraming, HuffmanSnapshotIsTakenAtBlockOneAndEveryFourth) {
  // The compressors keep the counts they used in countsseen, read below at index built - 1.
  testmethods::withcountwatch<testmethods::constantset> compressors;
  snapshotwatcher decompressors;
  bytes data;
  // 30 pieces, each one to three random blocks with every even-indexed byte overwritten, then a
  // constant block of the piece number: 30 constant blocks, so 30 snapshots.
  for (int piece = 0; piece < 30; ++piece) {
    bytes random = randombytes(64 * (piece % 3 + 1), piece + 20);
    // The cast keeps the low 8 bits: piece 7 at i = 10 gives 269, stored as 13.
    for (std::size_t i = 0; i < random.size(); i += 2) random[i] = static_cast<std::uint8_t>(piece * 37 + i);
    data.insert(data.end(), random.begin(), random.end());
    data.insert(data.end(), 64, static_cast<std::uint8_t>(piece));
  }
  bytes stream = compressed(data, noflags, {.window = 1000}, nullptr, &compressors);
  // The flagless stream must begin with textflag 0.
  ASSERT_EQ(stream[0], 0);
  decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(data.size()), {.window = 1000}, nullptr,
                              &decompressors);
  ASSERT_EQ(back.result, status::ok);
  ASSERT_TRUE(back.data == data);
  ASSERT_EQ(decompressors.snapshots.size(), 30u);
  for (const auto& [block, snapshot] : decompressors.snapshots) {
    // Blocks 0 to 3 must hold the counts built at block 1, and later blocks those of the last
    // multiple of 4: block 7 uses 4 and block 13 uses 12.
    std::uint32_t built = block < 4 ? 1 : block / 4 * 4;
    EXPECT_EQ(snapshot, compressors.countsseen[built - 1]) << "block " << block;
  }
}

}  // namespace
