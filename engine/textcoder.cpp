// The text coder, both sides: ring buffer and match tree (encoder), the
// adaptive symbol model and the fixed position model, the 17-bit arithmetic
// coder and its bit input and output. Each coding has a coder object of its
// own, made for it and starting from the same state.
#include "engine/textcoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>

#include <emmintrin.h>

#include "engine/textmatchtree.h"
#include "engine/textrange.h"

namespace {

constexpr int ringmask = textringsize - 1;
constexpr int lookahead = textmatchtree::lookahead;      // longest match, bytes read ahead
constexpr int mirrorlength = lookahead - 1;              // ring bytes repeated after its end
constexpr int shortestmatch = textmatchtree::shortestmatch;
constexpr int startposition = textringsize - lookahead;  // 4036
constexpr int symbols = 314;                             // 256 bytes, then lengths 3..60
constexpr int lengthsymbolbase = 253;                    // symbol = 253 + length
constexpr std::uint32_t countlimit = 32767;
// The decoder's slot search compares 32 totals at once.
constexpr int slotgroup = 32;
constexpr int slotgroups = (symbols + 1 + slotgroup - 1) / slotgroup;
using textrange::quarter;
using textrange::top;
constexpr std::uint32_t outputprogressstep = 1024;
constexpr std::uint32_t restoreprogressstep = 4096;
// The decoder reads 17 bits ahead while the encoder ends with 2 bits and
// padding: a whole stream is never read more than 2 bytes past its end.
constexpr int readablepastend = 2;
// The decoder's output window: the last ring's worth of bytes, then up to
// `windowchunk` new ones, then room for a match copied in whole pieces.
constexpr std::size_t windowhistory = textringsize;
constexpr std::size_t windowchunk = 32768;
constexpr std::size_t windowslack = 64;
static_assert(windowchunk <= codingbuffersize);

static_assert(textmatchtree::ringsize == textringsize);
static_assert(positiontotals[0] == 28568);
static_assert(positiontotals[0] - positiontotals[1] == 49);
static_assert(positiontotals[textringsize - 1] - positiontotals[textringsize] == 2);
// Halving at 32767 keeps the coder's products within 32 bits, and the
// symbol model's counts and totals below 2^15, which its reciprocal and the
// signed 16-bit lanes of its vectors need.
static_assert(std::uint64_t{top} * countlimit < (std::uint64_t{1} << 32));
static_assert(countlimit < (1u << 15));
static_assert(std::uint64_t{top} * positiontotals[0] < (std::uint64_t{1} << 32));
// Every symbol keeps a nonzero width: the range after renormalising exceeds
// a quarter, which exceeds either model's total.
static_assert(positiontotals[0] < quarter && countlimit < quarter);

// The position model is fixed, so its search is a table: the position whose
// interval holds each cumulative value.
constexpr std::array<std::uint16_t, positiontotals[0]> makepositionslots() {
  std::array<std::uint16_t, positiontotals[0]> slots{};
  for (int p = 0; p < textringsize; ++p)
    for (std::uint32_t x = positiontotals[p + 1]; x < positiontotals[p]; ++x) slots[x] = static_cast<std::uint16_t>(p);
  return slots;
}
constexpr std::array<std::uint16_t, positiontotals[0]> positionslots = makepositionslots();
static_assert(positionslots[0] == 4095 && positionslots[positiontotals[0] - 1] == 0);
static_assert(positionslots[positiontotals[1]] == 0 && positionslots[positiontotals[1] - 1] == 1);

// One coding's whole state.
struct textcoder {
  textcoder(sourcereader& input, sinkwriter& output, codinghost& progress, std::uint32_t sizein,
            std::uint32_t inputsize)
      : textinput(input), textoutput(output), host(progress), textbytesin(sizein), packsize(inputsize) {}

  std::uint32_t encode();
  status decode();

  // The ring, its mirror of the first 59 bytes (so a 60-byte key starting
  // anywhere compares without wrapping), and the slack the match tree's
  // word-wise comparison may look into. Every coding starts with zeros from
  // position 4036 on, which the encoder's comparisons beyond the end of a
  // short input see.
  unsigned char ringbuffer[textringsize + mirrorlength + textmatchtree::slack] = {};
  textmatchtree tree{ringbuffer};

  // Symbol model: slots 1..314 in non-increasing count order; slot 0 holds a
  // count of 0 that stops the walk in bumpsymbol. Halving at the limit keeps
  // every count and total within 16 bits, so that vectors take 8 at a time.
  std::uint16_t symbolcounts[symbols + 1] = {};
  // [i] = sum of counts of slots i+1..314; zeros after slot 314, to a whole
  // number of the slot search's 32-slot groups.
  alignas(16) std::uint16_t symboltotals[slotgroups * slotgroup] = {};
  std::uint16_t symbolbyte[symbols + 1] = {};    // slot -> symbol
  std::uint16_t bytesymbol[symbols] = {};        // symbol -> slot

