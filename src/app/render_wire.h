// How a render request goes to the companion program and its result comes back: a sequence of
// records, each a header line "NAME SIZE\n" followed by SIZE bytes and "\n". Names are lower-case
// words; values are bytes of any kind (a document, a PNG). The last record is "end 0\n\n"; a
// text that stops before it was cut short.
//
// Request (on the companion's standard input):
//   address  the page address             mode     "record" or "snapshot"
//   timeout  seconds, decimal              cookie   one Netscape cookie line each (any number;
//                                                   a cookie that cannot be a line is left out)
// Result (on its standard output):
//   ok       "1" or "0"                    error    when not ok: the kind, "load-failed", ...
//   detail   when not ok: the error's detail (UTF-8, may be absent)
//   seconds  decimal, "1.25"               timed-out "1" when the page never went quiet
//   address  one requested address each, in order
//   document the snapshot's document       canvas   "NAME\n" + the PNG's bytes, one each
// Unknown names are skipped, so either side may learn new ones first; an unknown error kind makes
// the result malformed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_renderer.h"

namespace zandrel {

std::string EncodeRenderRequest(const RenderRequest& request);
std::optional<RenderRequest> DecodeRenderRequest(std::string_view text);

std::string EncodeRenderResult(const RenderResult& result);
std::optional<RenderResult> DecodeRenderResult(std::string_view text);

}  // namespace zandrel
