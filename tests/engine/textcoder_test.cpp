// The text coder through its two entry points: hand-derived streams, round
// trips, the state that outlives a coding, progress calls, damaged streams;
// then its streams as the compressor and decompressor drivers frame them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "codertesting.h"
#include "engine/textcoder.h"
#include "support/corpus.h"

namespace {

bytes tobytes(std::string_view text) { return bytes(text.begin(), text.end()); }

struct textdecoded {
  status result;
  bytes output;
  std::uint64_t inputposition;  // where the decoder left its input
};

// Hands out its bytes in pieces of at most `piece`, each copied into a
// buffer whose bytes beyond it are not the stream's, as a file read through
// a small buffer does: a decoder runs out of the bytes at hand anywhere in
// a stream, and one that reads past them takes wrong bits.
class piecesource final : public bytesource {
 public:
  piecesource(const bytes& content, std::size_t piece) : content_(content), piece_(piece) {}
  std::span<const std::uint8_t> peek() override {
    const std::size_t count = std::min(piece_, content_.size() - position_);
    buffer_.assign(count + 64, 0xA5);
    std::copy_n(content_.begin() + static_cast<long>(position_), count, buffer_.begin());
    return std::span<const std::uint8_t>(buffer_).first(count);
  }
  void skip(std::size_t count) override { position_ += count; }
  std::uint64_t position() const override { return position_; }
  bool seek(std::uint64_t position) override {
    if (position > content_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  bool failed() const override { return false; }

 private:
  const bytes& content_;
  std::size_t piece_;
  std::size_t position_ = 0;
  bytes buffer_;
};

textdecoded decode(const bytes& stream, std::uint32_t size, codinghost& host, std::size_t piece = SIZE_MAX) {
  piecesource input(stream, piece);
  sourcereader reader(input);
  bytes output;
  memorysink sink(output);
  sinkwriter writer(sink);
  status result = textdecode(reader, writer, size, host);
  EXPECT_TRUE(writer.finish());
  return {result, output, reader.position()};
}

// Bytes drawn from the `alphabet` values starting at 0.
bytes randomtext(std::size_t size, unsigned seed, int alphabet = 256) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  bytes content(size);
  for (std::uint8_t& byte : content) byte = static_cast<std::uint8_t>(pick(generator));
  return content;
}

class TextCoder : public codertest {
 protected:
  bytes encode(const bytes& input, std::uint32_t packsize = 0) { return textencoded(input, recorder, packsize); }
  textdecoded decode(const bytes& stream, std::uint32_t size, std::size_t piece = SIZE_MAX) {
    return ::decode(stream, size, recorder, piece);
  }