  std::uint32_t rangelow = 0;
  std::uint32_t rangehigh = top;
  std::uint32_t followbits = 0;

  sourcereader& textinput;
  sinkwriter& textoutput;
  codinghost& host;
  std::uint32_t textbytesin = 0;  // the size to restore
  std::uint32_t textbytesout = 0;
  std::uint32_t packsize = 0;     // the input's size for the encoder's progress, 0 when unknown

  // Bit output: pending bits at the low end of outputbits, the oldest highest;
  // fewer than 8 between calls.
  std::uint64_t outputbits = 0;
  int outputbitcount = 0;
  // Bit input, the same way round: bytes are fetched only when a bit of them
  // is needed, so the input position is what a bit-at-a-time reader leaves.
  std::uint64_t inputbits = 0;
  int inputbitcount = 0;
  int readspastend = 0;

  void resetmodels() {
    for (int s = 0; s < symbols; ++s) {
      bytesymbol[s] = static_cast<std::uint16_t>(s + 1);
      symbolbyte[s + 1] = static_cast<std::uint16_t>(s);
      symbolcounts[s + 1] = 1;
    }
    for (int i = 0; i <= symbols; ++i) symboltotals[i] = static_cast<std::uint32_t>(symbols - i);
    symbolcounts[0] = 0;
    symbolbyte[0] = 0;
  }

  void spacefill() { std::memset(ringbuffer, ' ', startposition); }

  // Counts one occurrence of the symbol in slot s, halving every count first
  // when the total has reached the limit. The symbol moves to the lowest slot
  // of its count so that slots stay in non-increasing count order.
  void bumpsymbol(int s) {
    if (symboltotals[0] >= countlimit) {
      std::uint32_t total = 0;
      for (int i = symbols; i > 0; --i) {
        symboltotals[i] = static_cast<std::uint16_t>(total);
        symbolcounts[i] = static_cast<std::uint16_t>((symbolcounts[i] + 1) / 2);
        total += symbolcounts[i];
      }
      symboltotals[0] = static_cast<std::uint16_t>(total);
    }
    // Counts do not rise from slot to slot, so slot i - 8 holding the same
    // count means the 8 slots below i all do. Mostly the slot below holds
    // more and the symbol stays.
    const std::uint16_t count = symbolcounts[s];
    int i = s;
    if (symbolcounts[i - 1] == count) {
      while (i > 8 && symbolcounts[i - 8] == count) i -= 8;
      while (symbolcounts[i - 1] == count) --i;
      std::uint16_t moved = symbolbyte[i];
      std::uint16_t bumped = symbolbyte[s];
      symbolbyte[i] = bumped;
      symbolbyte[s] = moved;
      bytesymbol[moved] = static_cast<std::uint16_t>(s);
      bytesymbol[bumped] = static_cast<std::uint16_t>(i);
    }
    ++symbolcounts[i];
    // The totals of slots 0..i - 1 rise by one: the first 32, where 9 of 10
    // bumped slots stand, in four vectors whether they all rise or not, so
    // that how many do is no branch; the rest 8 at a time.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(i));
    __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const auto raise = [&](int j) {
      auto* totals = reinterpret_cast<__m128i*>(symboltotals + j);
      _mm_store_si128(totals, _mm_sub_epi16(_mm_load_si128(totals), _mm_cmpgt_epi16(limit, index)));
      index = _mm_add_epi16(index, _mm_set1_epi16(8));
    };
    for (int j = 0; j < slotgroup; j += 8) raise(j);
    for (int j = slotgroup; j < i; j += 8) raise(j);
  }

  // ---- encoder side ----

  // Appends the low `count` bits of `bits` (count 1..57), most significant
  // first, and sends the whole bytes among the pending ones as one word.
  void writebits(std::uint64_t bits, int count) {
    assert(count >= 1 && count <= 57 && outputbitcount < 8);
    outputbits = outputbits << count | bits;
    const int pending = outputbitcount + count;  // 1..64
    const int whole = pending >> 3;
    outputbitcount = pending & 7;
    textoutput.putword(__builtin_bswap64(outputbits << (64 - pending)), static_cast<std::size_t>(whole));
    const std::uint32_t before = textbytesout;
    textbytesout += static_cast<std::uint32_t>(whole);
    // At most one multiple of the step among 8 bytes.
    if ((before & (outputprogressstep - 1)) + static_cast<std::uint32_t>(whole) >= outputprogressstep)
      host.showprogress(codingpoint::textoutput, textinput.position(), packsize, textbytesout & ~(outputprogressstep - 1));
  }

