// printf-style formatting into a string, for the texts the windows show in
// the formats the program's console counterpart prints.
#pragma once

#include <string>

std::string formattext(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
