// How a create or extraction road ended, for the program that ran it.
#pragma once

enum class [[nodiscard]] roadresult {
  ok,           // did what was asked (a "no" answer or a filter is not an error)
  entryerrors,  // finished, but skipped an input or entry because of an error
  failed,       // ended early on an error
  endprocess,   // the archive's names cannot be read without a passphrase: end the program
};

// Keeps the worse of two results.
inline roadresult worse(roadresult a, roadresult b) { return a > b ? a : b; }
