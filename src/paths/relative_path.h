// The way from one file of a copy to another, both named by their "/"-separated paths under the
// save folder: what a reference in the first file says to reach the second.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// The path of `to` as seen from the folder of `from`: "../css/x.css" from "admin/tables.html" to
// "css/x.css", "charts.html" from "admin/tables.html" to "admin/charts.html", "x.css" from
// "index.html" to "x.css".
std::string RelativePath(std::string_view from, std::string_view to);

}  // namespace zandrel
