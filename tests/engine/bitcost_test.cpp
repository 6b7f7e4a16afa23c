/*
 * Checks small engine helpers against values worked out by hand: the bit-cost table, whose entry
 * is the ceiling of n × log2 k, the bit cursor that reads and writes most significant bit first
 * across byte boundaries, bit-field extract and insert, pair distances and a Huffman table's
 * starting state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/bitcost.h"
#include "engine/bitcursor.h"

TEST(BitCostTable, FirstAndLastRowsAreTheKnownValues) {
  // Row n = 4 and row n = 64 for k from 3 to 29; for example bitcost(4, 3) is the ceiling of 4 ×
  // 1.585 = 6.34, that is 7.
  const std::uint32_t first[27] = {7,  8,  10, 11, 12, 12, 13, 14, 14, 15, 15, 16, 16, 16,
                                   17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20};
  const std::uint32_t last[27] = {102, 128, 149, 166, 180, 192, 203, 213, 222, 230, 237, 244, 251, 256,
                                  262, 267, 272, 277, 282, 286, 290, 294, 298, 301, 305, 308, 311};
  for (std::uint32_t k = 3; k <= 29; ++k) {
    EXPECT_EQ(bitcost(4, k), first[k - 3]) << "k " << k;
    EXPECT_EQ(bitcost(64, k), last[k - 3]) << "k " << k;
  }
  // The flat table holds 27 entries per n, n counted from 4, so n = 64, k = 29 sits at 60 × 27 +
  // 26 = 1646.
  EXPECT_EQ(bitcosttable[0], 7u);
  EXPECT_EQ(bitcosttable[(64 - 4) * 27 + (29 - 3)], 311u);
}

TEST(BitCostTable, PowersOfTwoAreExactAndOthersAreTheCeiling) {
  for (std::uint32_t n = 4; n <= 64; ++n) {
    EXPECT_EQ(bitcost(n, 4), 2 * n);
    EXPECT_EQ(bitcost(n, 8), 3 * n);
    EXPECT_EQ(bitcost(n, 16), 4 * n);
    for (std::uint32_t k = 3; k <= 29; ++k) {
      if ((k & (k - 1)) == 0) continue;
      // n log2 k is never whole here; where it is far enough from a whole
      // number, long double decides the ceiling safely.
      long double exact = n * std::log2(static_cast<long double>(k));
      if (std::fabs(exact - std::round(exact)) < 1e-9L) continue;
      EXPECT_EQ(bitcost(n, k), static_cast<std::uint32_t>(std::ceil(exact))) << n << " " << k;
    }
  }
}

// Index 5 keeps the top five ones of 0xFF; the nine bits 101010101 fill its last three bits and
// the first six of the next byte, whose last two keep their zeros.
TEST(BitCursor, WritesAcrossBytesKeepingOtherBits) {
  std::uint8_t buffer[3] = {0xFF, 0x00, 0xFF};
  bitcursor cursor;
  startcursor(cursor, buffer);
  cursor.index = 5;
  writecursorbits(cursor, 0b101010101, 9);
  EXPECT_EQ(buffer[0], 0xFD);  // 11111 then 101
  EXPECT_EQ(buffer[1], 0x54);  // 010101 then the kept 00
  EXPECT_EQ(buffer[2], 0xFF);
  EXPECT_EQ(cursor.byte, buffer + 1);
  EXPECT_EQ(cursor.index, 6u);
  // A zero-length write moves nothing and changes no bit.
  writecursorbits(cursor, 0xFFFF, 0);
  EXPECT_EQ(cursor.index, 6u);
  EXPECT_EQ(buffer[1], 0x54);
}

// A byte read from index 2 spans two bytes and leaves the cursor at the same index one byte on.
TEST(BitCursor, ReadsBitsAndBytesAcrossBoundaries) {
  std::uint8_t buffer[4] = {0b10110011, 0b01011100, 0xA5, 0};
  bitcursor cursor;
  startcursor(cursor, buffer);
  EXPECT_EQ(readcursorbit(cursor), 1u);
  EXPECT_EQ(readcursorbit(cursor), 0u);
  EXPECT_EQ(readcursorbyte(cursor), 0b11001101);  // rest of byte 0, first 2 of byte 1
  EXPECT_EQ(cursor.index, 2u);
  EXPECT_EQ(cursor.byte, buffer + 1);
  for (int i = 0; i < 6; ++i) readcursorbit(cursor);
  EXPECT_EQ(cursor.byte, buffer + 2);
  EXPECT_EQ(cursor.index, 0u);
  EXPECT_EQ(readcursorbyte(cursor), 0xA5);  // at index 0: the whole byte
}

TEST(BitFields, ExtractAndInsertTouchOnlyTheirField) {
  // The second argument is the field's top bit and the third its width; an inserted value is cut
  // to that width, so 0xFFA puts only 0xA.
  EXPECT_EQ(extractbits(0x12345678, 7, 8), 0x78u);
  EXPECT_EQ(extractbits(0x12345678, 31, 4), 0x1u);
  EXPECT_EQ(extractbits(0x12345678, 31, 32), 0x12345678u);
  EXPECT_EQ(insertbits(0x12345678, 3, 4, 0xA), 0x1234567Au);
  EXPECT_EQ(insertbits(0x12345678, 3, 4, 0xFFA), 0x1234567Au);
  EXPECT_EQ(insertbits(0x12345678, 15, 8, 0), 0x12340078u);
}

TEST(PairTables, DistanceOfALastOccurrenceAndOfANeverSeenPair) {
  std::vector<pairentry> pairs(65536, pairentry{~0u, ~0u});
  const std::uint32_t w = 16384;
  pairs[0x4142] = {10, 9};
  // Pairs are indexed by first byte times 256 plus second; a pair whose entry still holds ~0u
  // gives w + 128, above the seen pairs' distances.
  EXPECT_EQ(pairdistance(0x41, 0x42, 10, pairs.data(), w), w - 54);
  EXPECT_EQ(pairdistance(0x41, 0x43, 10, pairs.data(), w), w + 128);
  pairs[0] = {62, 0};
  EXPECT_EQ(pairdistance(0, 0, 1, pairs.data(), w), w - 2);
}

TEST(HuffmanTable, StartsWithCountsAndNoCodes) {
  std::uint32_t counts[256];
  for (std::uint32_t v = 0; v < 256; ++v) counts[v] = v * 3 + 1;
  huffmanentry table[256];
  for (huffmanentry& entry : table) entry = {9, 9, 9, 9};
  // The earlier 9s are all overwritten: value becomes the index, count is copied, code and length
  // start at zero.
  initsymbolcounts(table, counts);
  for (std::uint32_t v = 0; v < 256; ++v) {
    EXPECT_EQ(table[v].value, v);
    EXPECT_EQ(table[v].count, v * 3 + 1);
    EXPECT_EQ(table[v].code, 0u);
    EXPECT_EQ(table[v].codelength, 0u);
  }
}
