// Independent pieces of one step's work shared out over the cores: probes of many folders, each on
// its own, whose answers the caller then reads in its own order, so the result never depends on
// which thread took which piece.
//   for_each_index(3, work) => work(0), work(1), work(2), each once, on up to one thread per core
#pragma once

#include <cstddef>
#include <functional>

namespace kelpa {

// Calls work(i) once for every i below `count`, the calling thread among the workers, and returns
// when every call has. A call may touch only what belongs to its own i.
void for_each_index(size_t count, const std::function<void(size_t)>& work);

}  // namespace kelpa
