// The list of page addresses given with -i: a file, or standard input for "-".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

// The addresses of a list's text, one a line (LF or CR LF), the spaces and tabs around each
// trimmed; blank lines and lines that begin with "#" are skipped.
std::vector<std::string> AddressesInList(std::string_view text);

// The whole text of the list `file`, or of standard input for "-"; nullopt when it cannot be read.
std::optional<std::string> ReadList(const std::string& file);

}  // namespace zandrel
