/*
 * Splits the text of an address list into trimmed addresses, and reads that text from a file or
 * from standard input.
 */
#include "cli/address_list.h"

#include <cerrno>
#include <cstdio>

#include "run/file_io.h"

namespace zandrel {

std::vector<std::string> AddressesInList(std::string_view text) {
  std::vector<std::string> addresses;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a further LF the whole rest is taken, so the loop ends after the last line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    // A non-blank character exists here, so the trim cannot fail: "  a.org\r" becomes "a.org".
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    addresses.emplace_back(line);
  }
  return addresses;
}

Result<std::string, FileError> ReadList(const std::string& file) {
  if (file != "-") return ReadWholeFile(file);
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  // fread returning 0 means end or error; only an error fails, dropping what was read.
  if (std::ferror(stdin)) return Failure(FileErrorFromErrno(errno, "-"));
  return text;
}

}  // namespace zandrel
