#pragma once
// How many processors this process may run on.

namespace converter {

// The processors of the process's affinity mask, so that taskset, cpusets
// and container limits count; at least 1.
unsigned usable_processors();

} // namespace converter
