// The runs model: the marks, cost and code of the compressor's side, then
// the decoder. The literal part is coded in runsliterals.cpp.
#include "engine/runsmodel.h"

#include <algorithm>
#include <bit>

#include <emmintrin.h>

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
constexpr std::uint32_t frequentminimum = 8;
constexpr std::uint32_t frequentbitmapminimum = 20;  // from here the set goes as a bitmap
constexpr std::uint32_t smallvaluelimit = 10;         // small values are 0..9
constexpr std::uint32_t smallminimum = 20;
constexpr std::uint32_t refusalblocks = 8192;  // text blocks past this many may be refused
constexpr std::uint32_t refusaldistinct = 16;
constexpr std::uint32_t notdecoded = 256;

// Field widths of the code.
constexpr std::uint32_t positionbits = 6;  // a block position
constexpr std::uint32_t valuebits = 8;
constexpr std::uint32_t runlengthbits = 6;        // a run of 6..64 bytes, after "11"
constexpr std::uint32_t frequentcountbits = 2;    // a set of 8..11 positions, after "0"
constexpr std::uint32_t frequentlargebits = 3;    // a set of 12..19 positions, after "1"
constexpr std::uint32_t paircodebits = 11;
constexpr std::uint32_t smalltriplebits = 10;  // three digits 100a + 10b + c
constexpr std::uint32_t smallpairbits = 7;     // two digits 10a + b
constexpr std::uint32_t smalldigitbits = 4;
constexpr std::uint32_t continuationshortbits = 6;   // r - 1 for r up to 63
constexpr std::uint32_t continuationmediumbits = 8;  // r - 64 for r up to 318
constexpr std::uint32_t continuationlongbits = 32;   // r - 319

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

bool refused(const currentblock& current) {
  if (!current.noprobability || current.blocknumber <= refusalblocks) return false;
  if (!std::all_of(current.block, current.block + 64, istextbyte)) return false;
  bool seen[256] = {};
  std::uint32_t distinct = 0;
  for (std::uint8_t value : current.block)
    if (!seen[value]) {
      seen[value] = true;
      ++distinct;
    }
  return distinct > refusaldistinct;
}

// Block positions as bits, position i at bit i.
using positionmask = std::uint64_t;

// Positions first .. first + count - 1 (count >= 1, first + count <= 64).
positionmask positionsfrom(std::uint32_t first, std::uint32_t count) {
  return (count == 64 ? ~positionmask{0} : (positionmask{1} << count) - 1) << first;
}

// What the marking compares, as masks of the block's positions: a byte equal
// to the next one, a byte one above or below the one before it (255 is not
// followed by 0, nor 0 by 255), and a small value.
struct blockrelations {
  positionmask samenext;    // bit i (0..62): block[i + 1] == block[i]
  positionmask ascending;   // bit j (1..63): block[j] == block[j - 1] + 1
  positionmask descending;  // bit j (1..63): block[j] == block[j - 1] - 1
  positionmask small;       // bit i: block[i] < 10
};

blockrelations relate(const std::uint8_t* block) {
  alignas(16) std::uint8_t padded[blockbytes + 16] = {};
  std::copy(block, block + blockbytes, padded);
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  const __m128i smallest = _mm_set1_epi8(static_cast<char>(smallvaluelimit - 1));
  blockrelations found{};
  positionmask up = 0, down = 0;
  for (std::uint32_t c = 0; c < 4; ++c) {
    const __m128i here = _mm_load_si128(reinterpret_cast<const __m128i*>(padded + 16 * c));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + 16 * c + 1));
    auto bits = [c](__m128i test) {
      return positionmask{static_cast<std::uint32_t>(_mm_movemask_epi8(test))} << (16 * c);
    };
    found.samenext |= bits(_mm_cmpeq_epi8(next, here));
    // next = here + 1 without a wrap: the difference is 1 and next is not 0.
    up |= bits(_mm_andnot_si128(_mm_cmpeq_epi8(next, zero), _mm_cmpeq_epi8(_mm_sub_epi8(next, here), one)));
    down |= bits(_mm_andnot_si128(_mm_cmpeq_epi8(next, ones), _mm_cmpeq_epi8(_mm_sub_epi8(here, next), one)));
    found.small |= bits(_mm_cmpeq_epi8(_mm_min_epu8(here, smallest), here));
  }
  // Bit 63 compared byte 63 with the padding.
  const positionmask last = positionmask{1} << 63;
  found.samenext &= ~last;
  found.ascending = up << 1;
  found.descending = down << 1;
  return found;
}