  // Encodes, decodes and checks the restored bytes and the result.
  void expectroundtrip(const bytes& input, const std::string& label) {
    bytes stream = encode(input);
    textdecoded restored = decode(stream, static_cast<std::uint32_t>(input.size()));
    EXPECT_EQ(restored.result, status::ok) << label;
    EXPECT_TRUE(restored.output == input) << label << ": " << input.size() << " bytes";
  }
};

TEST(TextPositionModel, TotalsWeighNearPositionsMost) {
  EXPECT_EQ(positiontotals[0], 28568u);
  EXPECT_EQ(positiontotals[4096], 0u);
  EXPECT_EQ(positiontotals[0] - positiontotals[1], 49u);        // p = 0
  EXPECT_EQ(positiontotals[4095] - positiontotals[4096], 2u);   // p = 4095
  std::uint32_t lastweight = 49;
  for (int p = 0; p < 4096; ++p) {
    std::uint32_t weight = positiontotals[p] - positiontotals[p + 1];
    ASSERT_LE(weight, lastweight) << p;
    ASSERT_GE(weight, 2u) << p;
    lastweight = weight;
  }
}

// Streams worked out bit by bit from the coder's rules; every coding
// starts with 0 at ring position 4036.
TEST_F(TextCoder, KnownStreamsFromAFreshState) {
  struct knownstream {
    const char* label;
    std::string input;
    bytes stream;
  };
  const knownstream cases[] = {
      // one literal 0 (eight 1 bits), then end bits "01" and padding
      {"empty", "", {0xFF, 0x40}},
      // literal 'A' "1100101", end bits "01"
      {"one byte", "A", {0xCA, 0x80}},
      // ten spaces match the initial fill at distance 1: length symbol
      // "0010100", position 0 "1100100111", end bits "10"
      {"spaces", std::string(10, ' '), {0x29, 0x93, 0xC0}},
      // six literals, each the one whose interval holds the middle of the
      // range: after the first's decided bit "1", 48 doublings in the middle
      // half wait, more than a word of them, for the end bits: "1" and 49
      // opposite bits
      {"held back", std::string("N\x9c$@\x1b\xca"), {0xC0, 0, 0, 0, 0, 0, 0}},
      // a seventh literal decides them before the end
      {"held back, decided by a 0", std::string("N\x9c$@\x1b\xca\0", 7), {0xC0, 0, 0, 0, 0, 0, 0x2C, 0x50}},
      {"held back, decided by a 255", std::string("N\x9c$@\x1b\xca\xff"), {0xC0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
  };
  for (const knownstream& known : cases) {
    EXPECT_EQ(encode(tobytes(known.input)), known.stream) << known.label;
    textdecoded restored = decode(known.stream, static_cast<std::uint32_t>(known.input.size()));
    EXPECT_EQ(restored.result, status::ok) << known.label;
    EXPECT_EQ(restored.output, tobytes(known.input)) << known.label;
  }
}

// Nothing an earlier coding or decoding left reaches the next: an empty
// input, whose one literal is the ring's byte at 4036, always codes 0.
TEST_F(TextCoder, EmptyInputCodesZeroWhateverWasCodedBefore) {
  const bytes fresh = {0xFF, 0x40};
  for (const char* text : {"A", "z", "hello"}) {
    bytes stream = encode(tobytes(text));
    EXPECT_EQ(encode({}), fresh) << text;
    ASSERT_EQ(decode(stream, static_cast<std::uint32_t>(std::strlen(text))).output, tobytes(text));
    EXPECT_EQ(encode({}), fresh) << text;
  }
}

TEST_F(TextCoder, DecoderToldZeroReadsAndWritesNothing) {
  textdecoded restored = decode({0x12, 0x34, 0x56}, 0);
  EXPECT_EQ(restored.result, status::ok);
  EXPECT_TRUE(restored.output.empty());
  EXPECT_EQ(restored.inputposition, 0u);
}

TEST_F(TextCoder, SameInputGivesTheSameBytesWhateverCameBefore) {
  const bytes inputs[] = {tobytes("ab"), generated::markup(3721, 51), randomtext(3000, 7, 4)};
  std::vector<bytes> first;
  for (const bytes& input : inputs) first.push_back(encode(input));
  for (std::size_t k = 0; k < std::size(inputs); ++k) EXPECT_EQ(encode(inputs[k]), first[k]) << k;
}

std::uint64_t fingerprint(const bytes& content) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char byte : content) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

TEST_F(TextCoder, RoundTripsRandomAndEqualBytesOfManySizes) {
  std::vector<std::size_t> sizes = {0,    1,    2,    3,    4,    59,   60,   61,   62,  63,
                                    119,  120,  121,  4035, 4036, 4037, 4095, 4096, 4097, 4155,
                                    4156, 4157, 4999, 5000};
  for (std::size_t size = 5; size < 5000; size += 173) sizes.push_back(size);
  for (std::size_t size : sizes) {
    std::string label = std::to_string(size);
    expectroundtrip(randomtext(size, static_cast<unsigned>(size)), "random " + label);
    expectroundtrip(randomtext(size, static_cast<unsigned>(size), 3), "three letters " + label);
    expectroundtrip(bytes(size, 'x'), "equal " + label);
    expectroundtrip(bytes(size, ' '), "spaces " + label);
    expectroundtrip(bytes(size, 0), "zeros " + label);
  }
}

TEST_F(TextCoder, RoundTripsAcrossRingWrapAndCountHalving) {
  // Repeats at distances near the ring size, so matches reach back across the wrap.
  bytes far = randomtext(4000, 11);
  bytes farinput = far;
  farinput.insert(farinput.end(), far.begin(), far.end());
  farinput.insert(farinput.end(), far.begin() + 1000, far.end());
  expectroundtrip(farinput, "repeats near the ring size");

  // Mostly literals: the symbol total reaches 32767 several times.
  expectroundtrip(randomtext(120000, 5), "120000 random bytes");
  // Short matches of one length: one length symbol more than 32767 times.
  bytes triples;
  std::mt19937 generator(3);
  while (triples.size() < 200000) {
    unsigned char a = static_cast<unsigned char>(generator() % 16);
    for (int i = 0; i < 3; ++i) triples.push_back(a);
  }
  expectroundtrip(triples, "runs of three");
  // Equal bytes: the longest-match symbol alone passes the limit.
  expectroundtrip(bytes(2100000, 'e'), "2100000 equal bytes");
}

TEST_F(TextCoder, StreamFollowedByOtherBytesDecodesTheSameAndReadsAtMostTwoPast) {
  for (const bytes& input : {tobytes(""), tobytes("x"), generated::table(11150, 52), randomtext(777, 1)}) {
    bytes stream = encode(input);
    for (unsigned seed : {1u, 2u, 3u}) {
      bytes followed = stream;
      bytes after = randomtext(16, seed);
      followed.insert(followed.end(), after.begin(), after.end());
      textdecoded restored = decode(followed, static_cast<std::uint32_t>(input.size()));
      EXPECT_EQ(restored.result, status::ok);
      EXPECT_TRUE(restored.output == input);
      if (!input.empty()) {
        EXPECT_LE(restored.inputposition, stream.size() + 2);
      }
    }
  }
}

// A damaged stream never restores more than the recorded size; one that ends
// early stops there with corrupt instead of decoding on from nothing.
TEST_F(TextCoder, DamagedStreamsNeverPassTheRecordedSize) {
  bytes input = generated::prose(4227, 53);
  bytes stream = encode(input);
  const auto size = static_cast<std::uint32_t>(input.size());
  auto expectsound = [&](const textdecoded& restored, std::uint32_t limit, const std::string& where) {
    EXPECT_LE(restored.output.size(), limit) << where;
    EXPECT_NE(restored.result, status::readfailed) << where;
    if (restored.result == status::ok) {
      EXPECT_EQ(restored.output.size(), limit) << where;
    }
  };
  for (std::size_t cut = 0; cut < stream.size(); cut += 37)
    expectsound(decode(bytes(stream.begin(), stream.begin() + static_cast<long>(cut)), size),
                size, "cut at " + std::to_string(cut));
  textdecoded half = decode(bytes(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2)), size);
  EXPECT_EQ(half.result, status::corruptdata);
  EXPECT_LT(half.output.size(), input.size());
  for (std::size_t bit = 0; bit < stream.size() * 8; bit += 101) {
    bytes flipped = stream;
    flipped[bit / 8] ^= static_cast<unsigned char>(0x80 >> (bit % 8));
    expectsound(decode(flipped, size), size, "bit " + std::to_string(bit));
  }
  // Garbage of every kind, and sizes far beyond what it codes: it runs out
  // long before 20000 bytes.
  for (unsigned seed = 0; seed < 20; ++seed) {
    textdecoded garbage = decode(randomtext(64, seed), 20000);
    EXPECT_EQ(garbage.result, status::corruptdata) << seed;
    EXPECT_LT(garbage.output.size(), 20000u) << seed;
  }
  textdecoded empty = decode({}, 5000);
  EXPECT_EQ(empty.result, status::corruptdata);
  EXPECT_LT(empty.output.size(), 5000u);
}

// The decoder as plainly described: a ring, bits fetched one byte at a
// time, a division for each cumulative value, binary searches for the
// slots and a count bumped slot by slot. It stops as the coder does once
// it has read more than two bytes past the end.
struct plaindecoded {
  bytes output;
  status result;
  std::size_t position;  // bytes taken from the stream
};

plaindecoded plaindecode(const bytes& stream, std::uint32_t size) {
  plaindecoded out{{}, status::ok, 0};
  if (size == 0) return out;
  std::size_t taken = 0;
  int pastend = 0, byte = 0, mask = 0;
  auto readbit = [&] {
    if (mask == 0) {
      if (taken < stream.size()) {
        byte = stream[taken++];
      } else {
        byte = 0xFF;
        if (pastend <= 2) ++pastend;
      }
      mask = 128;
    }
    int bit = (byte & mask) != 0;
    mask >>= 1;
    return static_cast<std::uint32_t>(bit);
  };
  std::uint32_t low = 0, high = 131072, value = 0;
  for (int i = 0; i < 17; ++i) value = 2 * value + readbit();

  std::uint32_t counts[315], totals[315];
  int symbolofslot[315], slotofsymbol[314];
  for (int s = 0; s < 314; ++s) {
    slotofsymbol[s] = s + 1;
    symbolofslot[s + 1] = s;
    counts[s + 1] = 1;
  }
  counts[0] = 0;
  for (int i = 0; i <= 314; ++i) totals[i] = static_cast<std::uint32_t>(314 - i);
  auto bump = [&](int s) {
    if (totals[0] >= 32767) {
      std::uint32_t total = 0;
      for (int i = 314; i > 0; --i) {
        totals[i] = total;
        counts[i] = (counts[i] + 1) / 2;
        total += counts[i];
      }
      totals[0] = total;
    }
    int i = s;
    while (counts[i - 1] == counts[s]) --i;
    if (i < s) {
      std::swap(symbolofslot[i], symbolofslot[s]);
      slotofsymbol[symbolofslot[i]] = i;
      slotofsymbol[symbolofslot[s]] = s;
    }
    ++counts[i];
    for (int j = 0; j < i; ++j) ++totals[j];
  };
  auto renormalise = [&] {
    for (;;) {
      if (low >= 65536) {
        value -= 65536, low -= 65536, high -= 65536;
      } else if (low >= 32768 && high <= 98304) {
        value -= 32768, low -= 32768, high -= 32768;
      } else if (high > 65536) {
        return;
      }
      low *= 2, high *= 2;
      value = 2 * value + readbit();
    }
  };
  // The slot whose interval holds the cumulative value, in a table of
  // totals that fall from slot to slot.
  auto takeslot = [&](const std::uint32_t* table, int last) {
    std::uint32_t range = high - low;
    std::uint32_t x = ((value - low + 1) * table[0] - 1) / range;
    int i = 1, j = last;
    while (i < j) {
      int k = (i + j) / 2;
      if (table[k] > x)
        i = k + 1;
      else
        j = k;
    }
    high = low + range * table[i - 1] / table[0];
    low = low + range * table[i] / table[0];
    renormalise();
    return i;
  };

  unsigned char ring[4096];
  std::memset(ring, ' ', 4036);
  std::memset(ring + 4036, 0, 60);
  int r = 4036;
  std::uint32_t count = 0;
  while (count < size) {
    int s = takeslot(totals, 314);
    int symbol = symbolofslot[s];
    bump(s);
    if (symbol < 256) {
      out.output.push_back(static_cast<unsigned char>(symbol));
      ring[r] = static_cast<unsigned char>(symbol);
      r = (r + 1) & 4095;
      ++count;
    } else {
      int position = takeslot(positiontotals.data(), 4096) - 1;
      int from = (r - position - 1) & 4095;
      for (int k = 0; k < symbol - 253 && count < size; ++k, ++count) {
        unsigned char copied = ring[(from + k) & 4095];
        out.output.push_back(copied);
        ring[r] = copied;
        r = (r + 1) & 4095;
      }
    }
    if (pastend > 2) {
      out.result = status::corruptdata;
      break;
    }
  }
  out.position = taken;
  return out;
}

// Whatever the stream holds, and however its bytes arrive, the decoder
// writes what the plain procedure does, stops where it does and leaves its
// input there: sound streams of texts long enough to fill the decoder's
// window many times, the same streams cut short or with bits flipped, and
// random bytes, which ask for matches of every length at every distance,
// into the ring's first spaces and zeros and overlapping the bytes they
// write; each whole and in pieces of sizes around what a symbol takes.
TEST_F(TextCoder, DecoderWritesWhatThePlainProcedureDoesOnAnyStream) {
  std::vector<std::pair<std::string, bytes>> streams;
  const std::pair<const char*, bytes> inputs[] = {
      {"prose", generated::prose(150000, 61)},         {"spreadsheet", generated::spreadsheet(90000, 62)},
      {"runs", generated::runs(70000, 63)},            {"periodic", generated::periodic(40000, 64)},
      {"few values", generated::fewvalues(30000, 65)}, {"random", randomtext(20000, 66)},
      {"spaces", bytes(9000, ' ')},
  };
  std::vector<std::uint32_t> sizes;
  for (const auto& [name, input] : inputs) {
    bytes stream = encode(input);
    streams.emplace_back(name, stream);
    sizes.push_back(static_cast<std::uint32_t>(input.size()));
    streams.emplace_back(std::string(name) + " cut", bytes(stream.begin(), stream.begin() + static_cast<long>(stream.size() * 2 / 3)));
    sizes.push_back(static_cast<std::uint32_t>(input.size()));
    bytes flipped = stream;
    for (std::size_t bit = 1000; bit < flipped.size() * 8; bit += 9973) flipped[bit / 8] ^= static_cast<unsigned char>(0x80 >> (bit % 8));
    streams.emplace_back(std::string(name) + " flipped", flipped);
    sizes.push_back(static_cast<std::uint32_t>(input.size()));
  }
  for (unsigned seed = 0; seed < 40; ++seed) {
    streams.emplace_back("random " + std::to_string(seed), randomtext(seed * 37 % 700, seed));
    sizes.push_back(seed % 4 == 0 ? 1 : 1 + seed * 1311);
  }
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto& [name, stream] = streams[i];
    plaindecoded plain = plaindecode(stream, sizes[i]);
    for (std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{17}, std::size_t{4099}}) {
      const std::string where = name + ", pieces of " + (piece == SIZE_MAX ? "all" : std::to_string(piece));
      textdecoded fast = decode(stream, sizes[i], piece);
      EXPECT_EQ(fast.result, plain.result) << where;
      EXPECT_EQ(fast.inputposition, plain.position) << where;
      ASSERT_EQ(fast.output.size(), plain.output.size()) << where;
      EXPECT_TRUE(fast.output == plain.output) << where;
    }
  }
}

