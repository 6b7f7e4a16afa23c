// Replays a fuzz target's committed corpus (seeds and the inputs of faults
// it found) through the target's body, so every test run covers them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


inline std::filesystem::path fuzzcorpusfolder(const std::string& target) {
  return std::filesystem::path(__FILE__).parent_path() / "corpus" / target;
}

template <typename body>
void replayfuzzcorpus(const std::string& target, body run) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& item : std::filesystem::directory_iterator(fuzzcorpusfolder(target)))
    if (item.is_regular_file()) inputs.push_back(item.path());
  ASSERT_FALSE(inputs.empty()) << "no corpus for " << target;
  std::sort(inputs.begin(), inputs.end());
  for (const std::filesystem::path& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(run(data.data(), data.size()), "") << input.filename();
  }
}
