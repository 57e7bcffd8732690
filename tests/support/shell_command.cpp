/*
 * Quotes text for /bin/sh and runs a command through popen, collecting only its standard output
 * and, from pclose, its exit status.
 */
#include "support/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace zandrel::testing {

// Each single quote ends the quoted run, adds an escaped quote and opens a new run: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CommandResult RunShellCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zandrel::testing