TEST_F(TextCoder, MatchCopyStopsAtTheRecordedSize) {
  // Sixty spaces code as one match of 60; told 10 bytes the decoder writes 10.
  bytes stream = encode(bytes(60, ' '));
  textdecoded restored = decode(stream, 10);
  EXPECT_EQ(restored.output, bytes(10, ' '));
  EXPECT_EQ(restored.result, status::ok);
}

TEST_F(TextCoder, EncoderReportsEveryThousandTwentyFourOutputBytes) {
  recorder.recordprogress = true;
  bytes input = randomtext(10000, 9);
  bytes stream = encode(input, static_cast<std::uint32_t>(input.size()));
  std::vector<recordedcall> calls = recorder.calls;
  ASSERT_EQ(calls.size(), stream.size() / 1024);
  std::uint64_t lastposition = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].point, codingpoint::textoutput);
    EXPECT_EQ(calls[i].extra, (i + 1) * 1024);
    EXPECT_EQ(calls[i].total, input.size());
    EXPECT_GE(calls[i].done, lastposition);
    EXPECT_LE(calls[i].done, input.size());
    lastposition = calls[i].done;
  }

  // With the size unknown the coder still reports, with a total of 0.
  recorder.calls.clear();
  encode(input);
  ASSERT_EQ(recorder.calls.size(), stream.size() / 1024);
  EXPECT_EQ(recorder.calls[0].total, 0u);
}

