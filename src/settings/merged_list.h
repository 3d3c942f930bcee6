// A list two Kelpa processes both change in one settings file, merged three ways: what the file
// holds now, what this process last saw of it, and this process's own list.
#pragma once

#include <algorithm>
#include <vector>

namespace kelpa {

// The file's entries less those this side dropped since `seen`, then those this side added since:
// an entry counts as removed only when a side removed it.
//   merged_list({"A", "B", "X"}, {"A", "B"}, {"A", "C"}) => {"A", "X", "C"}
template <class T>
std::vector<T> merged_list(const std::vector<T>& stored, const std::vector<T>& seen, const std::vector<T>& mine) {
  auto holds = [](const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  std::vector<T> merged;
  for (const auto& value : stored) {
    bool dropped_here = holds(seen, value) && !holds(mine, value);
    if (!dropped_here && !holds(merged, value)) merged.push_back(value);
  }
  for (const auto& value : mine) {
    if (!holds(seen, value) && !holds(merged, value)) merged.push_back(value);
  }
  return merged;
}

}  // namespace kelpa
