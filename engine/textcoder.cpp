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

#include "engine/textmatchtree.h"

namespace {

constexpr int ringmask = textringsize - 1;
constexpr int lookahead = textmatchtree::lookahead;      // longest match, bytes read ahead
constexpr int mirrorlength = lookahead - 1;              // ring bytes repeated after its end
constexpr int shortestmatch = textmatchtree::shortestmatch;
constexpr int startposition = textringsize - lookahead;  // 4036
constexpr int symbols = 314;                             // 256 bytes, then lengths 3..60
constexpr int lengthsymbolbase = 253;                    // symbol = 253 + length
constexpr std::uint32_t countlimit = 32767;
constexpr std::uint32_t quarter = 32768;
constexpr std::uint32_t half = 2 * quarter;
constexpr std::uint32_t top = 4 * quarter;
constexpr std::uint32_t outputprogressstep = 1024;
constexpr std::uint32_t restoreprogressstep = 4096;
// The decoder reads 17 bits ahead while the encoder ends with 2 bits and
// padding: a whole stream is never read more than 2 bytes past its end.
constexpr int readablepastend = 2;

static_assert(textmatchtree::ringsize == textringsize);
static_assert(positiontotals[0] == 28568);
static_assert(positiontotals[0] - positiontotals[1] == 49);
static_assert(positiontotals[textringsize - 1] - positiontotals[textringsize] == 2);
// Halving at 32767 keeps the coder's products within 32 bits.
static_assert(std::uint64_t{top} * countlimit < (std::uint64_t{1} << 32));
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
  // count of 0 that stops the walk in bumpsymbol.
  std::uint32_t symbolcounts[symbols + 1] = {};
  // [i] = sum of counts of slots i+1..314; zeros after slot 314 for the
  // slot search, which looks up to 7 slots ahead.
  std::uint32_t symboltotals[symbols + 1 + 7] = {};
  std::uint16_t symbolbyte[symbols + 1] = {};    // slot -> symbol
  std::uint16_t bytesymbol[symbols] = {};        // symbol -> slot

