#include "run/fetch_error.h"

namespace zandrel {
namespace {

std::string WithDetail(const char* words, const std::string& detail) {
  return std::string(words) + detail;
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
      return WithDetail("连接失败：", error.detail);
    case Kind::ConnectTimeout:
      return "连接超时";
    case Kind::Timeout:
      return "超时";
    case Kind::ConnectionBroken:
      return WithDetail("连接中断：", error.detail);
    case Kind::BadReply:
      return WithDetail("服务器应答无效：", error.detail);
    case Kind::Tls:
      return WithDetail("TLS 失败：", error.detail);
    case Kind::TooLarge:
      return "文件超过大小上限";
    case Kind::TooManyRedirects:
      return "重定向次数过多";
    case Kind::UnsupportedProtocol:
      return WithDetail("不支持的协议：", error.detail);
    case Kind::OutOfMemory:
      return "内存不足";
    case Kind::Cancelled:
      return "已取消";
    case Kind::OverRunLimit:
    case Kind::WriteFailed:
      return error.detail;
    case Kind::Other:
      return WithDetail("下载失败：", error.detail);
  }
  return WithDetail("下载失败：", error.detail);
}

}  // namespace zandrel
