// Making references absolute.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace zandrel {

// What resolution reads from the run: the page's folder address and the page's base address.
struct AddressContext {
  std::string_view pageDirectoryAddress;
  std::string_view baseAddress;
  Stepping mode = Stepping::Byte;
};

// The absolute address of a reference as written, read as a browser reads it first (its tabs and
// line breaks dropped, its ends trimmed: ReferenceAsRead). `folder` is "" for references of the
// page and of scripts, the stylesheet's folder address for references of a stylesheet.
std::string ResolveAddress(std::string_view written, std::string_view folder,
                           const AddressContext& context);

// The host of an address in lower case, with its ":port" kept; "" for an address without a
// scheme that holds no ".".
std::string AddressHost(std::string_view address, Stepping mode);

// True for an address with the scheme http:// or https:// (any letter case) at its start.
bool HasWebScheme(std::string_view address);

// Empty values, "#..." and other schemes (data:, javascript:, mailto:, ...) are not references;
// the value is read as ResolveAddress reads it.
bool IsFetchableReference(std::string_view reference);

}  // namespace zandrel