  std::uint32_t rangelow = 0;
  std::uint32_t rangehigh = top;
  std::uint32_t codevalue = 0;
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
        symboltotals[i] = total;
        symbolcounts[i] = (symbolcounts[i] + 1) / 2;
        total += symbolcounts[i];
      }
      symboltotals[0] = total;
    }
    // Counts do not rise from slot to slot, so slot i - 8 holding the same
    // count means the 8 slots below i all do.
    const std::uint32_t count = symbolcounts[s];
    int i = s;
    while (i > 8 && symbolcounts[i - 8] == count) i -= 8;
    while (symbolcounts[i - 1] == count) --i;
    if (i < s) {
      std::uint16_t moved = symbolbyte[i];
      std::uint16_t bumped = symbolbyte[s];
      symbolbyte[i] = bumped;
      symbolbyte[s] = moved;
      bytesymbol[moved] = static_cast<std::uint16_t>(s);
      bytesymbol[bumped] = static_cast<std::uint16_t>(i);
    }
    ++symbolcounts[i];
    for (int j = 0; j < i; ++j) ++symboltotals[j];
  }

  // ---- encoder side ----

  void putbyte(std::uint32_t byte) {
    textoutput.put(static_cast<std::uint8_t>(byte));
    ++textbytesout;
    if (textbytesout % outputprogressstep == 0)
      host.showprogress(codingpoint::textoutput, textinput.position(), packsize, textbytesout);
  }

  // Appends the low `count` bits of `bits` (count 1..32), most significant first.
  void writebits(std::uint32_t bits, int count) {
    outputbits = outputbits << count | bits;
    outputbitcount += count;
    while (outputbitcount >= 8) {
      outputbitcount -= 8;
      putbyte(static_cast<std::uint32_t>(outputbits >> outputbitcount) & 0xFF);
    }
  }

  void writebit(std::uint32_t bit) { writebits(bit, 1); }

  // One decided bit, then the opposite bits held back while the range
  // straddled the middle.
  void emitbit(std::uint32_t bit) {
    writebit(bit);
    const std::uint32_t opposite = bit - 1;  // all ones after a 0, zeros after a 1
    while (followbits > 0) {
      int count = followbits < 32 ? static_cast<int>(followbits) : 32;
      writebits(opposite >> (32 - count), count);
      followbits -= static_cast<std::uint32_t>(count);
    }
  }

  // Zero bits to complete a started byte; a byte with no bit started is not written.
  void flushbits() { writebits(0, 7); }

  // The symbol model's total changes with every symbol but is known before
  // the symbol is: dividing by it through its reciprocal keeps the division
  // off the path from one symbol to the next. floor(x * m / 2^47) with m =
  // ceil(2^47 / d) is floor(x / d) for every x below 2^32 and d below 2^15,
  // as m * d - 2^47 < d <= 2^(47 - 32).
  struct reciprocal {
    static constexpr int shift = 47;
    explicit reciprocal(std::uint32_t d) : multiplier(((std::uint64_t{1} << shift) + d - 1) / d) {}
    std::uint32_t divide(std::uint32_t x) const {
      return static_cast<std::uint32_t>((static_cast<unsigned __int128>(x) * multiplier) >> shift);
    }
    std::uint64_t multiplier;
  };
  static_assert(countlimit < (1u << 15));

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

  // Renormalising doubles the range until it straddles the middle without
  // lying inside the middle half. The steps come in two runs, found at once
  // instead of bit by bit: first one step for each leading bit that low and
  // high - 1 share (that bit is decided: range below or above the middle),
  // then one step for each following position where low has a 1 and high - 1
  // a 0 (range inside the middle half: the bit is not decided yet, but the
  // next decided bit will be followed by its opposite). A middle-half step
  // leaves the range straddling the middle, so no decided bit follows one.
  // Both runs together never exceed 17 steps, as the range is at least 1.
  struct renormalisation {
    int decided;    // leading shared bits of low and high - 1
    int undecided;  // middle-half steps after them
    std::uint32_t decidedbits;
  };

  renormalisation renormalise() {
    std::uint32_t low = rangelow;
    std::uint32_t last = rangehigh - 1;
    renormalisation steps{};
    // Without branches: a run of no steps leaves the values as they are.
    steps.decided = std::countl_zero((low ^ last) << 15 | 1u << 14);
    steps.decidedbits = low >> (17 - steps.decided);
    low = low << steps.decided & (top - 1);
    last = (last << steps.decided | ((1u << steps.decided) - 1)) & (top - 1);
    steps.undecided = std::countl_one((low & ~last) << 16);
    const std::uint32_t middlelow = low << steps.undecided & (half - 1);
    const std::uint32_t middlelast = half | ((last << steps.undecided | ((1u << steps.undecided) - 1)) & (half - 1));
    low = steps.undecided > 0 ? middlelow : low;
    last = steps.undecided > 0 ? middlelast : last;
    rangelow = low;
    rangehigh = last + 1;
    return steps;
  }

  void renormaliseencoder() {
    renormalisation steps = renormalise();
    if (steps.decided > 0) {
      emitbit(steps.decidedbits >> (steps.decided - 1));
      if (steps.decided > 1) writebits(steps.decidedbits & ((1u << (steps.decided - 1)) - 1), steps.decided - 1);
    }
    followbits += static_cast<std::uint32_t>(steps.undecided);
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

  // The next `count` bits (1..17). Past the end of the input a byte reads as all ones.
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

  void primedecoder() { codevalue = readbits(17); }

  // The decoder tests its cases in another order (middle half before lower
  // half), which moves its range by half a range on the way but ends each
  // renormalisation in the same place after as many doublings: the end
  // state is the one range that straddles the middle. codevalue keeps its
  // offset from rangelow, doubled, with the new bits behind it; since
  // rangelow <= codevalue < rangehigh holds whatever bits are read, nothing
  // here wraps.
  void renormalisedecoder() {
    std::uint32_t offset = codevalue - rangelow;
    renormalisation steps = renormalise();
    int doublings = steps.decided + steps.undecided;
    codevalue = rangelow + (offset << doublings | readbits(doublings));  // no doubling reads no bit
  }

  std::uint32_t cumulativetarget(std::uint32_t total) {
    assert(rangelow <= codevalue && codevalue < rangehigh);
    return ((codevalue - rangelow + 1) * total - 1) / (rangehigh - rangelow);
  }

  // The slot of the symbol whose interval holds codevalue: the lowest slot
  // whose total above it does not exceed the cumulative target
  // floor(((codevalue - rangelow + 1) x total - 1) / range), found without
  // dividing, as t <= that target exactly when t x range <= (codevalue -
  // rangelow + 1) x total - 1 (both below 2^32). The search goes from slot 1
  // on, where the frequent symbols stand; totals do not rise from slot to
  // slot, so slot k + 7 above the target means the 8 slots from k all are,
  // and the zeros from slot 314 on end it.
  int findsymbolslot() {
    assert(rangelow <= codevalue && codevalue < rangehigh);
    const std::uint32_t range = rangehigh - rangelow;
    const std::uint32_t scaled = (codevalue - rangelow + 1) * symboltotals[0] - 1;
    // The first 8 slots one by one, as most symbols stand there; further
    // on, groups of 8 and a count within the group, as how far the search
    // goes there is as good as unpredictable.
    for (int k = 1; k <= 8; ++k)
      if (symboltotals[k] * range <= scaled) return k;
    int k = 9;
    while (symboltotals[k + 7] * range > scaled) k += 8;
    int above = 0;
    for (int j = 0; j < 7; ++j) above += symboltotals[k + j] * range > scaled;
    return k + above;
  }

  static int findpositionslot(std::uint32_t x) { return positionslots[x]; }

  int takesymbol() {
    const reciprocal total(symboltotals[0]);
    int s = findsymbolslot();
    narrowrange(symboltotals[s - 1], symboltotals[s], total);
    renormalisedecoder();
    int symbol = symbolbyte[s];
    bumpsymbol(s);
    return symbol;
  }

  int takeposition() {
    int position = findpositionslot(cumulativetarget(positiontotals[0]));
    narrowrange(positiontotals[position], positiontotals[position + 1], positiontotals[0]);
    renormalisedecoder();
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
  primedecoder();
  resetmodels();
  spacefill();
  int r = startposition;
  std::uint32_t count = 0;
  while (count < textbytesin) {
    int symbol = takesymbol();
    if (symbol < 256) {
      textoutput.put(static_cast<std::uint8_t>(symbol));
      ringbuffer[r] = static_cast<unsigned char>(symbol);
      r = (r + 1) & ringmask;
      ++count;
    } else {
      int from = (r - takeposition() - 1) & ringmask;
      // A damaged stream may ask for more than is owed: never write past the size.
      std::uint32_t length = static_cast<std::uint32_t>(symbol - lengthsymbolbase);
      if (length > textbytesin - count) length = textbytesin - count;
      // Byte by byte, as the source may run into the bytes being copied.
      std::uint8_t copied[lookahead];
      for (std::uint32_t k = 0; k < length; ++k) {
        unsigned char byte = ringbuffer[(from + static_cast<int>(k)) & ringmask];
        copied[k] = byte;
        ringbuffer[r] = byte;
        r = (r + 1) & ringmask;
      }
      textoutput.put(copied, length);
      count += length;
    }
    if (count % restoreprogressstep == 0) host.showprogress(codingpoint::textrestore, count, textbytesin);
    // A stream that ended before the file is damaged: going on would only
    // write bytes decoded from nothing, up to 4 GiB from a few.
    if (readspastend > readablepastend) break;
  }
  textbytesout = count;
  if (textinput.failed()) return status::readfailed;
  if (readspastend > readablepastend) return status::corruptdata;
  return status::ok;
}

}  // namespace

std::uint32_t textencode(sourcereader& input, sinkwriter& output, std::uint32_t packsize, codinghost& host) {
  return std::make_unique<textcoder>(input, output, host, 0, packsize)->encode();
}

status textdecode(sourcereader& input, sinkwriter& output, std::uint32_t originalsize, codinghost& host) {
  return std::make_unique<textcoder>(input, output, host, originalsize, 0)->decode();
}
