// The runs model, sub-model 0 of `modelled`: a block as runs of equal,
// ascending and descending bytes, a frequent-byte set, a small-value set, a
// run continuation past the block, and the literals no structure covers
// (coded in runsliterals.cpp). Compressor cost and code, then the decoder.
#include <algorithm>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"
#include "engine/runsliterals.h"

namespace {

// Values of runmarks: a first position, then its further positions.
enum : std::uint8_t {
  literalmark = 0,
  samefirst = 3,
  samefurther = 4,
  ascendingfirst = 5,
  ascendingfurther = 6,
  descendingfirst = 7,
  descendingfurther = 8,
  frequentfirst = 13,
  frequentfurther = 14,
  smallfirst = 15,
  smallfurther = 16,
};

constexpr std::uint32_t shortestrun = 4;
constexpr std::uint32_t lastrunstart = 60;
constexpr std::uint32_t frequentminimum = 8;
constexpr std::uint32_t frequentbitmapminimum = 20;  // from here the set goes as a bitmap
constexpr std::uint32_t smallvaluelimit = 10;         // small values are 0..9
constexpr std::uint32_t smallminimum = 20;
constexpr std::uint32_t refusalblocks = 8192;  // text blocks past this many may be refused
constexpr std::uint32_t refusaldistinct = 16;
constexpr std::uint32_t notdecoded = 256;

bool inrun(std::uint8_t mark) { return mark >= samefirst && mark <= descendingfurther; }
bool startsrun(std::uint8_t mark) { return mark == samefirst || mark == ascendingfirst || mark == descendingfirst; }
bool infrequentset(std::uint8_t mark) { return mark == frequentfirst || mark == frequentfurther; }
bool insmallset(std::uint8_t mark) { return mark == smallfirst || mark == smallfurther; }

bool istextbyte(std::uint8_t value) { return value == 10 || value == 12 || value == 13 || (value >= 32 && value <= 127); }

std::uint32_t lengthbits(std::uint32_t length) { return length == 4 ? 1 : length == 5 ? 2 : 8; }

// A continuation of r bytes: 6 bits up to 63, then an escape of six 1 bits
// and 8 bits up to 318, then fourteen 1 bits and 32 bits.
constexpr std::uint32_t continuationshort = 63, continuationmedium = 318;
std::uint32_t continuationbits(std::uint32_t r) {
  return r == 0 ? 1 : r <= continuationshort ? 7 : r <= continuationmedium ? 15 : 47;
}

// The frequent-byte set as a list of n < 20 positions: the count code, the
// positions in pairs of 11 bits, an odd last one in 6 bits.
std::uint32_t frequentlistbits(std::uint32_t n) { return (n < 12 ? 3 : 4) + 11 * (n / 2) + (n % 2 ? 6 : 0); }

// The small values, three digits to 10 bits, two to 7, one to 4.
std::uint32_t smallvaluebits(std::uint32_t c) { return 10 * (c / 3) + (c % 3 == 2 ? 7 : c % 3 == 1 ? 4 : 0); }

// Position pair codes: the pairs p < q in order of p, then q, numbered from 1.
// T(p) is the code of the pair (p, p + 1); T(63) = 2017 is one past the last.
constexpr std::uint32_t pairstart(std::uint32_t p) { return 1 + 63 * p - p * (p - 1) / 2; }
constexpr std::uint32_t paircode(std::uint32_t p, std::uint32_t q) { return pairstart(p) - 1 + (q - p); }
static_assert(pairstart(0) == 1 && pairstart(1) == 64 && pairstart(2) == 126 && pairstart(3) == 187);
static_assert(paircode(0, 1) == 1 && paircode(62, 63) == 2016 && pairstart(63) == 2017);

bool endsinequalbytes(const std::uint8_t* block) {
  return block[60] == block[61] && block[61] == block[62] && block[62] == block[63];
}

// ---- Compressor ----

bool refused(const kavrel& coder) {
  if (!coder.noprobability || coder.blocknumber <= refusalblocks) return false;
  if (!std::all_of(coder.block, coder.block + 64, istextbyte)) return false;
  bool seen[256] = {};
  std::uint32_t distinct = 0;
  for (std::uint8_t value : coder.block)
    if (!seen[value]) {
      seen[value] = true;
      ++distinct;
    }
  return distinct > refusaldistinct;
}

void marksamebyteruns(kavrel& coder) {
  const std::uint8_t* block = coder.block;
  for (std::uint32_t i = 0; i <= lastrunstart;) {
    std::uint32_t length = 1;
    if (block[i] == block[i + 1] && block[i + 1] == block[i + 2]) {
      while (i + length < 64 && block[i + length] == block[i]) ++length;
      if (length >= shortestrun) {
        coder.runs.runmarks[i] = samefirst;
        std::fill(coder.runs.runmarks + i + 1, coder.runs.runmarks + i + length, samefurther);
      }
    }
    i += length;
  }
}

// Ascending (step +1) or descending (step -1) runs over unmarked positions;
// 255 is not followed by 0, nor 0 by 255.
void markslopes(kavrel& coder, int step, std::uint8_t first, std::uint8_t further) {
  const std::uint8_t* block = coder.block;
  std::uint8_t* marks = coder.runs.runmarks;
  auto follows = [&](std::uint32_t j) { return int{block[j]} == int{block[j - 1]} + step; };
  for (std::uint32_t i = 0; i <= lastrunstart;) {
    std::uint32_t length = 1;
    if (follows(i + 1) && follows(i + 2) && follows(i + 3) &&
        std::all_of(marks + i, marks + i + 4, [](std::uint8_t mark) { return mark == literalmark; })) {
      marks[i] = first;
      for (std::uint32_t j = i + 1; j < 64 && follows(j) && marks[j] == literalmark; ++j) {
        marks[j] = further;
        ++length;
      }
    }
    i += length;
  }
}

// Marks every unmarked position that passes the test: the first with first,
// the others with further.
template <class test>
void markset(kavrel& coder, std::uint8_t first, std::uint8_t further, test belongs) {
  std::uint8_t mark = first;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (coder.runs.runmarks[i] == literalmark && belongs(coder.block[i])) {
      coder.runs.runmarks[i] = mark;
      mark = further;
    }
}

// The most frequent value of the unmarked positions, the lowest on ties,
// found while counting: a value takes the lead when its count passes the
// leader's, or reaches it from below the leader's value.
void markfrequentset(kavrel& coder) {
  std::uint8_t counts[256] = {};
  std::uint32_t best = 0;
  std::uint8_t value = 0;
  for (std::uint32_t i = 0; i < 64; ++i) {
    if (coder.runs.runmarks[i] != literalmark) continue;
    std::uint8_t byte = coder.block[i];
    std::uint32_t count = ++counts[byte];
    if (count > best || (count == best && byte < value)) {
      best = count;
      value = byte;
    }
  }
  if (best >= frequentminimum)
    markset(coder, frequentfirst, frequentfurther, [value](std::uint8_t byte) { return byte == value; });
}

void marksmallset(kavrel& coder) {
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (coder.runs.runmarks[i] == literalmark && coder.block[i] < smallvaluelimit) ++count;
  if (count >= smallminimum)
    markset(coder, smallfirst, smallfurther, [](std::uint8_t byte) { return byte < smallvaluelimit; });
}

// Length of the run that starts at i (its first mark there).
std::uint32_t runlength(const kavrel& coder, std::uint32_t i) {
  std::uint8_t further = coder.runs.runmarks[i] + 1;
  std::uint32_t length = 1;
  while (i + length < 64 && coder.runs.runmarks[i + length] == further) ++length;
  return length;
}

std::uint32_t countpositions(const kavrel& coder, bool (*test)(std::uint8_t)) {
  return static_cast<std::uint32_t>(std::count_if(coder.runs.runmarks, coder.runs.runmarks + 64, test));
}

// Counts the input bytes after the block that repeat its last value and
// consumes them when there are at least 4 (readahead := their count, the
// input left at the first other byte); otherwise puts the input back. Never
// reads past a nonzero packsize, where the driver's reads end the input too.
void readcontinuation(kavrel& coder) {
  sourcereader& input = coder.input;
  const std::uint64_t start = input.position();
  std::uint32_t limit = ~std::uint32_t{0} - coder.bytesin;
  if (coder.values.packsize != 0) limit = std::min(limit, coder.values.packsize - coder.bytesin);
  const int value = coder.block[63];
  std::uint32_t count = 0;
  bool ended = false;
  for (;;) {
    if (count == limit) {
      ended = true;
      break;
    }
    int c = input.get();
    if (c == sourcereader::endofinput) {
      ended = true;
      break;
    }
    if (c != value) break;
    ++count;
  }
  if (count < shortestrun) {
    input.seek(start);
    return;
  }
  coder.readahead = count;
  if (ended)
    coder.inputended = true;
  else
    input.seek(start + count);
}

// The literals, in position order; returns their count.
std::uint32_t gatherliterals(const kavrel& coder, std::uint8_t* literals) {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (coder.runs.runmarks[i] == literalmark) literals[n++] = coder.block[i];
  return n;
}

std::uint32_t costrunsmodel(kavrel& coder) {
  // A file's first block starts from the plain variant, so that the bit of
  // a block without literals never depends on an earlier file.
  if (coder.blocknumber <= 1) coder.literals.literalvariant = plainliterals;
  std::fill(coder.runs.runmarks, coder.runs.runmarks + 64, literalmark);
  if (refused(coder)) return notapplicable;
  marksamebyteruns(coder);
  markslopes(coder, +1, ascendingfirst, ascendingfurther);
  markslopes(coder, -1, descendingfirst, descendingfurther);
  markfrequentset(coder);
  marksmallset(coder);
  const std::uint8_t* marks = coder.runs.runmarks;
  coder.runs.runcount = countpositions(coder, startsrun);
  coder.runs.frequentset = std::count(marks, marks + 64, frequentfirst) ? 1 : 0;
  coder.runs.smallset = std::count(marks, marks + 64, smallfirst) ? 1 : 0;

  std::uint32_t cost = 2 + encodecount(coder.runs.runcount).length;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (startsrun(marks[i]))
      cost += (marks[i] == samefirst ? 15 : 16) + lengthbits(runlength(coder, i));

  std::uint32_t outsideruns = 64 - countpositions(coder, inrun);
  std::uint32_t frequent = countpositions(coder, infrequentset);
  if (!coder.runs.frequentset)
    cost += 1;
  else
    cost += 10 + (frequent >= frequentbitmapminimum ? outsideruns : frequentlistbits(frequent));
  if (!coder.runs.smallset)
    cost += 1;
  else
    cost += 1 + outsideruns - frequent + smallvaluebits(countpositions(coder, insmallset));

  if (!coder.streammode && endsinequalbytes(coder.block)) {
    readcontinuation(coder);
    cost += continuationbits(coder.readahead);
  }

  std::uint8_t literals[64];
  std::uint32_t n = gatherliterals(coder, literals);
  if (n > 0) cost += costliterals(coder, literals, n);
  return cost;
}

void putset(kavrel& coder, bool (*member)(std::uint8_t), bool (*candidate)(std::uint8_t)) {
  for (std::uint32_t i = 0; i < 64; ++i)
    if (candidate(coder.runs.runmarks[i])) coder.scratchbits.putbit(member(coder.runs.runmarks[i]) ? 1 : 0);
}

void putfrequentset(kavrel& coder) {
  codebits& out = coder.scratchbits;
  const std::uint8_t* marks = coder.runs.runmarks;
  const std::uint8_t* first = std::find(marks, marks + 64, frequentfirst);
  out.putbit(1);
  out.put(coder.block[first - marks], 8);
  std::uint32_t n = countpositions(coder, infrequentset);
  if (n >= frequentbitmapminimum) {
    out.putbit(1);
    putset(coder, infrequentset, [](std::uint8_t mark) { return !inrun(mark); });
    return;
  }
  out.putbit(0);
  if (n < 12)
    out.put(0b000 | (n - 8), 3);
  else
    out.put(0b1000 | (n - 12), 4);
  std::uint32_t positions[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (infrequentset(marks[i])) positions[count++] = i;
  for (std::uint32_t j = 0; j + 1 < count; j += 2) out.put(paircode(positions[j], positions[j + 1]), 11);
  if (count % 2) out.put(positions[count - 1], 6);
}

void putsmallset(kavrel& coder) {
  codebits& out = coder.scratchbits;
  out.putbit(1);
  putset(coder, insmallset, [](std::uint8_t mark) { return !inrun(mark) && !infrequentset(mark); });
  std::uint32_t digits[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (insmallset(coder.runs.runmarks[i])) digits[count++] = coder.block[i];
  std::uint32_t j = 0;
  for (; j + 3 <= count; j += 3) out.put(100 * digits[j] + 10 * digits[j + 1] + digits[j + 2], 10);
  if (count - j == 2) out.put(10 * digits[j] + digits[j + 1], 7);
  if (count - j == 1) out.put(digits[j], 4);
}

void putcontinuation(codebits& out, std::uint32_t r) {
  if (r == 0) {
    out.putbit(0);
  } else if (r <= continuationshort) {
    out.put(0b1000000 | (r - 1), 7);
  } else if (r <= continuationmedium) {
    out.put(0b1111111, 7);
    out.put(r - 64, 8);
  } else {
    out.put(0b1111111, 7);
    out.put(0xFF, 8);
    out.put(r - 319, 32);
  }
}

std::uint32_t putrunsmodel(kavrel& coder) {
  codebits& out = coder.scratchbits;
  const std::uint32_t start = out.length();
  out.putbit(0);
  out.putbit(coder.literals.literalvariant == listedliterals ? 1 : 0);

  const countcode runs = encodecount(coder.runs.runcount);
  out.put(runs.bits, runs.length);
  const std::uint8_t* marks = coder.runs.runmarks;
  for (std::uint32_t i = 0; i < 64; ++i) {
    if (!startsrun(marks[i])) continue;
    if (marks[i] == samefirst)
      out.put(0b0, 1);
    else
      out.put(marks[i] == ascendingfirst ? 0b10 : 0b11, 2);
    out.put(i, 6);
    out.put(coder.block[i], 8);
    std::uint32_t length = runlength(coder, i);
    if (length == 4)
      out.put(0b0, 1);
    else if (length == 5)
      out.put(0b10, 2);
    else
      out.put(0b11000000 | (length - 6), 8);
  }

  if (coder.runs.frequentset)
    putfrequentset(coder);
  else
    out.putbit(0);
  if (coder.runs.smallset)
    putsmallset(coder);
  else
    out.putbit(0);
  if (!coder.streammode && endsinequalbytes(coder.block)) putcontinuation(out, coder.readahead);

  std::uint8_t literals[64];
  std::uint32_t n = gatherliterals(coder, literals);
  if (n > 0) putliterals(coder, literals, n);
  return out.length() - start;
}

}  // namespace

std::uint32_t kavrel::runsmodel(methodmode mode) {
  return mode == methodmode::cost ? costrunsmodel(*this) : putrunsmodel(*this);
}

// ---- Decompressor ----

namespace {

// Reads the positions of the frequent-byte set and gives them its value.
status getfrequentset(dekavrel& decoder, std::uint32_t* values) {
  std::uint32_t value = decoder.getbits(8);
  if (decoder.getbits(1)) {
    for (std::uint32_t i = 0; i < 64; ++i)
      if (values[i] == notdecoded && decoder.getbits(1)) values[i] = value;
    return status::ok;
  }
  std::uint32_t n = decoder.getbits(1) ? 12 + decoder.getbits(3) : 8 + decoder.getbits(2);
  auto set = [&](std::uint32_t position) {
    if (values[position] != notdecoded) return false;
    values[position] = value;
    return true;
  };
  for (std::uint32_t pair = 0; pair < n / 2; ++pair) {
    std::uint32_t code = decoder.getbits(11);
    if (code < pairstart(0) || code >= pairstart(63)) return status::corruptdata;
    std::uint32_t p = 0;
    while (pairstart(p + 1) <= code) ++p;
    std::uint32_t q = p + code - pairstart(p) + 1;
    if (!set(p) || !set(q)) return status::corruptdata;
  }
  if (n % 2 && !set(decoder.getbits(6))) return status::corruptdata;
  return status::ok;
}

status getsmallset(dekavrel& decoder, std::uint32_t* values) {
  std::uint32_t positions[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (values[i] == notdecoded && decoder.getbits(1)) positions[count++] = i;
  std::uint32_t digits[64 + 2];
  std::uint32_t j = 0;
  for (; j + 3 <= count; j += 3) {
    std::uint32_t group = decoder.getbits(10);
    digits[j] = group / 100;
    digits[j + 1] = group / 10 % 10;
    digits[j + 2] = group % 10;
  }
  if (count - j == 2) {
    std::uint32_t group = decoder.getbits(7);
    digits[j] = group / 10;
    digits[j + 1] = group % 10;
  }
  if (count - j == 1) digits[j] = decoder.getbits(4);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (digits[i] >= smallvaluelimit) return status::corruptdata;
    values[positions[i]] = digits[i];
  }
  return status::ok;
}

std::uint32_t getcontinuation(dekavrel& decoder) {
  std::uint32_t x = decoder.getbits(6);
  if (x < 63) return x + 1;
  std::uint32_t y = decoder.getbits(8);
  if (y < 255) return y + 64;
  return decoder.getbits(32) + 319;  // 32-bit sum, as the count was written
}

}  // namespace

status dekavrel::runsmodel() {
  startblock();
  std::uint32_t values[64];
  std::fill(values, values + 64, notdecoded);

  const std::uint32_t runs = decodecount([this](std::uint32_t n) { return getbits(n); });
  for (std::uint32_t run = 0; run < runs; ++run) {
    int step = getbits(1) == 0 ? 0 : getbits(1) == 0 ? +1 : -1;
    std::uint32_t position = getbits(6);
    int value = static_cast<int>(getbits(8));
    std::uint32_t length = !getbits(1) ? 4 : !getbits(1) ? 5 : 6 + getbits(6);
    if (position + length > 64) return status::corruptdata;
    for (std::uint32_t m = 0; m < length; ++m) {
      int byte = value + step * static_cast<int>(m);
      if (byte < 0 || byte > 255 || values[position + m] != notdecoded) return status::corruptdata;
      values[position + m] = static_cast<std::uint32_t>(byte);
    }
  }
  if (getbits(1) && getfrequentset(*this, values) != status::ok) return status::corruptdata;
  if (getbits(1) && getsmallset(*this, values) != status::ok) return status::corruptdata;

  std::uint32_t continued = 0;
  bool equalend = values[60] != notdecoded && values[60] == values[61] && values[61] == values[62] &&
                  values[62] == values[63];
  if (!streammode && equalend && getbits(1)) continued = getcontinuation(*this);

  std::uint8_t literals[64];
  std::uint32_t n = static_cast<std::uint32_t>(std::count(values, values + 64, notdecoded));
  if (n > 0) {
    if (getliterals(*this, literals, n) != status::ok) return status::corruptdata;
    for (std::uint32_t i = 0, j = 0; i < 64; ++i)
      if (values[i] == notdecoded) values[i] = literals[j++];
  }

  for (std::uint32_t k = 0; k < 64; ++k) restorebyte(k, static_cast<std::uint8_t>(values[k]), decodername::runsmodel);
  finishblock();
  if (continued > remaining()) return status::corruptdata;
  // A few bits may continue a run for 4 GiB: once the output failed (a full
  // disk), going on would only spend the time. The size is checked above.
  for (std::uint32_t i = 0; i < continued; ++i)
    if (!restorecontinuationbyte(block[63])) return status::writefailed;
  return status::ok;
}
