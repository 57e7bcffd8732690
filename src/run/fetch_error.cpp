/*
 * Turns a FetchError into the words its status line shows: a fixed label per kind, for some kinds
 * followed by the transfer's own text. A write failure that carries a FileError is worded by
 * FileErrorText instead.
 */
#include "run/fetch_error.h"

namespace zandrel {
namespace {

// The transfer's own words of a failure; "" when it has none.
std::string WordsOf(const FetchError& error) {
  const std::string* words = std::get_if<std::string>(&error.detail);
  // For a FileError detail the words are "", so the label stands alone.
  return words ? *words : std::string();
}

std::string WithDetail(const char* words, const FetchError& error) {
  return std::string(words) + WordsOf(error);
}

}  // namespace

std::string FetchErrorText(const FetchError& error) {
  using Kind = FetchError::Kind;
  switch (error.kind) {
    case Kind::HttpStatus:
      return "HTTP " + std::to_string(error.httpStatus);
    case Kind::InvalidAddress:
      return "地址无效";
    case Kind::ConnectFailed:
      return WithDetail("连接失败：", error);
    case Kind::ConnectTimeout:
      return "连接超时";
    case Kind::Timeout:
      return "超时";
    case Kind::ConnectionBroken:
      return WithDetail("连接中断：", error);
    case Kind::BadReply:
      return WithDetail("服务器应答无效：", error);
    case Kind::Tls:
      return WithDetail("TLS 失败：", error);
    case Kind::TooLarge:
      return "文件超过大小上限";
    case Kind::TooManyRedirects:
      return "重定向次数过多";
    case Kind::UnsupportedProtocol:
      return WithDetail("不支持的协议：", error);
    case Kind::OutOfMemory:
      return "内存不足";
    case Kind::Cancelled:
      return "已取消";
    case Kind::OverRunLimit:
      // An over-limit failure carries its whole text in the detail, with no label.
      return WordsOf(error);
    case Kind::WriteFailed:
      if (const FileError* file = std::get_if<FileError>(&error.detail))
        return FileErrorText(*file);
      return WithDetail("写入失败：", error);
    case Kind::Other:
      return WithDetail("下载失败：", error);
  }
  // Reached only by a kind value outside the enumerators.
  return WithDetail("下载失败：", error);
}

}  // namespace zandrel
