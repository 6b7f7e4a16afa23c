// The engine's coders on one thread against zlib -6 on the same bytes: the
// block coder (normal coding of the files made to look binary, see
// whiten()) and the text coder (on the files as they are). The files are
// the Canterbury corpus, or the project's generated sample files where the
// corpus is not there. Every timed round trip is verified.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct coderspeed {
  std::string coder;  // as the report names it
  std::string data;   // which bytes it coded
  std::size_t bytes = 0;
  // Sums over the files of the fastest run of each; zlib's on the same bytes.
  double encodeseconds = 0, decodeseconds = 0;
  double zlibencodeseconds = 0, zlibdecodeseconds = 0;

  // Speed against zlib's: above 1 is faster.
  double encoderatio() const { return zlibencodeseconds / encodeseconds; }
  double decoderatio() const { return zlibdecodeseconds / decodeseconds; }
};

struct coderspeeds {
  std::string files;               // what the files are, in words
  std::vector<coderspeed> coders;  // the block coder, then the text coder
};

// Times each coding until `seconds` have passed (at least twice). Throws
// when a round trip does not restore its file.
coderspeeds measurecoderspeeds(double seconds);

// Their table as Markdown.
void printcoderspeeds(const coderspeeds& speeds);
