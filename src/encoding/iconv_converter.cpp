/*
 * Wraps one iconv descriptor: the constructor opens it, the destructor closes it when it is open,
 * and ConvertUntilRefused resets the shift state, converts in chunks through a 4096-byte stack
 * buffer, and flushes pending output at the end.
 */
#include "encoding/iconv_converter.h"

#include <cerrno>

namespace zandrel {

namespace {

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);
constexpr size_t kFailed = static_cast<size_t>(-1);

}  // namespace

IconvConverter::IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
  if (IsOpen()) iconv_close(cd_);
}

bool IconvConverter::IsOpen() const { return cd_ != kNotOpen; }

size_t IconvConverter::ConvertUntilRefused(std::string_view in, std::string& out) {
  if (!IsOpen()) return 0;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state

  // iconv takes a non-const input pointer but does not write through it.
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t before = inLeft;
    const size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (result != kFailed) break;
    // E2BIG only means the buffer filled; its bytes were appended, so converting goes on.
    if (error != E2BIG || inLeft == before) break;  // refused (EILSEQ, EINVAL) or stuck
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  // A null input asks iconv to write any closing shift sequence.
  iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return in.size() - inLeft;
}

}  // namespace zandrel
