// printf-style formatting into a string: the hosts' texts are made with the
// formats the roads' call points give.
#pragma once

#include <string>

std::string formattext(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
