// Turning a stored entry path and name into folders and a file name below
// the extraction folder. Archives come from outside: nothing they hold may
// lead a target out of the folder it is extracted into.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct entrytarget {
  std::vector<std::string> folders;  // created in this order below the extraction folder
  std::string name;                  // the file inside the last of them
};

// A plain name: not empty, not "." or "..", no control character and no
// separator. A colon is an ordinary character here ("c:drive.txt" is a name).
bool isplainpart(std::string_view part);

// `path` must begin and end with '\' ("\" for the archive's own folder, "\sub\"
// below it); it and `name` are split at '\' and '/', and every part must be
// plain. Nothing when the entry would leave the extraction folder.
std::optional<entrytarget> entrytargetof(std::string_view path, std::string_view name);