  // One decided bit, then the opposite bits held back while the range
  // straddled the middle.
  void emitbit(std::uint32_t bit) {
    writebits(bit, 1);
    const std::uint32_t opposite = bit - 1;  // all ones after a 0, zeros after a 1
    while (followbits > 0) {
      int count = followbits < 32 ? static_cast<int>(followbits) : 32;
      writebits(opposite >> (32 - count), count);
      followbits -= static_cast<std::uint32_t>(count);
    }
  }

  // Zero bits to complete a started byte; a byte with no bit started is not written.
  void flushbits() { writebits(0, 7); }

  using reciprocal = textrange::reciprocal;

  void narrowrange(std::uint32_t upper, std::uint32_t lower, std::uint32_t total) {
    std::uint32_t range = rangehigh - rangelow;
    rangehigh = rangelow + range * upper / total;
    rangelow = rangelow + range * lower / total;
  }
  void narrowrange(std::uint32_t upper, std::uint32_t lower, const reciprocal& total) {
    std::uint32_t range = rangehigh - rangelow;
    rangehigh = rangelow + total.divide(range * upper);
    rangelow = rangelow + total.divide(range * lower);
  }

  textrange::renormalisation renormalise() {
    textrange::renormalisation steps = textrange::renormalise(rangelow, rangehigh);
    rangelow = steps.low;
    rangehigh = steps.high;
    return steps;
  }

  void renormaliseencoder() {
    textrange::renormalisation steps = renormalise();
    if (steps.decided > 0) {
      const int decided = steps.decided;
      const std::uint64_t first = steps.decidedbits >> (decided - 1);
      const std::uint64_t rest = steps.decidedbits & ((1u << (decided - 1)) - 1);
      if (followbits <= 32) [[likely]] {
        // The first decided bit, the opposite bits held back, the other
        // decided bits: all in one go.
        const std::uint64_t opposite = (first - 1) & ((std::uint64_t{1} << followbits) - 1);
        writebits((first << followbits | opposite) << (decided - 1) | rest, static_cast<int>(followbits) + decided);
        followbits = 0;
      } else {
        emitbit(static_cast<std::uint32_t>(first));
        if (decided > 1) writebits(rest, decided - 1);
      }
    }
    followbits += static_cast<std::uint32_t>(steps.doublings - steps.decided);
  }

  void codesymbol(int symbol) {
    int s = bytesymbol[symbol];
    narrowrange(symboltotals[s - 1], symboltotals[s], reciprocal(symboltotals[0]));
    renormaliseencoder();
    bumpsymbol(s);
  }

  void codeposition(int position) {
    narrowrange(positiontotals[position], positiontotals[position + 1], positiontotals[0]);
    renormaliseencoder();
  }

  void finishtext() {
    ++followbits;
    emitbit(rangelow < quarter ? 0 : 1);
    flushbits();
  }

  // ---- decoder side ----

  // The next `count` bits (0..17), a byte at a time as a bit-at-a-time
  // reader takes them; past the end of the input a byte reads as all ones.
  // Pending bits are the low ones of the last byte taken.
  std::uint32_t readbits(int count) {
    while (inputbitcount < count) {
      int byte = textinput.get();
      if (byte == sourcereader::endofinput && readspastend <= readablepastend) ++readspastend;
      inputbits = inputbits << 8 | (static_cast<std::uint32_t>(byte) & 0xFF);
      inputbitcount += 8;
    }
    inputbitcount -= count;
    return static_cast<std::uint32_t>(inputbits >> inputbitcount) & ((1u << count) - 1);
  }

  // Bit input near the end of the bytes at hand, through readbits.
  struct carefulbits {
    textcoder& coder;
    std::uint32_t take(int count) { return coder.readbits(count); }
  };

  // Bit input with at least `fastmargin` bytes at hand: the bits come from
  // a word loaded big-endian where the next bit stands, whatever their
  // number, without a branch.
  struct fastbits {
    const std::uint8_t* next;  // the byte holding the next bit
    unsigned used;             // its bits already taken (0..7)
    std::uint32_t take(int count) {
      std::uint64_t word;
      std::memcpy(&word, next, sizeof word);
      word = __builtin_bswap64(word) << used;
      used += static_cast<unsigned>(count);
      next += used >> 3;
      used &= 7;
      // Two shifts, so that no count shifts by 64.
      return static_cast<std::uint32_t>((word >> 1) >> (63 - count));
    }
  };
  // A symbol takes bits twice, at most 17 each time: the second word is
  // loaded at most 3 bytes after the first, so 11 bytes at hand suffice.
  static constexpr std::size_t fastmargin = 16;

