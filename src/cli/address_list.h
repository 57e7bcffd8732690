// The list of page addresses given with -i: a file, or standard input for "-".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/file_error.h"
#include "run/result.h"

namespace zandrel {

// The addresses of a list's text, one a line (LF or CR LF), the spaces and tabs around each
// trimmed; blank lines and lines that begin with "#" are skipped.
std::vector<std::string> AddressesInList(std::string_view text);

// The whole text of the list `file`, or of standard input for "-"; or why it cannot be read.
Result<std::string, FileError> ReadList(const std::string& file);

}  // namespace zandrel
