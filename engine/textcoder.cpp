// The text coder, both sides: ring buffer and match tree (encoder), the
// adaptive symbol model and the fixed position model, the 17-bit arithmetic
// coder and its bit input and output. Each coding has a coder object of its
// own, made for it and starting from the same state.
#include "engine/textcoder.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <memory>

namespace {

constexpr int ringmask = textringsize - 1;
constexpr int lookahead = 60;                            // longest match, bytes read ahead
constexpr int mirrorlength = lookahead - 1;              // ring bytes repeated after its end
constexpr int shortestmatch = 3;
constexpr int none = textringsize;                       // a missing tree node
constexpr int startposition = textringsize - lookahead;  // 4036
constexpr int symbols = 314;                             // 256 bytes, then lengths 3..60
constexpr int lengthsymbolbase = 253;                    // symbol = 253 + length
constexpr int firstroot = textringsize + 1;              // root of the tree of byte b: 4097 + b
constexpr std::uint32_t countlimit = 32767;
constexpr std::uint32_t quarter = 32768;
constexpr std::uint32_t half = 2 * quarter;
constexpr std::uint32_t top = 4 * quarter;
constexpr std::uint32_t outputprogressstep = 1024;
constexpr std::uint32_t restoreprogressstep = 4096;
// The decoder reads 17 bits ahead while the encoder ends with 2 bits and
// padding: a whole stream is never read more than 2 bytes past its end.
constexpr int readablepastend = 2;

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
  // anywhere compares without wrapping), and 8 bytes of slack for the
  // word-wise comparison, which may look beyond byte 59 but never uses it.
  // Every coding starts with zeros from position 4036 on, which the encoder's
  // comparisons beyond the end of a short input see.
  unsigned char ringbuffer[textringsize + mirrorlength + 8] = {};

  // Match tree: nodes 0..4095 are ring positions, 4096 is none, 4097..4352 roots.
  std::uint16_t treeparent[textringsize + 1] = {};
  std::uint16_t treeleft[textringsize + 1] = {};
  std::uint16_t treeright[textringsize + 1 + 256] = {};
  int textmatchlength = 0;
  int textmatchposition = 0;

  // Symbol model: slots 1..314 in non-increasing count order; slot 0 holds a
  // count of 0 that stops the walk in bumpsymbol.
  std::uint32_t symbolcounts[symbols + 1] = {};
  std::uint32_t symboltotals[symbols + 1] = {};  // [i] = sum of counts of slots i+1..314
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

  void cleartree() {
    for (int i = firstroot; i < firstroot + 256; ++i) treeright[i] = none;
    for (int i = 0; i < textringsize; ++i) treeparent[i] = none;
  }

  void spacefill() { std::memset(ringbuffer, ' ', startposition); }

