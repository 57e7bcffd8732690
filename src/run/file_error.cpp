/*
 * Sorts errno values into FileError kinds and words each kind for status lines; the errno is kept
 * as a generic-category code whatever the kind.
 */
#include "run/file_error.h"

#include <cerrno>

namespace zandrel {

FileError FileErrorFromErrno(int errorNumber, std::string path) {
  using Kind = FileError::Kind;
  Kind kind = Kind::Other;
  // Codes not listed stay Other; this switch never yields LinkInPath or OutsideFolder.
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      kind = Kind::NotFound;
      break;
    case EISDIR:
      kind = Kind::NotAFile;
      break;
    case EACCES:
    case EPERM:
      kind = Kind::AccessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = Kind::NoSpace;
      break;
    case EROFS:
      kind = Kind::ReadOnly;
      break;
    case ENAMETOOLONG:
      kind = Kind::NameTooLong;
      break;
    case ELOOP:
      kind = Kind::LinkInPath;
      break;
    default:
      break;
  }
  return FileError{kind, std::error_code(errorNumber, std::generic_category()), std::move(path)};
}

std::string FileErrorText(const FileError& error) {
  using Kind = FileError::Kind;
  switch (error.kind) {
    case Kind::NotFound:
      return "文件或文件夹不存在";
    case Kind::NotAFile:
      return "不是普通文件";
    case Kind::AccessDenied:
      return "没有权限";
    case Kind::NoSpace:
      return "磁盘空间不足";
    case Kind::ReadOnly:
      return "文件系统只读";
    case Kind::NameTooLong:
      return "文件名过长";
    case Kind::LinkInPath:
      // For this kind the path is the folder at fault, so it is named.
      return "文件夹是符号链接：" + error.path;
    case Kind::OutsideFolder:
      return "路径离开了保存文件夹";
    case Kind::Other:
      break;
  }
  // An errno of 0 gives a false code, so the number is left out.
  if (error.code) return "文件系统错误 " + std::to_string(error.code.value());
  return "文件系统错误";
}

}  // namespace zandrel
