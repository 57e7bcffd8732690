// The command line of zandrel-cli as getopt_long reads it: the spellings of each option, the
// address among the options, and the one-line usage errors.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandrel {
namespace {

using Args = std::vector<std::string>;

CliOptions Parsed(const Args& args) {
  // On a parse error the test fails with the parser's message. Default options are returned so
  // that the caller's checks still run.
  auto parsed = ParseCliOptions(args);
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
  return parsed ? *parsed : CliOptions{};
}

TEST(CliOptions, EachSpellingOfAValueIsTheSame) {
  // An attached value, a separate value, short attached, short separate, and the option after the
  // address must all read the same.
  for (const Args& args : {Args{"--jobs=3", "u"}, Args{"--jobs", "3", "u"}, Args{"-j3", "u"},
                           Args{"-j", "3", "u"}, Args{"u", "--jobs", "3"}}) {
    const CliOptions options = Parsed(args);
    EXPECT_EQ(options.fetch.jobs, 3) << args.front();
    EXPECT_EQ(options.address, "u") << args.front();
  }
  // "-qm" bundles two short flags, repeated --header values are kept in order, and "1k" reads as
  // 1024 bytes.
  const CliOptions many = Parsed({"-qm", "-o", "out/", "--header=X-A: 1", "--header", "X-B: 2",
                                  "--max-bytes=1k", "--layout=path", "http://h/"});
  EXPECT_TRUE(many.quiet);
  EXPECT_TRUE(many.writeMappingLog);
  EXPECT_EQ(many.output, "out/");
  EXPECT_EQ(many.fetch.extraHeaders, (std::vector<std::string>{"X-A: 1", "X-B: 2"}));
  EXPECT_EQ(many.maxBytes, 1024u);
  EXPECT_EQ(many.layout, SaveLayout::ByPagePath);
  EXPECT_EQ(many.address, "http://h/");
}

TEST(CliOptions, RenderTakesItsValueOnlyAttachedAndDashesEndTheOptions) {
  const struct {
    Args args;
    RenderMode render;
    const char* address;
  } cases[] = {
      {{"--render", "http://h/"}, RenderMode::Record, "http://h/"},
      {{"--render=snapshot", "http://h/"}, RenderMode::Snapshot, "http://h/"},
      {{"--render", "snapshot"}, RenderMode::Record, "snapshot"},
      {{"--", "-h"}, RenderMode::Off, "-h"},
      {{"-q", "--", "--render"}, RenderMode::Off, "--render"},
      {{"-"}, RenderMode::Off, "-"},
  };
  for (const auto& c : cases) {
    const CliOptions options = Parsed(c.args);
    EXPECT_EQ(options.render, c.render) << c.args.back();
    EXPECT_EQ(options.address, c.address) << c.args.back();
    // "-h" after "--" is an address and must not set help.
    EXPECT_FALSE(options.help);
  }
}

TEST(CliOptions, UsageErrorsNameTheFault) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"--bogus", "u"}, "未知选项: --bogus"},
      {{"--bogus=1", "u"}, "未知选项: --bogus"},
      {{"-x", "u"}, "未知选项: -x"},
      {{"-qx", "u"}, "未知选项: -x"},
      {{"u", "-o"}, "选项 -o 需要一个值"},
      {{"u", "--output"}, "选项 --output 需要一个值"},
      {{"u", "--jobs"}, "选项 --jobs 需要一个值"},
      {{"--quiet=yes", "u"}, "选项 --quiet 不带值"},
      {{"--render=full", "u"}, "--render 只接受 --render 或 --render=snapshot"},
      {{"--jobs=0", "u"}, "--jobs 需要 1 到 64 之间的整数"},
      {{"-j65", "u"}, "--jobs 需要 1 到 64 之间的整数"},
      {{"--layout", "sideways", "u"}, "--layout 只接受 type 或 path"},
      {{"-i", "", "u"}, "--input-file 需要一个文件名（- 表示标准输入）"},
      {{"a", "b"}, "只能给出一个网页地址"},
      {{"a", "--", "-b"}, "只能给出一个网页地址"},
      {{"-i", "list.txt", "u"}, "-i 与网页地址只能给出一个"},
      {{"-i", "list.txt", "--source", "p.html"}, "--source 只用于一个网页，不能与 -i 同用"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseCliOptions(c.args);
    ASSERT_FALSE(parsed) << c.args.front();
    // The message must match the whole string; the failure shows the first and last arguments.
    EXPECT_EQ(parsed.error(), c.error) << c.args.front() << " " << c.args.back();
  }
}

}  // namespace
}  // namespace zandrel
