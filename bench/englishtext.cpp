// The lexicon is made once, from a fixed seed; its word frequencies use
// integer weights alone, so no floating-point library can change a byte.
#include "bench/englishtext.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Ranks up to 16383 fit the uint16_t that draw() returns and that the follower lists hold.
constexpr std::size_t lexiconsize = 16384;
constexpr std::size_t followercount = 16;
constexpr std::size_t linewidth = 72;

struct lexicon {
  std::vector<std::string> words;  // by rank, the most frequent first
  // Zipf's law: word r has weight 2^32 / (r + 3); running sums by rank.
  std::vector<std::uint64_t> cumulative;
  // followers[r] holds 16 ranks for word r, each drawn by the same Zipf weights, so the lists lean
  // towards common words.
  std::vector<std::array<std::uint16_t, followercount>> followers;

  // Joins two 32-bit outputs into one 64-bit value, reduces it modulo the total weight, and takes
  // the first rank whose running sum exceeds it. With rank 0 weighing 1431655765 and rank 1
  // bringing the sum to 2505397589, a point of 1500000000 gives rank 1.
  std::uint16_t draw(generated::generator& g) const {
    const std::uint64_t point = ((std::uint64_t{g.next()} << 32) | g.next()) % cumulative.back();
    return static_cast<std::uint16_t>(std::upper_bound(cumulative.begin(), cumulative.end(), point) -
                                      cumulative.begin());
  }
};

// Repeated entries weight the choices: three of the 40 onsets, six of the 24 codas and nine of the
// 16 endings are empty. Every syllable has a non-empty vowel, so a word is never empty, and
// word[0] below is always valid.
std::string madeupword(generated::generator& g) {
  static constexpr std::array<std::string_view, 40> onsets = {
      "",   "",   "",   "b",  "c",  "d",  "f",  "g",  "h",  "j",  "k",  "l",  "m",  "n",
      "p",  "qu", "r",  "s",  "t",  "v",  "w",  "y",  "z",  "bl", "br", "cl", "cr", "dr",
      "fl", "fr", "gl", "gr", "pl", "pr", "sc", "sk", "sl", "sp", "st", "th"};
  static constexpr std::array<std::string_view, 16> vowels = {"a", "e", "i",  "o",  "u",  "a",  "e",  "i",
                                                              "o", "y", "ea", "ou", "ai", "oo", "ie", "au"};
  static constexpr std::array<std::string_view, 24> codas = {"",   "",   "",   "",   "",   "",   "n",  "r",
                                                             "s",  "t",  "l",  "d",  "m",  "p",  "k",  "x",
                                                             "ck", "nd", "st", "ng", "rt", "ft", "lk", "mp"};
  static constexpr std::array<std::string_view, 16> endings = {"", "",  "",  "",   "",    "",   "",   "",
                                                               "", "s", "s", "ed", "ing", "ly", "er", "tion"};
  std::string word;
  for (std::uint32_t syllables = 1 + g.skewed(4); syllables > 0; --syllables) {
    word += onsets[g.below(onsets.size())];
    word += vowels[g.below(vowels.size())];
    word += codas[g.below(codas.size())];
  }
  word += endings[g.below(endings.size())];
  return word;
}

// Built once, on the first call, from seed 77, whatever seed englishtext gets. The common words
// take the top ranks. The followers are drawn after the made-up words from the same generator, so
// changing madeupword also changes every follower list.
const lexicon& englishlexicon() {
  static const lexicon made = [] {
    lexicon l;
    generated::generator g(77);
    for (std::string_view common : generated::words) l.words.emplace_back(common);
    while (l.words.size() < lexiconsize) l.words.push_back(madeupword(g));
    std::uint64_t total = 0;
    for (std::size_t rank = 0; rank < l.words.size(); ++rank) {
      // Rank 0 weighs 2^32/3 and rank 16383 weighs 2^32/16386. The weights sum to under 9 × 2^32,
      // far inside 64 bits.
      total += (std::uint64_t{1} << 32) / (rank + 3);
      l.cumulative.push_back(total);
    }
    l.followers.resize(l.words.size());
    for (auto& list : l.followers)
      for (std::uint16_t& follower : list) follower = l.draw(g);
    return l;
  }();
  return made;
}

}  // namespace

generated::bytes englishtext(std::size_t size, std::uint32_t seed) {
  const lexicon& english = englishlexicon();
  generated::generator g(seed);
  generated::bytes out;
  out.reserve(size + linewidth);
  std::size_t linestart = 0;
  std::uint16_t previous = 0;
  // The size is checked only between paragraphs, so the text overshoots and the resize at the end
  // cuts it back, possibly in mid-word.
  while (out.size() < size) {
    for (std::uint32_t sentences = 2 + g.below(7); sentences > 0; --sentences) {
      const std::uint32_t length = 4 + g.skewed(22);
      for (std::uint32_t k = 0; k < length; ++k) {
        // A sentence's first word is always drawn afresh. A later word takes, three times in four,
        // one of the previous word's 16 followers, the earlier entries more often. `previous`
        // carries on across sentences and paragraphs.
        previous = k > 0 && g.below(4) != 0 ? english.followers[previous][g.skewed(followercount)] : english.draw(g);
        std::string word = english.words[previous];
        // One word in 60 becomes a number, and then no capital is applied, so a sentence can start
        // with digits.
        if (g.below(60) == 0)
          word = generated::number(g.skewed(2000));
        else if (k == 0 || (previous > 400 && g.below(12) == 0))
          word[0] = static_cast<char>(word[0] - 'a' + 'A');  // a sentence's start, or a name
        if (k + 1 < length && g.below(10) == 0) word += ',';
        if (k + 1 == length) {
          // Marks 0 to 7 give a full stop, 8 a question mark and 9 an exclamation mark: 80, 10 and
          // 10 percent.
          const std::uint32_t mark = g.below(10);
          word += mark < 8 ? '.' : mark == 8 ? '?' : '!';
        }
        // out.size() - linestart is the current line's length. At 68 characters, "house," (6) plus
        // a space makes 75 > 72, so a CR LF replaces the space. A word longer than 72 still goes
        // on a line of its own.
        if (out.size() - linestart + word.size() + 1 > linewidth) {
          generated::append(out, "\r\n");
          linestart = out.size();
        } else if (out.size() > linestart) {
          out.push_back(' ');
        }
        generated::append(out, word);
      }
    }
    // Two CR LFs leave a blank line. linestart is reset so the next paragraph starts a fresh line.
    generated::append(out, "\r\n\r\n");
    linestart = out.size();
  }
  out.resize(size);
  return out;
}
