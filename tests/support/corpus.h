// The corpus of published pages that the benchmarks and some tests read when it is there:
// "${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus" (never part of the repository).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::testing {

inline std::filesystem::path CorpusFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = cache && *cache ? cache : std::string(home ? home : ".") + "/.cache";
  return base / "zandrel-corpus";
}

// The largest minified stylesheets of the corpus of at most `maxBytes` bytes, largest first;
// none when there is no corpus.
inline std::vector<std::filesystem::path> CorpusStylesheets(std::uintmax_t maxBytes, size_t count) {
  std::vector<std::pair<std::uintmax_t, std::filesystem::path>> found;
  std::error_code error;
  const std::filesystem::path root = CorpusFolder() / "sites";
  if (!std::filesystem::is_directory(root, error)) return {};
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(error) || !name.ends_with(".min.css")) continue;
    const std::uintmax_t size = it->file_size(error);
    if (!error && size <= maxBytes) found.emplace_back(size, it->path());
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < found.size() && paths.size() < count; ++i)
    if (i == 0 || found[i].first != found[i - 1].first) paths.push_back(found[i].second);
  return paths;
}

}  // namespace zandrel::testing
