// Runs a program of the build through the shell and takes what it printed: for tests that drive
// zandrel-cli, zandrel-check and zandrel-render as a user would.
#pragma once

#include <string>

namespace zandrel::testing {

struct CommandResult {
  int exitCode = -1;  // -1 when the command could not run or did not exit normally
  std::string out;    // its standard output
};

// The text in single quotes for the shell, its own single quotes escaped.
std::string ShellQuote(const std::string& text);

// Runs the command line with /bin/sh and waits for it.
CommandResult RunShellCommand(const std::string& command);

}  // namespace zandrel::testing