  // The byte holding pending bits is the last one taken, just before the
  // reader's next byte in the bytes it has at hand.
  fastbits startfast() const {
    assert(inputbitcount == 0 || textinput.data()[-1] == (inputbits & 0xFF));
    return {textinput.data() - (inputbitcount > 0 ? 1 : 0), static_cast<unsigned>(8 - inputbitcount) & 7};
  }
  void endfast(const fastbits& bits) {
    const std::uint8_t* after = bits.next + (bits.used > 0 ? 1 : 0);
    textinput.advance(static_cast<std::size_t>(after - textinput.data()));
    inputbitcount = static_cast<int>(8 - bits.used) & 7;
    inputbits = bits.next[0];
  }

  // The decoder's range and code value, held apart from the coder's other
  // state so that they stay in registers from symbol to symbol.
  struct decoderrange {
    std::uint32_t low = 0;
    std::uint32_t high = top;
    std::uint32_t offset = 0;  // the code value less low
  };

  // Narrows the range to the part from lowstep to highstep above its low
  // end and renormalises; the code offset doubles with it, taking the new
  // bits. The decoder tests its cases in another order (middle half before
  // lower half), which moves its range by half a range on the way but ends
  // each renormalisation in the same place after as many doublings: the end
  // state is the one range that straddles the middle. Since the code value
  // stays within the range whatever bits are read, nothing here wraps.
  template <class bits>
  static void takeinterval(decoderrange& range, bits& input, std::uint32_t highstep, std::uint32_t lowstep) {
    const std::uint32_t offset = range.offset - lowstep;
    const textrange::renormalisation steps = textrange::renormalise(range.low + lowstep, range.low + highstep);
    range.low = steps.low;
    range.high = steps.high;
    range.offset = offset << steps.doublings | input.take(steps.doublings);  // no doubling takes no bit
  }

  // The cumulative value the code value stands for in a model of `total`:
  // floor(((codevalue - rangelow + 1) x total - 1) / range), below total.
  static std::uint32_t cumulativetarget(const decoderrange& range, std::uint32_t total) {
    assert(range.offset < range.high - range.low);
    return ((range.offset + 1) * total - 1) / (range.high - range.low);
  }

  // The slot of the symbol whose interval holds the cumulative value
  // `target`: the lowest slot whose total does not exceed it. Totals do not
  // rise from slot to slot and slot 0's exceeds any target, so the slot is
  // the number of leading totals above the target, counted 32 at a time
  // (the first 32 slots hold 9 of 10 symbols) without a branch within.
  int findsymbolslot(std::uint32_t target) const {
    const __m128i bound = _mm_set1_epi16(static_cast<short>(target));
    for (int k = 0;; k += slotgroup) {
      const auto above = [&](int j) {
        return _mm_cmpgt_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(symboltotals + k + j)), bound);
      };
      const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(above(0), above(8)))) |
                        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(above(16), above(24)))) << 16;
      if (mask != ~0u) return k + std::countr_one(mask);
    }
  }

  template <class bits>
  int takesymbol(decoderrange& range, bits& input) {
    const std::uint32_t width = range.high - range.low;
    const std::uint32_t total = symboltotals[0];
    const reciprocal bytotal(total);
    const int s = findsymbolslot(cumulativetarget(range, total));
    takeinterval(range, input, bytotal.divide(width * symboltotals[s - 1]), bytotal.divide(width * symboltotals[s]));
    const int symbol = symbolbyte[s];
    bumpsymbol(s);
    return symbol;
  }

  template <class bits>
  static int takeposition(decoderrange& range, bits& input) {
    const std::uint32_t width = range.high - range.low;
    const int position = positionslots[cumulativetarget(range, positiontotals[0])];
    takeinterval(range, input, width * positiontotals[position] / positiontotals[0],
                 width * positiontotals[position + 1] / positiontotals[0]);
    return position;
  }
};

