#pragma once

// The messages between the browser and its module in the web processes.

namespace vesko::web_process {

// Asked by the browser's tests: how many collections the process has run
// (the reply carries a uint32).
inline constexpr const char* collections_message = "vesko.memory-reducer.collections";

} // namespace vesko::web_process
