#pragma once

// The messages between the browser and its module in the web processes.

namespace vesko::web_process {

// Asked by the browser's tests: how many collections the process has run
// (the reply carries a uint32).
inline constexpr const char* collections_message = "vesko.memory-reducer.collections";

// Sent to the page's view when a frame's document has finished loading (its
// load event); carries the frame's address as a string. The page's own
// completion is the engine's load-finished, which comes after those of its
// frames.
inline constexpr const char* frame_complete_message = "vesko.frame-complete";

} // namespace vesko::web_process
