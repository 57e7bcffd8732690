#include "app/copy_folder_names.h"

#include "app/job_operations.h"
#include "paths/address_parts.h"
#include "paths/request_address_of.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

// Room for a suffix ("-2") and well below the 255 bytes a file name may have.
constexpr size_t kMaxNameBytes = 200;
// The name when an address has no host to name its folder after.
constexpr std::string_view kNamelessFolder = "page";

bool KeptInName(unsigned char c) {
  const bool letterOrDigit =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // Bytes from 0x80 on are the letters of a UTF-8 name; "%" keeps an encoded address readable.
  return letterOrDigit || c >= 0x80 || c == '.' || c == '-' || c == '=' || c == '+' || c == ',' ||
         c == '%' || c == '~' || c == '[' || c == ']';
}

// Appends the text with every other character (and every run of them) as one "_".
void AppendCleaned(std::string& name, std::string_view text) {
  for (const char c : text) {
    if (KeptInName(static_cast<unsigned char>(c))) {
      name += c;
    } else if (name.empty() || name.back() != '_') {
      name += '_';
    }
  }
}

// Without "_" at either end, at most kMaxNameBytes long (cut before a UTF-8 character, never in
// it), and never "", "." or "..".
std::string Finished(std::string name) {
  while (!name.empty() && name.back() == '_') name.pop_back();
  size_t start = 0;
  while (start < name.size() && name[start] == '_') ++start;
  name.erase(0, start);
  if (name.size() > kMaxNameBytes) {
    size_t end = kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
    while (!name.empty() && name.back() == '_') name.pop_back();
  }
  if (name.find_first_not_of('.') == std::string::npos) return std::string(kNamelessFolder);
  return name;
}

// The address as a request sends it, so that two spellings of one page name one folder.
std::string RequestFormOf(std::string_view address) {
  return RequestAddressOf(WithSlashes(TrimSpaces(address))).Text();
}

void AppendHost(std::string& name, const AddressParts& parts) {
  AppendCleaned(name, AsciiLower(parts.hostName));
  if (!parts.port.empty() && parts.port != DefaultPort(AsciiLower(parts.scheme)))
    AppendCleaned(name, ":" + std::string(parts.port));
}

}  // namespace

std::string HostFolderName(std::string_view address) {
  const std::string request = RequestFormOf(address);
  std::string name;
  AppendHost(name, SplitAddress(request));
  return Finished(std::move(name));
}

std::string PageFolderName(std::string_view address) {
  const std::string request = RequestFormOf(address);
  const AddressParts parts = SplitAddress(request);
  std::string name;
  AppendHost(name, parts);
  if (name.empty()) name = kNamelessFolder;
  name += '_';
  AppendCleaned(name, parts.path);
  AppendCleaned(name, parts.query);
  return Finished(std::move(name));
}

}  // namespace zandrel