TEST_F(TextCoder, DecoderReportsOnlyWhenTheCountLandsOnAMultipleOf4096) {
  recorder.recordprogress = true;
  bytes literals = randomtext(9000, 4);  // one byte per symbol: lands on 4096 and 8192
  bytes stream = encode(literals);
  recorder.calls.clear();
  ASSERT_TRUE(decode(stream, 9000).output == literals);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].point, codingpoint::textrestore);
  EXPECT_EQ(recorder.calls[0].done, 4096u);
  EXPECT_EQ(recorder.calls[0].total, 9000u);
  EXPECT_EQ(recorder.calls[1].done, 8192u);

  // Equal bytes go in matches of 60 after the first: 1 + 60k never lands on 4096.
  bytes equal(9000, 'q');
  stream = encode(equal);
  recorder.calls.clear();
  ASSERT_TRUE(decode(stream, 9000).output == equal);
  EXPECT_TRUE(recorder.calls.empty());
}

// Through the drivers: the text coder's stream stands after a textflag byte
// of 1 when no flag is set, alone with "-d1", and protection touches only
// the textflag byte.
class TextCoderInDrivers : public codertest {
 protected:
  // The text coder's own stream for `data`.
  bytes textstream(const bytes& data) {
    return textencoded(data, recorder, static_cast<std::uint32_t>(data.size()));
  }
  bytes drivercompressed(const bytes& data, codingflags flags, packsettings settings = {}) {
    return compressed(data, flags, settings);
  }
};

