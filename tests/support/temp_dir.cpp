/*
 * Makes a fresh, randomly named folder under the system temporary directory for one test and
 * deletes it with all its contents on destruction. It also reads and writes whole files as raw
 * bytes for assertions.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zandrel::testing {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried. create_directory returns false for a name that already
  // exists, so a clash just moves on to the next number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zandrel-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights on the folder are added back before removal. Both calls take an error_code, so a
  // failure leaves the folder behind rather than throwing from a destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zandrel::testing
