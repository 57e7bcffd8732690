// Why a download failed, as a value: what kind of failure, the final HTTP status, and the
// transfer's own detail. It is put into words (FetchErrorText) only where a status line is
// written, so the run's record of failures compares and stores kinds, not sentences.
#pragma once

#include <string>
#include <variant>

#include "run/file_error.h"

namespace zandrel {

struct FetchError {
  enum class Kind {
    HttpStatus,           // the final status was 400 or above (httpStatus)
    InvalidAddress,       // empty or malformed address, or a scheme other than http/https
    ConnectFailed,        // host not found, connection refused, other connection errors
    ConnectTimeout,       // no connection within the connect timeout
    Timeout,              // connected, but the answer stalled
    ConnectionBroken,     // reset or closed early, a short body, or nothing sent
    BadReply,             // not an HTTP response (HTTP/0.9, garbage, bad encoding)
    Tls,                  // TLS handshake or certificate verification failed
    TooLarge,             // the body is larger than the cap
    TooManyRedirects,     // a redirect loop
    UnsupportedProtocol,  // a redirect to a scheme other than http/https
    OutOfMemory,          // the body could not be kept
    Cancelled,            // the run was stopped
    OverRunLimit,         // beyond the run's file or byte limit (nothing was requested)
    WriteFailed,          // the bytes arrived but the file could not be written (detail: why)
    Other,                // any other failure of the transfer
  };

  Kind kind = Kind::Other;
  int httpStatus = 0;  // for HttpStatus
  // The transfer's own words (may be ""); for WriteFailed, why the file could not be written.
  std::variant<std::string, FileError> detail;

  friend bool operator==(const FetchError&, const FetchError&) = default;
};

// The failure of a file whose bytes arrived but could not be written.
inline FetchError WriteFailure(FileError why) {
  return FetchError{FetchError::Kind::WriteFailed, 0, std::move(why)};
}

// The words of a failure as the status lines show them in parentheses ("HTTP 404",
// "连接失败：<detail>", "超时", ...).
std::string FetchErrorText(const FetchError& error);

}  // namespace zandrel
