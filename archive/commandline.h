// Reading a program's argument vector: option words set the settings, and
// the words "-d" and "-de" or the archive argument's position say which road
// runs on which paths. Both programs read their vectors here: kavrelc and
// the dialog program's engine main, which also takes two words of its own.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "archive/archiveoptions.h"
#include "engine/status.h"

enum class commandkind {
  usage,       // no argument at all
  extract,     // "-d": paths[0] is the archive
  extractxml,  // "-de": paths[0] the header, paths[1] the data file
  create,      // paths[0] the archive argument, then the inputs
  nothing,     // only option words: nothing to do
  refused,     // an argument cannot be used: `refusal` says why, about `refusedword`
};

struct commandplan {
  commandkind kind = commandkind::nothing;
  std::vector<std::string> paths;
  status refusal = status::ok;
  std::string refusedword;
  bool ownprogresswindow = false;  // "-dcm" was read
};

// Whose words: the dialog program also takes "-dcm" and "-PROMPT", which
// kavrelc refuses.
enum class vocabulary { console, dialog };

// `arguments` without the program name. Every argument is compared with
// the option words in their fixed order; an extraction word ends the
// reading. The archive argument stands at 1 + the number of option words
// (counted from the first argument as 1), wherever those words stood.
commandplan plancommand(std::span<const std::string> arguments, archivesettings& options,
                        vocabulary words = vocabulary::console);
