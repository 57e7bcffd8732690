// Whole-file reading and writing for the saved files of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

// The whole file; nullopt when it is missing, is not a regular file or cannot be read.
// `exists` tells a missing path from one that is there but unreadable.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* exists = nullptr);

// Writes the bytes as the whole file: into a temporary file beside it, then renamed over it, so
// a failed write never leaves a half-written file or destroys the earlier one. Returns "" on
// success, else the reason.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace zandrel