constexpr codingflags d1{true, false, false};

TEST_F(TextCoderInDrivers, StreamsAreTheTextCodersOwnBehindTheRightFlagByte) {
  const packsettings protectedsettings{16384, true, 0x5A, -1};
  for (const bytes& data : {bytes{}, tobytes("a"), tobytes("ab"), tobytes(std::string(300, ' ')),
                            generated::markup(3721, 54), generated::prose(152089, 55)}) {
    SCOPED_TRACE(data.size());
    bytes own = textstream(data);

    bytes flagged = drivercompressed(data, noflags);
    ASSERT_FALSE(flagged.empty());
    EXPECT_EQ(flagged[0], 1);
    EXPECT_EQ(bytes(flagged.begin() + 1, flagged.end()), own);

    EXPECT_EQ(drivercompressed(data, d1), own);

    bytes keyed = drivercompressed(data, noflags, protectedsettings);
    ASSERT_FALSE(keyed.empty());
    EXPECT_EQ(keyed[0], 1 ^ 0x5A);
    EXPECT_EQ(bytes(keyed.begin() + 1, keyed.end()), own);
    EXPECT_EQ(drivercompressed(data, d1, protectedsettings), own);
  }
}

TEST_F(TextCoderInDrivers, EntriesComeBackThroughTheDecompressor) {
  const packsettings plain{};
  const packsettings keyed{16384, true, 0xC3, -1};
  const generated::namedfile files[] = {{"prose", generated::prose(152089, 56)},
                                        {"markup", generated::markup(24603, 57)},
                                        {"table", generated::table(11150, 58)},
                                        {"short prose", generated::prose(4227, 59)}};
  for (const auto& [name, data] : files) {
    for (codingflags flags : {noflags, d1})
      for (const packsettings& settings : {plain, keyed}) {
        SCOPED_TRACE(std::string(name) + " " + flagsname(flags) + (settings.protect ? " protected" : ""));
        bytes stream = drivercompressed(data, flags, settings);
        decoded restored = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings);
        EXPECT_EQ(restored.result, status::ok);
        EXPECT_TRUE(restored.data == data);
      }
  }
  for (std::size_t size : {0u, 1u, 2u, 3u, 61u, 4097u}) {
    bytes data = randomtext(size, static_cast<unsigned>(size), 6);
    for (codingflags flags : {noflags, d1}) {
      SCOPED_TRACE(std::to_string(size) + " " + flagsname(flags));
      bytes stream = drivercompressed(data, flags);
      decoded restored = decompressed(stream, flags, static_cast<std::uint32_t>(size));
      EXPECT_EQ(restored.result, status::ok);
      EXPECT_TRUE(restored.data == data);
    }
  }
}

