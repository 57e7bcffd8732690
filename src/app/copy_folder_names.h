// The folders copies go into when the command line is given no page save path: one named after
// the page's host, or, for a list of pages, one per page named after its host and path.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// The page's host in lower case, with ":" before a port written as "_" and the scheme's default
// port left off: "https://Example.org/a/" -> "example.org", "http://127.0.0.1:8080/" ->
// "127.0.0.1_8080". The user name and password of an address are never part of it.
std::string HostFolderName(std::string_view address);

// The host folder name followed by the page's path and query, each character that does not read
// well in a file name (a "/", "?", "&", ":", a space or a control character) made "_":
// "http://h/a/b.html?x=1" -> "h_a_b.html_x=1", "http://h/" -> "h".
std::string PageFolderName(std::string_view address);

}  // namespace zandrel
