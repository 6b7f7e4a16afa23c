// The one result type of the engine and the container, and the one table of
// the texts that tell a user about each result.
#pragma once

#include <string>
#include <string_view>

enum class [[nodiscard]] status {
  ok,
  corruptdata,  // the packed stream cannot be what the compressor wrote
  readfailed,   // the input could not be read to its end
  writefailed,  // the output could not be written
  nomemory,     // a buffer could not be allocated
  smallwindow,  // a window below the 64 bytes the compressor needs
  nametoolong,  // a name or path does not fit an entry record
};

// The text for a result about `subject` (a file, a name or a number), as a
// line without its line end; empty for ok.
std::string statustext(status result, std::string_view subject);
