// Where the program keeps its default page path and "对应日志.txt".
#pragma once

#include <string>

namespace zandrel {

// The folder of the running executable, ending in "/"; when it is not writable, ~/Zandrel/
// (created when needed).
std::string ProgramFolder();

}  // namespace zandrel
