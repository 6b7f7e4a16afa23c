// The text coder, both sides: ring buffer and match tree (encoder), the
// adaptive symbol model and the fixed position model, the 17-bit arithmetic
// coder and its bit input and output. All state is process-wide: one text
// coding at a time.
#include "engine/textcoder.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "archive/enginehost.h"
#include "engine/processvalues.h"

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
constexpr std::uint32_t threequarters = 3 * quarter;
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

// The ring, its mirror of the first 59 bytes (so a 60-byte key starting
// anywhere compares without wrapping), and 8 bytes of slack for the
// word-wise comparison, which may look beyond byte 59 but never uses it.
// Positions from 4036 on are never reset: they persist between codings.
unsigned char ringbuffer[textringsize + mirrorlength + 8];

// Match tree: nodes 0..4095 are ring positions, 4096 is none, 4097..4352 roots.
std::uint16_t treeparent[textringsize + 1];
std::uint16_t treeleft[textringsize + 1];
std::uint16_t treeright[textringsize + 1 + 256];
int textmatchlength;
int textmatchposition;

// Symbol model: slots 1..314 in non-increasing count order; slot 0 holds a
// count of 0 that stops the walk in bumpsymbol.
std::uint32_t symbolcounts[symbols + 1];
std::uint32_t symboltotals[symbols + 1];  // [i] = sum of counts of slots i+1..314
std::uint16_t symbolbyte[symbols + 1];    // slot -> symbol
std::uint16_t bytesymbol[symbols];        // symbol -> slot

std::uint32_t rangelow;
std::uint32_t rangehigh;
std::uint32_t codevalue;
std::uint32_t followbits;

std::FILE* textinput;
std::FILE* textoutput;
std::uint32_t textbytesin;
std::uint32_t textbytesout;

// Bit output: bits gather in outputbyte, most significant first.
std::uint32_t outputbyte;
int outputbitsleft;
// Bit input.
std::uint32_t inputbyte;
int inputbitsleft;
int readspastend;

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

