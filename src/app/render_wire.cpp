/*
 * Encodes and decodes the records exchanged with the companion program. Put writes one
 * length-prefixed record and End writes the closing one. Split cuts a text into name and value
 * views up to the end record. The decoders then walk those views, keeping the last value of single
 * fields and appending repeated ones, and check that required fields came.
 */
#include "app/render_wire.h"

#include <charconv>
#include <utility>
#include <vector>

#include "run/cookie.h"

namespace zandrel {

namespace {

struct Record {
  std::string_view name;
  std::string_view value;
};

// Example: Put(out, "mode", "record") appends "mode 6\nrecord\n". Because the size counts value
// bytes, a value may hold newlines.
void Put(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.push_back(' ');
  out.append(std::to_string(value.size()));
  out.push_back('\n');
  out.append(value);
  out.push_back('\n');
}

void End(std::string& out) { Put(out, "end", ""); }

// The records of a text up to "end"; nullopt when the text is malformed or stops before "end".
std::optional<std::vector<Record>> Split(std::string_view text) {
  std::vector<Record> records;
  size_t at = 0;
  while (at < text.size()) {
    const size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string_view::npos) return std::nullopt;
    const std::string_view head = text.substr(at, lineEnd - at);
    const size_t space = head.find(' ');
    // The name must be non-empty and is followed by a space; everything after the first space is
    // the size.
    if (space == std::string_view::npos || space == 0) return std::nullopt;
    const std::string_view sizeText = head.substr(space + 1);
    size_t size = 0;
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // from_chars accepts no plus sign or spaces and must consume the whole size text, so "+3", "3
    // " and "" are refused.
    if (error != std::errc() || end != sizeText.data() + sizeText.size()) return std::nullopt;
    const size_t valueAt = lineEnd + 1;
    // These checks are ordered so nothing underflows. Example: "a 3\nxyz\n" has valueAt 4, size 3
    // and 4 bytes left, and text[7] is the newline.
    if (size > text.size() - valueAt || text.size() - valueAt - size < 1 ||
        text[valueAt + size] != '\n') {
      return std::nullopt;
    }
    const Record record{head.substr(0, space), text.substr(valueAt, size)};
    // The end record's value is not checked, and any bytes after it are ignored.
    if (record.name == "end") return records;
    records.push_back(record);
    at = valueAt + size + 1;
  }
  // Text that runs out before an end record, empty text included, is malformed.
  return std::nullopt;
}

std::optional<long long> Whole(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The error kinds as the records name them.
struct KindName {
  RenderError::Kind kind;
  std::string_view name;
};
constexpr KindName kKindNames[] = {
    {RenderError::Kind::NoBrowser, "no-browser"},
    {RenderError::Kind::NoCompanion, "no-companion"},
    {RenderError::Kind::NotHttp, "not-http"},
    {RenderError::Kind::LoadFailed, "load-failed"},
    {RenderError::Kind::Crashed, "crashed"},
    {RenderError::Kind::MemoryLimit, "memory-limit"},
    {RenderError::Kind::NoDocument, "no-document"},
    {RenderError::Kind::Stopped, "stopped"},
    {RenderError::Kind::Overdue, "overdue"},
    {RenderError::Kind::AnswerTooLarge, "answer-too-large"},
    {RenderError::Kind::CompanionFailed, "companion-failed"},
};

std::string_view NameOf(RenderError::Kind kind) {
  for (const KindName& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "companion-failed";
}

std::optional<RenderError::Kind> KindNamed(std::string_view name) {
  for (const KindName& entry : kKindNames) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

}  // namespace

std::string EncodeRenderRequest(const RenderRequest& request) {
  std::string out;
  Put(out, "address", request.pageAddress);
  // Every mode other than Snapshot, Off included, is sent as "record".
  Put(out, "mode", request.mode == RenderMode::Snapshot ? "snapshot" : "record");
  Put(out, "timeout", std::to_string(request.timeout.count()));
  for (const Cookie& cookie : request.cookies) {
    if (const auto line = NetscapeCookieLine(cookie)) Put(out, "cookie", *line);
  }
  End(out);
  return out;
}

std::optional<RenderRequest> DecodeRenderRequest(std::string_view text) {
  const auto records = Split(text);
  if (!records) return std::nullopt;
  RenderRequest request;
  bool addressGiven = false;
  for (const Record& record : *records) {
    if (record.name == "address") {
      request.pageAddress = std::string(record.value);
      addressGiven = true;
    } else if (record.name == "mode") {
      if (record.value == "snapshot") {
        request.mode = RenderMode::Snapshot;
      } else if (record.value == "record") {
        request.mode = RenderMode::Record;
      } else {
        return std::nullopt;
      }
    } else if (record.name == "timeout") {
      const auto seconds = Whole(record.value);
      // A timeout that is not a positive whole number refuses the whole request, while an
      // unparsable cookie is only dropped.
      if (!seconds || *seconds <= 0) return std::nullopt;
      request.timeout = std::chrono::seconds(*seconds);
    } else if (record.name == "cookie") {
      const auto cookie = ParseNetscapeCookieLine(record.value);
      if (cookie) request.cookies.push_back(*cookie);
    }
  }
  // Only the address is required; a missing mode or timeout keeps the defaults, Record and 20
  // seconds.
  if (!addressGiven) return std::nullopt;
  return request;
}

std::string EncodeRenderResult(const RenderResult& result) {
  std::string out;
  if (!result) {
    Put(out, "ok", "0");
    Put(out, "error", NameOf(result.error().kind));
    if (!result.error().detail.empty()) Put(out, "detail", result.error().detail);
    End(out);
    return out;
  }
  const RenderedPage& page = *result;
  Put(out, "ok", "1");
  char seconds[64];
  const auto written =
      std::to_chars(seconds, seconds + sizeof seconds, page.seconds, std::chars_format::fixed, 3);
  Put(out, "seconds", std::string_view(seconds, written.ptr - seconds));
  if (page.timedOut) Put(out, "timed-out", "1");
  for (const std::string& address : page.addresses) Put(out, "address", address);
  for (const std::string& address : page.failedAddresses) Put(out, "failed", address);
  if (!page.document.empty()) Put(out, "document", page.document);
  for (const CanvasImage& canvas : page.canvases)
    Put(out, "canvas", canvas.name + "\n" + canvas.png);
  End(out);
  return out;
}

std::optional<RenderResult> DecodeRenderResult(std::string_view text) {
  const auto records = Split(text);
  if (!records) return std::nullopt;
  RenderedPage page;
  std::optional<bool> ok;
  std::optional<RenderError::Kind> kind;
  std::string detail;
  for (const Record& record : *records) {
    if (record.name == "ok") {
      // Any ok value other than "1" counts as a failure.
      ok = record.value == "1";
    } else if (record.name == "error") {
      kind = KindNamed(record.value);
      // An unknown error kind refuses the result, unlike unknown record names, which fall through
      // all branches and are skipped.
      if (!kind) return std::nullopt;
    } else if (record.name == "detail") {
      detail = std::string(record.value);
    } else if (record.name == "seconds") {
      // Decimal with a point whatever the locale: "1.250".
      double seconds = 0;
      const std::string_view value = record.value;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds,
                                                std::chars_format::fixed);
      // In fixed format "1e3" stops at "e" and is refused because the value is not fully consumed;
      // negative seconds are refused too.
      if (error != std::errc() || end != value.data() + value.size() || seconds < 0) {
        return std::nullopt;
      }
      page.seconds = seconds;
    } else if (record.name == "timed-out") {
      page.timedOut = record.value == "1";
    } else if (record.name == "address") {
      page.addresses.emplace_back(record.value);
    } else if (record.name == "failed") {
      page.failedAddresses.emplace_back(record.value);
    } else if (record.name == "document") {
      page.document = std::string(record.value);
    } else if (record.name == "canvas") {
      const size_t newline = record.value.find('\n');
      if (newline == std::string_view::npos) return std::nullopt;
      page.canvases.push_back({std::string(record.value.substr(0, newline)),
                               std::string(record.value.substr(newline + 1))});
    }
  }
  if (!ok) return std::nullopt;
  if (*ok) return RenderResult(std::move(page));
  // A failure says what kind of failure it is.
  if (!kind) return std::nullopt;
  return RenderResult(Failure(RenderError{*kind, std::move(detail)}));
}

}  // namespace zandrel