std::uint32_t textcoder::encode() {
  resetmodels();
  tree.clear();
  spacefill();
  int s = 0;
  int r = startposition;
  int len = 0;
  bool inputended = false;
  while (len < lookahead) {
    int byte = textinput.get();
    if (byte == sourcereader::endofinput) {
      inputended = true;
      break;
    }
    ringbuffer[r + len++] = static_cast<unsigned char>(byte);
  }
  for (int i = 1; i <= lookahead; ++i) tree.link(r - i);
  tree.link(r);

  // len goes to -1 after an empty input, whose one literal is the byte the
  // ring holds at the start position.
  do {
    int coded = std::min(tree.matchlength, len);
    if (coded < shortestmatch) {
      coded = 1;
      codesymbol(ringbuffer[r]);
    } else {
      codesymbol(lengthsymbolbase + coded);
      codeposition(tree.matchposition - 1);
    }
    int i = 0;
    for (; i < coded && !inputended; ++i) {
      int byte = textinput.get();
      if (byte == sourcereader::endofinput) {
        inputended = true;
        break;
      }
      tree.unlink(s);
      ringbuffer[s] = static_cast<unsigned char>(byte);
      if (s < mirrorlength) ringbuffer[s + textringsize] = static_cast<unsigned char>(byte);
      s = (s + 1) & ringmask;
      r = (r + 1) & ringmask;
      tree.link(r);
    }
    for (; i < coded; ++i) {
      tree.unlink(s);
      s = (s + 1) & ringmask;
      r = (r + 1) & ringmask;
      if (--len != 0) tree.link(r);
    }
  } while (len > 0);
  finishtext();
  return textbytesout;
}

status textcoder::decode() {
  if (textbytesin == 0) return status::ok;
  decoderrange range;
  range.offset = readbits(17);
  resetmodels();
  // The decoder writes into a window that holds the last 4096 bytes before
  // the ones it makes: the ring laid out in order, so that a match is one
  // copy from `distance` bytes back. It starts as the ring does, its byte
  // at 4036 first: zeros up to 4095, then the spaces of 0..4035.
  std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[windowhistory + windowchunk + windowslack]);
  std::memset(window.get(), 0, lookahead);
  std::memset(window.get() + lookahead, ' ', windowhistory - lookahead);
  std::uint8_t* const made = window.get() + windowhistory;
  std::uint8_t* next = made;
  std::uint32_t count = 0;
  const auto restore = [&](auto& input) {
    int symbol = takesymbol(range, input);
    if (symbol < 256) {
      *next++ = static_cast<std::uint8_t>(symbol);
      ++count;
    } else {
      const std::uint32_t distance = static_cast<std::uint32_t>(takeposition(range, input)) + 1;  // 1..4096
      // A damaged stream may ask for more than is owed: never write past the size.
      std::uint32_t length = static_cast<std::uint32_t>(symbol - lengthsymbolbase);
      if (length > textbytesin - count) length = textbytesin - count;
      const std::uint8_t* from = next - distance;
      if (distance >= 16) {
        // In 16-byte pieces, each of bytes already in place, up to 64
        // bytes: the slack takes what goes beyond the match.
        for (std::uint32_t k = 0; k < lookahead; k += 16) std::memcpy(next + k, from + k, 16);
      } else {
        // Byte by byte, as the source runs into the bytes being copied.
        for (std::uint32_t k = 0; k < length; ++k) next[k] = from[k];
      }
      next += length;
      count += length;
    }
    if (next >= made + windowchunk) {
      textoutput.put(made, static_cast<std::size_t>(next - made));
      std::memmove(window.get(), next - windowhistory, windowhistory);
      next = made;
    }
    if (count % restoreprogressstep == 0) host.showprogress(codingpoint::textrestore, count, textbytesin);
  };
  while (count < textbytesin) {
    if (textinput.athand() >= fastmargin) {
      // As many symbols as the bytes at hand surely hold, with no look at
      // the end of the input.
      fastbits input = startfast();
      const std::uint8_t* const last = textinput.data() + (textinput.athand() - fastmargin);
      do restore(input);
      while (count < textbytesin && input.next <= last);
      endfast(input);
    } else {
      carefulbits input{*this};
      restore(input);
      // A stream that ended before the file is damaged: going on would only
      // write bytes decoded from nothing, up to 4 GiB from a few.
      if (readspastend > readablepastend) break;
    }
  }
  textoutput.put(made, static_cast<std::size_t>(next - made));
  textbytesout = count;
  if (textinput.failed()) return status::readfailed;
  if (readspastend > readablepastend) return status::corruptdata;
  return status::ok;
}

// Made for every file: an over-aligned allocation that often fragments the heap.
static_assert(alignof(textcoder) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

}  // namespace

std::uint32_t textencode(sourcereader& input, sinkwriter& output, std::uint32_t packsize, codinghost& host) {
  return std::make_unique<textcoder>(input, output, host, 0, packsize)->encode();
}

status textdecode(sourcereader& input, sinkwriter& output, std::uint32_t originalsize, codinghost& host) {
  return std::make_unique<textcoder>(input, output, host, originalsize, 0)->decode();
}
