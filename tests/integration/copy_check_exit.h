// zandrel-check on a copy, as a user runs it: for the integration tests whose copies must pass the
// copy check. Without the check program in the build (no browser), every copy passes.
#pragma once

#include <string>

#include "support/shell_command.h"

namespace zandrel::testing {

// zandrel-check's exit status for the copy (from disk, or --served); what it printed is added to
// `out`.
inline int CopyCheckExit(const std::string& page, bool served, std::string& out) {
#ifdef ZANDREL_CHECK_PATH
  CommandResult check =
      RunShellCommand(ShellQuote(ZANDREL_CHECK_PATH) + (served ? " --served " : " ") +
                      ShellQuote(page) + " 2>/dev/null");
  out += check.out;
  return check.exitCode;
#else
  (void)page;
  (void)served;
  (void)out;
  return 0;
#endif
}

}  // namespace zandrel::testing
