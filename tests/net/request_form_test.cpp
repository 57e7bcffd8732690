// The header lines of a request: the fixed ones, the settings' extra headers, and lines that
// must never reach the wire.
#include "net/request_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandrel {
namespace {

using Lines = std::vector<std::string>;

// The three lines RequestHeaderLines gives when no extra header is valid, in this order; most
// cases build their expected list from it.
const Lines kFixed = {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"};

// Takes `lines` by value, so kFixed is never changed: the copy gets `more` appended in its given
// order and is returned.
Lines Plus(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// `name` becomes the test's name through the lambda in INSTANTIATE_TEST_SUITE_P, so each must be
// unique and made of letters and digits only.
struct HeaderCase {
  const char* name;
  Lines extra;
  Lines expected;
};

const HeaderCase kHeaderCases[] = {
    {"None", {}, kFixed},
    {"AddedInTheirOrder", {"X-B: 2", "X-A: 1"}, Plus(kFixed, {"X-B: 2", "X-A: 1"})},
    {"AcceptReplacedIgnoringCase",
     {"accept: text/html"},
     {"Cache-Control: no-cache", "Pragma: no-cache", "accept: text/html"}},
    {"EmptiedAndDropped",
     {"Pragma;", "X-Gone:"},
     {"Accept: */*", "Cache-Control: no-cache", "Pragma;", "X-Gone:"}},
    {"LineBreaksNeverSent", {"X-A: 1\r\nX-B: 2", "X-C: 3\n", "X-D: \r"}, kFixed},
    {"NulNeverSent", {std::string("X-A: 1\0X", 8)}, kFixed},
    {"NotAHeader", {"no colon", ": value", "Bad Name: v", "", "Ä: 1"}, kFixed},
};

class RequestHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RequestHeaders, FixedLinesThenTheValidExtraOnes) {
  FetchSettings settings;
  settings.extraHeaders = GetParam().extra;
  EXPECT_EQ(RequestHeaderLines(settings), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestHeaders, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestFormTest, RequestUrlTakesHttpAndHttpsOnly) {
  EXPECT_EQ(RequestUrl("http://h/a b.gif"), "http://h/a%20b.gif");
  EXPECT_EQ(RequestUrl("HTTPS://h:8443/x"), "https://h:8443/x");
  EXPECT_EQ(RequestUrl("h.example/x"), "http://h.example/x");
  for (const char* refused : {"", "ftp://h/x", "file:///etc/passwd", "http://"})
    EXPECT_EQ(RequestUrl(refused), "") << refused;
}

}  // namespace
}  // namespace zandrel
