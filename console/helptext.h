// What `kavrelc --help` and `kavrelc --version` print.
#pragma once

#include <string_view>

// Every option word kavrelc takes, with its meaning and default, and the
// rules of where its arguments stand.
std::string_view helptext();
// The program's name and version, as one line.
std::string_view versiontext();
