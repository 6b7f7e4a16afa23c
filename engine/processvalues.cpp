// The process-wide coding values and their starting values.
#include "engine/processvalues.h"

std::uint32_t packsize = 0;
std::uint32_t packwindow = 16384;
bool packprotected = false;
std::uint8_t packkey = 0;

std::uint32_t unpacksize = 0;
bool unpackprotected = false;
std::uint8_t unpackkey = 0;
