// Why a file could not be read or written, as a value: what kind of failure, the system's error
// code and the path concerned. It is put into words (FileErrorText) only where a status line or a
// message is written.
#pragma once

#include <string>
#include <system_error>

namespace zandrel {

struct FileError {
  enum class Kind {
    NotFound,       // the file, or a folder on its way, is not there
    NotAFile,       // a folder (or a device, a pipe) where a regular file was meant
    AccessDenied,   // the permissions do not allow it
    NoSpace,        // the disk or the quota is full
    ReadOnly,       // the file system is mounted read-only
    NameTooLong,    // the name or the path is longer than the file system takes
    LinkInPath,     // a folder on the way is a symbolic link (path: that folder)
    OutsideFolder,  // the path leads out of the folder the file must stay in
    Other,          // any other failure of the system (code)
  };

  Kind kind = Kind::Other;
  std::error_code code;  // the system's own error, when it gave one
  std::string path;      // the file, or the folder on its way that is at fault

  friend bool operator==(const FileError&, const FileError&) = default;
};

// The error the system reported as `errorNumber` (an errno value) for `path`.
FileError FileErrorFromErrno(int errorNumber, std::string path);

// The words of a failure as a status line or a message shows them in parentheses ("磁盘空间不足",
// "文件夹是符号链接：css", ...). They name no path the line names already, except the folder at
// fault.
std::string FileErrorText(const FileError& error);

}  // namespace zandrel