// The marking's state: the positions still unmarked, and the runs' count
// and the bits of their fields.
struct marking {
  std::uint8_t* marks;
  positionmask unmarked = ~positionmask{0};
  std::uint32_t runs = 0;
  std::uint32_t runbits = 0;

  void markrun(std::uint32_t first, std::uint32_t length, std::uint8_t firstmark) {
    marks[first] = firstmark;
    std::fill(marks + first + 1, marks + first + length, static_cast<std::uint8_t>(firstmark + 1));
    unmarked &= ~positionsfrom(first, length);
    ++runs;
    runbits += (firstmark == samefirst ? 15 : 16) + lengthbits(length);
  }
  // Marks every unmarked position of `members`: the first with first, the
  // others with further.
  void markset(positionmask members, std::uint8_t first, std::uint8_t further) {
    members &= unmarked;
    unmarked &= ~members;
    for (std::uint8_t mark = first; members != 0; members &= members - 1, mark = further)
      marks[std::countr_zero(members)] = mark;
  }
};

// Same-byte runs: every stretch of at least 4 equal bytes, as a scan from
// position 0 finds them, stepping over shorter stretches whole.
void marksamebyteruns(marking& marked, positionmask samenext) {
  for (positionmask starts = samenext & samenext >> 1 & samenext >> 2; starts != 0;) {
    const auto first = static_cast<std::uint32_t>(std::countr_zero(starts));
    const auto length = static_cast<std::uint32_t>(std::countr_zero(~(samenext >> first))) + 1;
    marked.markrun(first, length, samefirst);
    starts &= first + length >= 64 ? 0 : ~positionmask{0} << (first + length);
  }
}

// Ascending or descending runs over unmarked positions, as a scan from
// position 0 finds them: a run starts at an unmarked position i when the
// next three follow it by one step and are unmarked, and takes every
// following position that does the same. So each stretch a .. b of unmarked
// positions that follow the one before them makes a run from a - 1 when
// that is unmarked and the stretch holds 3 or more, else from a when it
// holds 4 or more.
void markslopes(marking& marked, positionmask follows, std::uint8_t firstmark) {
  for (positionmask open = follows & marked.unmarked; open != 0;) {
    const auto a = static_cast<std::uint32_t>(std::countr_zero(open));
    const auto stretch = static_cast<std::uint32_t>(std::countr_zero(~(open >> a)));
    open &= a + stretch >= 64 ? 0 : ~positionmask{0} << (a + stretch);
    if (a >= 1 && (marked.unmarked >> (a - 1) & 1) && stretch >= 3)
      marked.markrun(a - 1, stretch + 1, firstmark);
    else if (stretch >= shortestrun)
      marked.markrun(a, stretch, firstmark);
  }
}

// The most frequent value of the unmarked positions, the lowest on ties,
// found while counting: a value takes the lead when its count passes the
// leader's, or reaches it from below the leader's value. Marked when it
// holds 8 positions or more; returns how many it holds then, else 0.
std::uint32_t markfrequentset(marking& marked, const std::uint8_t* block) {
  std::uint8_t counts[256] = {};
  std::uint32_t best = 0;
  std::uint8_t value = 0;
  for (positionmask open = marked.unmarked; open != 0; open &= open - 1) {
    const std::uint8_t byte = block[std::countr_zero(open)];
    const std::uint32_t count = ++counts[byte];
    if (count > best || (count == best && byte < value)) {
      best = count;
      value = byte;
    }
  }
  if (best < frequentminimum) return 0;
  positionmask members = 0;
  for (std::uint32_t i = 0; i < 64; ++i) members |= positionmask{block[i] == value} << i;
  marked.markset(members, frequentfirst, frequentfurther);
  return best;
}

