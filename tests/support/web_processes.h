#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace vesko::test {

// The engine's web processes started by this program: WebKitWebProcess
// anywhere below us (the sandbox puts bwrap in between).
std::vector<pid_t> web_process_pids();

// The running processes anywhere below us whose program (argv[0]) ends with
// `program`.
std::vector<pid_t> processes_below_us(std::string_view program);

} // namespace vesko::test
