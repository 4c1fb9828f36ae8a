#pragma once

#include <sys/types.h>

#include <vector>

namespace vesko::test {

// The engine's web processes started by this program: WebKitWebProcess
// anywhere below us (the sandbox puts bwrap in between).
std::vector<pid_t> web_process_pids();

} // namespace vesko::test
