// Reading the numbers of the benchmark's options.
#pragma once

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The number after the option at `k`, which moves on to it. Throws `usage`
// when there is none, and names the option when it is not a number of at
// least `least`.
template <typename number>
number numberafter(const std::vector<std::string_view>& arguments, std::size_t& k, number least, const char* usage) {
  if (k + 1 >= arguments.size()) throw std::runtime_error(usage);
  const std::string_view option = arguments[k], text = arguments[++k];
  number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least)
    throw std::runtime_error(std::string(option) + " takes a number of at least " + std::to_string(least) + ", not \"" +
                             std::string(text) + "\"");
  return value;
}