// Length of the run that starts at i (its first mark there).
std::uint32_t runlength(const std::uint8_t* marks, std::uint32_t i) {
  std::uint8_t further = marks[i] + 1;
  std::uint32_t length = 1;
  while (i + length < 64 && marks[i + length] == further) ++length;
  return length;
}

std::uint32_t countpositions(const std::uint8_t* marks, bool (*test)(std::uint8_t)) {
  return static_cast<std::uint32_t>(std::count_if(marks, marks + 64, test));
}

// Counts the input bytes after the block that repeat its last value and
// consumes them when there are at least 4 (readahead := their count, the
// input left at the first other byte); otherwise puts the input back. Takes
// no more than the limit, where the driver's reads end the input too.
void readcontinuation(const std::uint8_t* block, runcontinuation& continuation) {
  sourcereader& input = *continuation.input;
  const std::uint64_t start = input.position();
  const std::uint32_t limit = continuation.limit;
  const int value = block[63];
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
  continuation.readahead = count;
  if (ended)
    continuation.inputended = true;
  else
    input.seek(start + count);
}

// The literals, in position order; returns their count.
std::uint32_t gatherliterals(const std::uint8_t* block, const std::uint8_t* marks, std::uint8_t* literals) {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (marks[i] == literalmark) literals[n++] = block[i];
  return n;
}

void putset(const std::uint8_t* marks, codebits& out, bool (*member)(std::uint8_t), bool (*candidate)(std::uint8_t)) {
  for (std::uint32_t i = 0; i < 64; ++i)
    if (candidate(marks[i])) out.putbit(member(marks[i]) ? 1 : 0);
}

