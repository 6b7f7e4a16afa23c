// Wall-clock milliseconds for the run summary: a steady clock, not CPU time.
#pragma once

#include <cstdint>

std::int64_t steadymilliseconds();
