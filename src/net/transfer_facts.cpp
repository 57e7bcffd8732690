/*
 * Turns what a finished transfer left behind into the verdicts acted on after it: Failed says
 * whether it failed, WorthAnotherTry whether another attempt is made, and FetchErrorOf what
 * failure the address ends with. Each reads the same TransferFacts, and the body callback's flags
 * are checked before libcurl's code.
 */
#include "net/transfer_facts.h"

#include <utility>

namespace zandrel {

FetchError FetchErrorOf(const TransferFacts& facts) {
  using Kind = FetchError::Kind;
  // The body's callback knows best why it stopped the transfer.
  if (facts.tooLarge) return {Kind::TooLarge, 0, {}};
  if (facts.outOfMemory) return {Kind::OutOfMemory, 0, {}};
  if (facts.callbackFailed) return {Kind::Other, 0, "无法保存收到的数据"};
  // With CURLE_OK the only failure left is the status: a 404, for example, becomes HttpStatus
  // carrying 404.
  if (facts.code == CURLE_OK) return {Kind::HttpStatus, static_cast<int>(facts.status), {}};

  // The detail prefers this transfer's own error text and falls back to libcurl's general message
  // for the code; the bare kinds below drop it.
  std::string detail = facts.errorText.empty() ? curl_easy_strerror(facts.code) : facts.errorText;
  auto with = [&](Kind kind) { return FetchError{kind, 0, std::move(detail)}; };
  auto bare = [](Kind kind) { return FetchError{kind, 0, {}}; };
  switch (facts.code) {
    case CURLE_URL_MALFORMAT:
      return bare(Kind::InvalidAddress);
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Only http and https addresses are requested, so this is either a redirect to another
      // scheme (a status line arrived) or a reply without a status line (HTTP/0.9).
      return with(facts.status != 0 ? Kind::UnsupportedProtocol : Kind::BadReply);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
      return with(Kind::ConnectFailed);
    case CURLE_OPERATION_TIMEDOUT:
      return bare(facts.connected ? Kind::Timeout : Kind::ConnectTimeout);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return with(Kind::ConnectionBroken);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return with(Kind::BadReply);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return with(Kind::Tls);
    case CURLE_FILESIZE_EXCEEDED:
      return bare(Kind::TooLarge);
    case CURLE_TOO_MANY_REDIRECTS:
      return bare(Kind::TooManyRedirects);
    case CURLE_ABORTED_BY_CALLBACK:
      return bare(Kind::Cancelled);
    default:
      return with(Kind::Other);
  }
}

// A CURLE_OK transfer with a final status of 399 or below counts as success; 400 and above fails
// even though libcurl reports no error.
bool Failed(const TransferFacts& facts) { return facts.code != CURLE_OK || facts.status >= 400; }

bool WorthAnotherTry(const TransferFacts& facts) {
  // A body the callback refused would be refused again, so these are final whatever code libcurl
  // reported.
  if (facts.tooLarge || facts.outOfMemory || facts.callbackFailed) return false;
  switch (facts.code) {
    case CURLE_OK:
      // Only a 5xx status is tried again: 503 gets another attempt, 404 does not.
      return facts.status >= 500 && facts.status <= 599;
    // CURLE_COULDNT_RESOLVE_HOST is not listed, so a host name that was not found falls to the
    // default and is final.
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return true;
    default:
      return false;
  }
}

}  // namespace zandrel