void putfrequentset(const std::uint8_t* block, const std::uint8_t* marks, codebits& out) {
  const std::uint8_t* first = std::find(marks, marks + 64, frequentfirst);
  out.putbit(1);
  out.put(block[first - marks], valuebits);
  std::uint32_t n = countpositions(marks, infrequentset);
  if (n >= frequentbitmapminimum) {
    out.putbit(1);
    putset(marks, out, infrequentset, [](std::uint8_t mark) { return !inrun(mark); });
    return;
  }
  out.putbit(0);
  if (n < 12)
    out.put(0b0u << frequentcountbits | (n - 8), 1 + frequentcountbits);
  else
    out.put(0b1u << frequentlargebits | (n - 12), 1 + frequentlargebits);
  std::uint32_t positions[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (infrequentset(marks[i])) positions[count++] = i;
  for (std::uint32_t j = 0; j + 1 < count; j += 2) out.put(paircode(positions[j], positions[j + 1]), paircodebits);
  if (count % 2) out.put(positions[count - 1], positionbits);
}

void putsmallset(const std::uint8_t* block, const std::uint8_t* marks, codebits& out) {
  out.putbit(1);
  putset(marks, out, insmallset, [](std::uint8_t mark) { return !inrun(mark) && !infrequentset(mark); });
  std::uint32_t digits[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (insmallset(marks[i])) digits[count++] = block[i];
  std::uint32_t j = 0;
  for (; j + 3 <= count; j += 3) out.put(100 * digits[j] + 10 * digits[j + 1] + digits[j + 2], smalltriplebits);
  if (count - j == 2) out.put(10 * digits[j] + digits[j + 1], smallpairbits);
  if (count - j == 1) out.put(digits[j], smalldigitbits);
}

// "1" and r - 1 in 6 bits up to 63; past that six 1 bits escape to 8 bits,
// and 8 more 1 bits to 32.
void putcontinuation(codebits& out, std::uint32_t r) {
  constexpr std::uint32_t escape = 0b1111111;  // the "1" and six 1 bits
  if (r == 0) {
    out.putbit(0);
  } else if (r <= continuationshort) {
    out.put(0b1u << continuationshortbits | (r - 1), 1 + continuationshortbits);
  } else if (r <= continuationmedium) {
    out.put(escape, 1 + continuationshortbits);
    out.put(r - 64, continuationmediumbits);
  } else {
    out.put(escape, 1 + continuationshortbits);
    out.put(0xFF, continuationmediumbits);
    out.put(r - 319, continuationlongbits);
  }
}

}  // namespace

std::uint32_t runsencoder::cost(const currentblock& current, runcontinuation& continuation) {
  const std::uint8_t* block = current.block;
  std::uint8_t* marks = runmarks;
  std::fill(marks, marks + 64, literalmark);
  if (refused(current)) return notapplicable;
  const blockrelations related = relate(block);
  marking marked{marks};
  marksamebyteruns(marked, related.samenext);
  markslopes(marked, related.ascending, ascendingfirst);
  markslopes(marked, related.descending, descendingfirst);
  const auto outsideruns = static_cast<std::uint32_t>(std::popcount(marked.unmarked));
  const std::uint32_t frequent = markfrequentset(marked, block);
  const auto small = static_cast<std::uint32_t>(std::popcount(related.small & marked.unmarked));
  if (small >= smallminimum) marked.markset(related.small, smallfirst, smallfurther);
  runcount = marked.runs;
  frequentset = frequent != 0 ? 1 : 0;
  smallset = small >= smallminimum ? 1 : 0;

  std::uint32_t cost = 2 + encodecount(runcount).length + marked.runbits;
  if (!frequentset)
    cost += 1;
  else
    cost += 10 + (frequent >= frequentbitmapminimum ? outsideruns : frequentlistbits(frequent));
  if (!smallset)
    cost += 1;
  else
    cost += 1 + outsideruns - frequent + smallvaluebits(small);

  if (!current.streammode && endsinequalbytes(block)) {
    readcontinuation(block, continuation);
    cost += continuationbits(continuation.readahead);
  }

  std::uint8_t found[64];
  std::uint32_t n = 0;
  for (positionmask open = marked.unmarked; open != 0; open &= open - 1) found[n++] = block[std::countr_zero(open)];
  if (n > 0) cost += literals.cost(current, found, n);
  return cost;
}

std::uint32_t runsencoder::code(const currentblock& current, std::uint32_t readahead, codebits& out) {
  const std::uint8_t* block = current.block;
  const std::uint8_t* marks = runmarks;
  const std::uint32_t start = out.length();
  out.putbit(0);
  out.putbit(literals.literalvariant == listedliterals ? 1 : 0);

  const countcode runs = encodecount(runcount);
  out.put(runs.bits, runs.length);
  for (std::uint32_t i = 0; i < 64; ++i) {
    if (!startsrun(marks[i])) continue;
    if (marks[i] == samefirst)
      out.put(0b0, 1);
    else
      out.put(marks[i] == ascendingfirst ? 0b10 : 0b11, 2);
    out.put(i, positionbits);
    out.put(block[i], valuebits);
    std::uint32_t length = runlength(marks, i);
    if (length == 4)
      out.put(0b0, 1);
    else if (length == 5)
      out.put(0b10, 2);
    else
      out.put(0b11u << runlengthbits | (length - 6), 2 + runlengthbits);
  }

  if (frequentset)
    putfrequentset(block, marks, out);
  else
    out.putbit(0);
  if (smallset)
    putsmallset(block, marks, out);
  else
    out.putbit(0);
  if (!current.streammode && endsinequalbytes(block)) putcontinuation(out, readahead);

  std::uint8_t found[64];
  std::uint32_t n = gatherliterals(block, marks, found);
  if (n > 0) literals.code(current, found, n, out);
  return out.length() - start;
}

// ---- Decompressor ----

namespace {

// Reads the positions of the frequent-byte set and gives them its value.
status getfrequentset(bitinput& in, std::uint32_t* values) {
  std::uint32_t value = in.get(valuebits);
  if (in.getbit()) {
    for (std::uint32_t i = 0; i < 64; ++i)
      if (values[i] == notdecoded && in.getbit()) values[i] = value;
    return status::ok;
  }
  std::uint32_t n = in.getbit() ? 12 + in.get(frequentlargebits) : 8 + in.get(frequentcountbits);
  auto set = [&](std::uint32_t position) {
    if (values[position] != notdecoded) return false;
    values[position] = value;
    return true;
  };
  for (std::uint32_t pair = 0; pair < n / 2; ++pair) {
    std::uint32_t code = in.get(paircodebits);
    if (code < pairstart(0) || code >= pairstart(63)) return status::corruptdata;
    std::uint32_t p = 0;
    while (pairstart(p + 1) <= code) ++p;
    std::uint32_t q = p + code - pairstart(p) + 1;
    if (!set(p) || !set(q)) return status::corruptdata;
  }
  if (n % 2 && !set(in.get(positionbits))) return status::corruptdata;
  return status::ok;
}

status getsmallset(bitinput& in, std::uint32_t* values) {
  std::uint32_t positions[64], count = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (values[i] == notdecoded && in.getbit()) positions[count++] = i;
  std::uint32_t digits[64 + 2];
  std::uint32_t j = 0;
  for (; j + 3 <= count; j += 3) {
    std::uint32_t group = in.get(smalltriplebits);
    digits[j] = group / 100;
    digits[j + 1] = group / 10 % 10;
    digits[j + 2] = group % 10;
  }
  if (count - j == 2) {
    std::uint32_t group = in.get(smallpairbits);
    digits[j] = group / 10;
    digits[j + 1] = group % 10;
  }
  if (count - j == 1) digits[j] = in.get(smalldigitbits);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (digits[i] >= smallvaluelimit) return status::corruptdata;
    values[positions[i]] = digits[i];
  }
  return status::ok;
}

std::uint32_t getcontinuation(bitinput& in) {
  std::uint32_t x = in.get(continuationshortbits);
  if (x < 63) return x + 1;
  std::uint32_t y = in.get(continuationmediumbits);
  if (y < 255) return y + 64;
  return in.get(continuationlongbits) + 319;  // 32-bit sum, as the count was written
}

}  // namespace

