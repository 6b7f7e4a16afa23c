// Key and word reads from standard input for the console host. On a terminal
// a key is read at once and without echo, and the terminal is restored
// afterwards, also when the read is interrupted by Ctrl-C. When standard input
// is not a terminal the reads take bytes from it and never wait for a key.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int nokey = -1;

// One key (a byte 0..255), or `nokey` at end of input or on a read error.
int readkey();

// One whitespace-delimited word, leading blanks skipped, without echo on a
// terminal. At most `maxkeep` bytes are kept; on a terminal the word ends at
// Enter, elsewhere at the first blank after it or at end of input. Empty when
// input ends before a word starts.
std::string readword(std::size_t maxkeep);

// A key wait: one key on a terminal; when standard input is not one it
// returns at once and reads nothing, so a script's input is left for the
// next program and nothing ever waits on a pipe.
void waitforkey();

bool stdinisterminal();