inline std::uint64_t loadword(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The number of equal leading bytes of two 60-byte strings whose byte 0 is
// known to be equal (1..60), and in `sign` the sign of the first difference.
inline int equalprefix(const unsigned char* key, const unsigned char* node, int& sign) {
  static_assert(std::endian::native == std::endian::little);
  for (int i = 1; i < lookahead; i += 8) {
    std::uint64_t difference = loadword(key + i) ^ loadword(node + i);
    if (difference != 0) {
      int first = i + std::countr_zero(difference) / 8;
      if (first >= lookahead) return lookahead;
      sign = key[first] - node[first];
      return first;
    }
  }
  return lookahead;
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
  for (;;) {
    if (sign >= 0) {
      if (treeright[p] == none) {
        treeright[p] = static_cast<std::uint16_t>(r);
        treeparent[r] = static_cast<std::uint16_t>(p);
        return;
      }
      p = treeright[p];
    } else {
      if (treeleft[p] == none) {
        treeleft[p] = static_cast<std::uint16_t>(r);
        treeparent[r] = static_cast<std::uint16_t>(p);
        return;
      }
      p = treeleft[p];
    }
    int equal = equalprefix(key, &ringbuffer[p], sign);
    if (equal >= shortestmatch) {
      int distance = (r - p) & ringmask;
      if (equal > textmatchlength) {
        textmatchposition = distance;
        textmatchlength = equal;
        if (equal >= lookahead) break;
      } else if (equal == textmatchlength && distance < textmatchposition) {
        textmatchposition = distance;
      }
    }
  }
  treeparent[r] = treeparent[p];
  treeleft[r] = treeleft[p];
  treeright[r] = treeright[p];
  treeparent[treeleft[p]] = static_cast<std::uint16_t>(r);
  treeparent[treeright[p]] = static_cast<std::uint16_t>(r);
  int parent = treeparent[p];
  if (treeright[parent] == p)
    treeright[parent] = static_cast<std::uint16_t>(r);
  else
    treeleft[parent] = static_cast<std::uint16_t>(r);
  treeparent[p] = none;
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
  int parent = treeparent[p];
  treeparent[q] = static_cast<std::uint16_t>(parent);
  // Roots have only right children, so a root parent never reaches treeleft.
  if (treeright[parent] == p)
    treeright[parent] = static_cast<std::uint16_t>(q);
  else
    treeleft[parent] = static_cast<std::uint16_t>(q);
  treeparent[p] = none;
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

void putbyte() {
  putc_unlocked(static_cast<int>(outputbyte), textoutput);
  outputbyte = 0;
  outputbitsleft = 8;
  ++textbytesout;
  if (textbytesout % outputprogressstep == 0) {
    long position = std::ftell(textinput);
    host().showprogress(hostpoint::textoutput, position < 0 ? 0 : static_cast<std::uint64_t>(position),
                        packsize, textbytesout);
  }
}

inline void writebit(std::uint32_t bit) {
  outputbyte = outputbyte << 1 | bit;
  if (--outputbitsleft == 0) putbyte();
}

// One decided bit, then the opposite bits held back while the range
// straddled the middle.
inline void emitbit(std::uint32_t bit) {
  writebit(bit);
  for (; followbits > 0; --followbits) writebit(bit ^ 1);
}

// Zero bits to complete a started byte; a byte with no bit started is not written.
void flushbits() {
  for (int i = 0; i < 7; ++i) writebit(0);
}

inline void narrowrange(std::uint32_t upper, std::uint32_t lower, std::uint32_t total) {
  std::uint32_t range = rangehigh - rangelow;
  rangehigh = rangelow + range * upper / total;
  rangelow = rangelow + range * lower / total;
}

inline void renormaliseencoder() {
  for (;;) {
    if (rangehigh <= half) {
      emitbit(0);
    } else if (rangelow >= half) {
      emitbit(1);
      rangelow -= half;
      rangehigh -= half;
    } else if (rangelow >= quarter && rangehigh <= threequarters) {
      ++followbits;
      rangelow -= quarter;
      rangehigh -= quarter;
    } else {
      return;
    }
    rangelow *= 2;
    rangehigh *= 2;
  }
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

inline std::uint32_t readbit() {
  if (inputbitsleft == 0) {
    int byte = getc_unlocked(textinput);
    if (byte == EOF) ++readspastend;
    // Past the end the byte reads as all ones.
    inputbyte = static_cast<std::uint32_t>(byte);
    inputbitsleft = 8;
  }
  --inputbitsleft;
  return inputbyte >> inputbitsleft & 1;
}

void primedecoder() {
  for (int i = 0; i < 17; ++i) codevalue = 2 * codevalue + readbit();
}

// The decoder keeps rangelow <= codevalue < rangehigh whatever bits it reads,
// so the subtractions below never wrap.
inline void renormalisedecoder() {
  for (;;) {
    if (rangelow >= half) {
      codevalue -= half;
      rangelow -= half;
      rangehigh -= half;
    } else if (rangelow >= quarter && rangehigh <= threequarters) {
      codevalue -= quarter;
      rangelow -= quarter;
      rangehigh -= quarter;
    } else if (rangehigh > half) {
      return;
    }
    rangelow *= 2;
    rangehigh *= 2;
    codevalue = 2 * codevalue + readbit();
  }
}

inline std::uint32_t cumulativetarget(std::uint32_t total) {
  assert(rangelow <= codevalue && codevalue < rangehigh);
  return ((codevalue - rangelow + 1) * total - 1) / (rangehigh - rangelow);
}

// The lowest index i in 1..last with totals[i] <= x (totals non-increasing).
inline int lowestatmost(const std::uint32_t* totals, int last, std::uint32_t x) {
  int i = 1, j = last;
  while (i < j) {
    int k = (i + j) / 2;
    if (totals[k] > x)
      i = k + 1;
    else
      j = k;
  }
  return i;
}

int findsymbolslot(std::uint32_t x) { return lowestatmost(symboltotals, symbols, x); }

int findpositionslot(std::uint32_t x) { return lowestatmost(positiontotals.data(), textringsize, x) - 1; }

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

void startcoding(std::FILE* input, std::FILE* output, std::uint32_t sizein) {
  textinput = input;
  textoutput = output;
  textbytesin = sizein;
  textbytesout = 0;
  rangelow = 0;
  rangehigh = top;
  codevalue = 0;
  followbits = 0;
  outputbyte = 0;
  outputbitsleft = 8;
  inputbitsleft = 0;
  readspastend = 0;
}

}  // namespace

std::uint32_t textencode(std::FILE* input, std::FILE* output) {
  startcoding(input, output, 0);
  resetmodels();
  cleartree();
  spacefill();
  int s = 0;
  int r = startposition;
  int len = 0;
  bool inputended = false;
  while (len < lookahead) {
    int byte = getc_unlocked(textinput);
    if (byte == EOF) {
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
      int byte = getc_unlocked(textinput);
      if (byte == EOF) {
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

status textdecode(std::FILE* input, std::FILE* output, std::uint32_t originalsize) {
  startcoding(input, output, originalsize);
  if (textbytesin == 0) return status::ok;
  primedecoder();
  resetmodels();
  spacefill();
  int r = startposition;
  std::uint32_t count = 0;
  while (count < textbytesin) {
    int symbol = takesymbol();
    if (symbol < 256) {
      putc_unlocked(symbol, textoutput);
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
        putc_unlocked(byte, textoutput);
        ringbuffer[r] = byte;
        r = (r + 1) & ringmask;
      }
      count += length;
    }
    if (count % restoreprogressstep == 0) host().showprogress(hostpoint::textrestore, count, textbytesin);
  }
  textbytesout = count;
  if (std::ferror(textinput) || std::ferror(textoutput)) return status::ioerror;
  if (readspastend > readablepastend) return status::corrupt;
  return status::ok;
}

void resettextstate() { std::memset(ringbuffer, 0, sizeof ringbuffer); }
