// One iconv conversion between two named character sets.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace zandrel {

class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // False when the system has no conversion between the two sets.
  bool IsOpen() const;

  // Converts from the front of `in`, appending to `out`, up to the end of `in` or the first
  // sequence the converter refuses (invalid or incomplete in the source set, or without a form in
  // the target set). Returns the number of bytes of `in` converted.
  size_t ConvertUntilRefused(std::string_view in, std::string& out);

 private:
  iconv_t cd_;
};

}  // namespace zandrel
