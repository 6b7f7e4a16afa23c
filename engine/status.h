// The result of a coding step, carried up to the road that reports it.
#pragma once

enum class [[nodiscard]] status {
  ok,
  corrupt,    // the stream cannot be what the encoder wrote
  ioerror,    // a read or write of a file failed
  nomemory,   // a buffer could not be allocated
};
