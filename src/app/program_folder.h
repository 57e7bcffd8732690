// Where the program keeps its default page file "index.html" and "对应日志.txt".
#pragma once

#include <string>

namespace zandrel {

// The folder of the running executable, ending in "/"; "" when it cannot be told.
std::string ExecutableFolder();

// The folder the default page file and "对应日志.txt" go to, ending in "/": the executable's own
// folder while the program runs from its build folder (and may write there), ~/Zandrel/ once it
// is installed. ~/Zandrel/ is not created here; a run creates the folders it writes to.
std::string ProgramFolder();

// The choice of ProgramFolder: `executableFolder` when it lies in a build folder (it or one of
// its parents up to three levels up holds CMakeCache.txt) and is writable, else `home` +
// "Zandrel/". Both folders end in "/".
std::string ChooseProgramFolder(const std::string& executableFolder, const std::string& home);

// The user's home folder, ending in "/": $HOME, else the account's home, else "./".
std::string HomeFolder();

}  // namespace zandrel