// Every corpus file round-trips, and its stream is the one a plain
// byte-at-a-time coding of the same rules writes from a fresh state: the
// recorded streams guard the faster comparisons and bit handling against
// any change of output. One test a file, so that they run side by side.
struct recordedstream {
  const char* file;
  std::size_t size;
  std::uint64_t fingerprint;
};

void PrintTo(const recordedstream& stream, std::ostream* out) { *out << stream.file; }

const recordedstream corpusstreams[] = {
    {"alice29.txt", 64621, 0xd5d3dd4f0c15da5eull},  {"asyoulik.txt", 56912, 0xbfad5a4c68683a7cull},
    {"cp.html", 9120, 0xfde76f2545be6457ull},       {"fields.c", 3356, 0xce4ffdcca673b811ull},
    {"grammar.lsp", 1307, 0x6aa256f9b6838b15ull},   {"kennedy.xls", 263164, 0x6e81c37a680019c1ull},
    {"lcet10.txt", 176612, 0x93635b32156ce8e6ull},  {"plrabn12.txt", 227929, 0x56b01040b01b856eull},
    {"ptt5", 61297, 0x36ff0dc13764bd26ull},         {"sum", 15490, 0x446609ba38f96b09ull},
    {"xargs.1", 1833, 0xb432904500717cc2ull},
};

class TextCoderOnTheCorpus : public codertest, public ::testing::WithParamInterface<recordedstream> {};

TEST_P(TextCoderOnTheCorpus, RoundTripsIntoTheRecordedStream) {
  if (!corpuspresent()) GTEST_SKIP() << "no corpus beside the project";
  const recordedstream& expected = GetParam();
  bytes input = corpusfile(expected.file);
  ASSERT_FALSE(input.empty()) << expected.file;
  bytes stream = textencoded(input, recorder);
  EXPECT_EQ(stream.size(), expected.size);
  EXPECT_EQ(fingerprint(stream), expected.fingerprint);
  textdecoded restored = decode(stream, static_cast<std::uint32_t>(input.size()), recorder);
  EXPECT_EQ(restored.result, status::ok);
  EXPECT_TRUE(restored.output == input);
}

INSTANTIATE_TEST_SUITE_P(Canterbury, TextCoderOnTheCorpus, ::testing::ValuesIn(corpusstreams),
                         [](const ::testing::TestParamInfo<recordedstream>& info) {
                           std::string name;
                           for (const char* c = info.param.file; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