status runsdecoder::decode(std::uint32_t submodel, bitinput& in, blockrestorer& out) {
  out.startblock();
  std::uint32_t values[64];
  std::fill(values, values + 64, notdecoded);

  const std::uint32_t runs = decodecount([&in](std::uint32_t n) { return in.get(n); });
  for (std::uint32_t run = 0; run < runs; ++run) {
    int step = in.getbit() == 0 ? 0 : in.getbit() == 0 ? +1 : -1;
    std::uint32_t position = in.get(positionbits);
    int value = static_cast<int>(in.get(valuebits));
    std::uint32_t length = !in.getbit() ? 4 : !in.getbit() ? 5 : 6 + in.get(runlengthbits);
    if (position + length > 64) return status::corruptdata;
    for (std::uint32_t m = 0; m < length; ++m) {
      int byte = value + step * static_cast<int>(m);
      if (byte < 0 || byte > 255 || values[position + m] != notdecoded) return status::corruptdata;
      values[position + m] = static_cast<std::uint32_t>(byte);
    }
  }
  if (in.getbit() && getfrequentset(in, values) != status::ok) return status::corruptdata;
  if (in.getbit() && getsmallset(in, values) != status::ok) return status::corruptdata;

  std::uint32_t continued = 0;
  bool equalend = values[60] != notdecoded && values[60] == values[61] && values[61] == values[62] &&
                  values[62] == values[63];
  if (!out.streammode() && equalend && in.getbit()) continued = getcontinuation(in);

  std::uint8_t found[64];
  std::uint32_t n = static_cast<std::uint32_t>(std::count(values, values + 64, notdecoded));
  if (n > 0) {
    if (literals.decode(in, submodel, !out.haswindow(), found, n) != status::ok) return status::corruptdata;
    for (std::uint32_t i = 0, j = 0; i < 64; ++i)
      if (values[i] == notdecoded) values[i] = found[j++];
  }

  std::uint8_t restored[blockbytes];
  std::copy(values, values + blockbytes, restored);
  out.restoreblock(restored, decodername::runsmodel);
  out.finishblock();
  if (continued > out.remaining()) return status::corruptdata;
  // A few bits may continue a run for 4 GiB: once the output failed (a full
  // disk), going on would only spend the time. The size is checked above.
  const auto last = static_cast<std::uint8_t>(values[63]);
  for (std::uint32_t i = 0; i < continued; ++i)
    if (!out.restorecontinuationbyte(last)) return status::writefailed;
  return status::ok;
}
