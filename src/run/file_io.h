// Whole-file reading and writing for the saved files of a run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "run/file_error.h"
#include "run/result.h"

namespace zandrel {

// The whole file, or why it cannot be had: NotFound for a path that is not there, NotAFile for
// one that is not a regular file, else what the system said.
Result<std::string, FileError> ReadWholeFile(const std::string& path);

// Writes the bytes as the whole file. They go into a temporary file made beside it (a fresh
// random name, created exclusively, never through a symbolic link), which is then renamed over
// the file: the rename is the only way a saved file appears or changes, so a failed write never
// leaves a half-written file or destroys the earlier one, and the temporary file is removed on
// every failure. A replaced file keeps its permissions; a new one gets 0666 less the umask. A
// symbolic link at the file's own name is replaced, never written through.
Result<void, FileError> WriteWholeFile(const std::string& path, std::string_view bytes);

// A fresh name for a temporary file: "." + 16 random letters and digits + ".zandrel-part".
std::string RandomTemporaryName();
// Where the writers take their temporary names from, one per attempt (tests plant files at them).
using TemporaryNames = std::function<std::string()>;

// The same for a file inside `folder` (the path begins with it; `folder` is "" for the current
// folder or ends in "/"): no folder between `folder` and the file may be a symbolic link or
// "..", so nothing is written outside `folder` whatever was planted in it. `folder` itself may
// lie behind symbolic links. A path outside `folder`, or one that goes up with "..", is
// OutsideFolder; a folder on the way that is a link is LinkInPath.
Result<void, FileError> WriteWholeFile(const std::string& path, std::string_view bytes,
                                       const std::string& folder,
                                       const TemporaryNames& temporaryNames = RandomTemporaryName);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace zandrel