  static std::uint64_t loadword(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  // The number of equal leading bytes of two 60-byte strings whose byte 0 is
  // known to be equal (1..60), and in `sign` the sign of the first difference.
  static int equalprefix(const unsigned char* key, const unsigned char* node, int& sign) {
    static_assert(std::endian::native == std::endian::little);
    for (int i = 1; i < lookahead; i += 8) {
      std::uint64_t keyword = loadword(key + i);
      std::uint64_t nodeword = loadword(node + i);
      if (keyword != nodeword) {
        int first = i + std::countr_zero(keyword ^ nodeword) / 8;
        if (first >= lookahead) return lookahead;
        // Byte-swapped, the words compare as their bytes do from the first.
        sign = __builtin_bswap64(keyword) > __builtin_bswap64(nodeword) ? 1 : -1;
        return first;
      }
    }
    return lookahead;
  }

  // Hangs q (a node or none) where p hangs under its parent and takes p out of
  // the tree.
  void takeplace(int p, int q) {
    int parent = treeparent[p];
    treeparent[q] = static_cast<std::uint16_t>(parent);
    // Roots have only right children, so a root parent never reaches treeleft.
    if (treeright[parent] == p)
      treeright[parent] = static_cast<std::uint16_t>(q);
    else
      treeleft[parent] = static_cast<std::uint16_t>(q);
    treeparent[p] = none;
  }

  // Inserts ring position r into the tree of its first byte. Sets
  // textmatchlength and textmatchposition to the longest match met on the way
  // (the nearest of equally long ones); a full 60-byte match ends the search at
  // once and r takes that node's place.
  void linknode(int r) {
    const unsigned char* key = &ringbuffer[r];
    int p = firstroot + key[0];
    int sign = 1;
    treeleft[r] = treeright[r] = none;
    textmatchlength = 0;
    // The side to go down is chosen by data rather than by a branch: it
    // follows the order of the strings and is as good as unpredictable.
    for (;;) {
      std::uint16_t* side = sign >= 0 ? treeright : treeleft;
      if (side[p] == none) {
        side[p] = static_cast<std::uint16_t>(r);
        treeparent[r] = static_cast<std::uint16_t>(p);
        return;
      }
      p = side[p];
      int equal = equalprefix(key, &ringbuffer[p], sign);
      // textmatchlength is 0 or at least 3, so equal > 2 and equal == 0 never meet.
      int distance = (r - p) & ringmask;
      if (equal > (textmatchlength > 0 ? textmatchlength : shortestmatch - 1)) {
        textmatchposition = distance;
        textmatchlength = equal;
        if (equal >= lookahead) break;
      } else if (equal == textmatchlength && distance < textmatchposition) {
        textmatchposition = distance;
      }
    }
    treeleft[r] = treeleft[p];
    treeright[r] = treeright[p];
    treeparent[treeleft[p]] = static_cast<std::uint16_t>(r);
    treeparent[treeright[p]] = static_cast<std::uint16_t>(r);
    takeplace(p, r);
  }

  // Removes ring position p from the tree; nothing when it is not in it.
  void unlinknode(int p) {
    if (treeparent[p] == none) return;
    int q;
    if (treeright[p] == none) {
      q = treeleft[p];
    } else if (treeleft[p] == none) {
      q = treeright[p];
    } else {
      q = treeleft[p];
      if (treeright[q] != none) {
        do q = treeright[q];
        while (treeright[q] != none);
        treeright[treeparent[q]] = treeleft[q];
        treeparent[treeleft[q]] = treeparent[q];
        treeleft[q] = treeleft[p];
        treeparent[treeleft[p]] = static_cast<std::uint16_t>(q);
      }
      treeright[q] = treeright[p];
      treeparent[treeright[p]] = static_cast<std::uint16_t>(q);
    }
    takeplace(p, q);
  }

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
    int i = s;
    while (symbolcounts[i] == symbolcounts[i - 1]) --i;
    if (i < s) {
      std::uint16_t moved = symbolbyte[i];
      std::uint16_t bumped = symbolbyte[s];
      symbolbyte[i] = bumped;
      symbolbyte[s] = moved;
      bytesymbol[moved] = static_cast<std::uint16_t>(s);
      bytesymbol[bumped] = static_cast<std::uint16_t>(i);
    }
    ++symbolcounts[i];
    while (--i >= 0) ++symboltotals[i];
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

  void narrowrange(std::uint32_t upper, std::uint32_t lower, std::uint32_t total) {
    std::uint32_t range = rangehigh - rangelow;
    rangehigh = rangelow + range * upper / total;
    rangelow = rangelow + range * lower / total;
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
    steps.decided = std::countl_zero((low ^ last) << 15 | 1u << 14);
    if (steps.decided > 0) {
      steps.decidedbits = low >> (17 - steps.decided);
      low = low << steps.decided & (top - 1);
      last = (last << steps.decided | ((1u << steps.decided) - 1)) & (top - 1);
    }
    steps.undecided = std::countl_one((low & ~last) << 16);
    if (steps.undecided > 0) {
      low = low << steps.undecided & (half - 1);
      last = half | ((last << steps.undecided | ((1u << steps.undecided) - 1)) & (half - 1));
    }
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
    narrowrange(symboltotals[s - 1], symboltotals[s], symboltotals[0]);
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
    if (doublings > 0) codevalue = rangelow + (offset << doublings | readbits(doublings));
  }

  std::uint32_t cumulativetarget(std::uint32_t total) {
    assert(rangelow <= codevalue && codevalue < rangehigh);
    return ((codevalue - rangelow + 1) * total - 1) / (rangehigh - rangelow);
  }

  // The lowest slot whose total above it does not exceed x.
  int findsymbolslot(std::uint32_t x) {
    int i = 1, j = symbols;
    while (i < j) {
      int k = (i + j) / 2;
      bool above = symboltotals[k] > x;
      i = above ? k + 1 : i;
      j = above ? j : k;
    }
    return i;
  }

  static int findpositionslot(std::uint32_t x) { return positionslots[x]; }

  int takesymbol() {
    int s = findsymbolslot(cumulativetarget(symboltotals[0]));
    narrowrange(symboltotals[s - 1], symboltotals[s], symboltotals[0]);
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
  cleartree();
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
  for (int i = 1; i <= lookahead; ++i) linknode(r - i);
  linknode(r);

  // len goes to -1 after an empty input, whose one literal is the byte the
  // ring holds at the start position.
  do {
    if (textmatchlength > len) textmatchlength = len;
    if (textmatchlength < shortestmatch) {
      textmatchlength = 1;
      codesymbol(ringbuffer[r]);
    } else {
      codesymbol(lengthsymbolbase + textmatchlength);
      codeposition(textmatchposition - 1);
    }
    int coded = textmatchlength;
    int i = 0;
    for (; i < coded && !inputended; ++i) {
      int byte = textinput.get();
      if (byte == sourcereader::endofinput) {
        inputended = true;
        break;
      }
      unlinknode(s);
      ringbuffer[s] = static_cast<unsigned char>(byte);
      if (s < mirrorlength) ringbuffer[s + textringsize] = static_cast<unsigned char>(byte);
      s = (s + 1) & ringmask;
      r = (r + 1) & ringmask;
      linknode(r);
    }
    for (; i < coded; ++i) {
      unlinknode(s);
      s = (s + 1) & ringmask;
      r = (r + 1) & ringmask;
      if (--len != 0) linknode(r);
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
      for (std::uint32_t k = 0; k < length; ++k) {
        unsigned char byte = ringbuffer[(from + static_cast<int>(k)) & ringmask];
        textoutput.put(byte);
        ringbuffer[r] = byte;
        r = (r + 1) & ringmask;
      }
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
