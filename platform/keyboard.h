// Key and line reads from standard input for the console host, and what
// the program's streams are. On a terminal a key is read at once and
// without echo, a line without echo, and the terminal is restored
// afterwards, also when the read is interrupted by Ctrl-C. When standard
// input is not a terminal the reads take bytes from it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

inline constexpr int nokey = -1;

// One key (a byte 0..255), or `nokey` at end of input or on a read error.
int readkey();

// One line as typed, blanks included, without its line end and without
// echo on a terminal. The first `maxkeep` bytes are kept and the rest of the
// line is read and dropped. Empty when input has ended.
std::string readline(std::size_t maxkeep);

// True when `stream` is a terminal.
bool isterminal(std::FILE* stream);
// True when standard input and standard output are both terminals: only
// then is someone there to answer a key wait, so only then does one read
// a key (a script's input is left for the next program, and output that is
// piped or logged never waits on a key no one sees).
bool terminalsession();
