// The large page of the benchmarks: about 2 MB of shop-like markup that names about 3,900
// distinct files through 5,000 references of every kind the page scanners look for (<link>
// stylesheets, @import in style blocks, <script src>, <img src>, <image src>, background=
// attributes, url() in style blocks, <embed src> with <param value> Flash movies), 1,000 of them
// repeats of earlier references. The text and the files are the same on every call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel::bench {

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  // A zero seed is mapped to 1, since an xorshift state of zero would give zero forever.
  explicit Random(std::uint64_t seed) : state_(seed == 0 ? 1 : seed) {}
  // Three xorshift steps on the state, then a multiply that scrambles only the returned value. The
  // state itself is never multiplied.
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  // A number in [0, n).
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

// n with at least `width` digits, zero-padded.
inline std::string Padded(int n, int width = 4) {
  char buffer[32];
  // The width comes from the argument and only pads; it never truncates. Padded(42, 5) gives
  // "00042" and Padded(12345) gives "12345". A width over 30 is cut short by the 32-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
  return buffer;
}

// Bytes that start like a file of the given kind, then filler: enough for a download to be
// a real transfer, without being a real picture or movie.
inline std::string BinaryBody(std::string_view extension, std::size_t size, Random& random) {
  // Any other extension, such as "css", gets no header and is filler only. If size is below the
  // header's length, the whole header is kept anyway, so the body can be longer than size.
  std::string body;
  if (extension == "gif")
    body = "GIF89a";
  else if (extension == "png")
    body = std::string("\x89PNG\r\n\x1a\n", 8);
  else if (extension == "jpg")
    body = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
  else if (extension == "swf")
    body = "FWS\x09";
  else if (extension == "woff")
    body = "wOFF";
  while (body.size() < size) body.push_back(static_cast<char>(random.Next() >> 56));
  return body;
}

// Some words for running text.
inline std::string Words(std::size_t bytes, Random& random) {
  // Forty words, all counted by the sizeof division below.
  static const char* const kWords[] = {
      "lorem",     "ipsum",  "dolor",    "sit",       "amet",   "consectetur", "adipiscing",
      "elit",      "sed",    "do",       "tempor",    "magna",  "aliqua",      "enim",
      "minim",     "veniam", "quis",     "nostrud",   "labore", "ut",          "ullamco",
      "laboris",   "nisi",   "aliquip",  "commodo",   "duis",   "aute",        "irure",
      "voluptate", "velit",  "esse",     "cillum",    "fugiat", "nulla",       "pariatur",
      "excepteur", "sint",   "occaecat", "cupidatat", "non"};
  std::string text;
  // Whole words are added until the text reaches bytes, so it can overshoot by up to one word and
  // a space. Zero bytes gives an empty string; one byte gives a single word.
  while (text.size() < bytes) {
    if (!text.empty()) text += ' ';
    text += kWords[random.Below(sizeof kWords / sizeof kWords[0])];
  }
  return text;
}

struct GeneratedFile {
  std::string path;  // relative to the page's folder
  std::string body;
};

// References by the kind of their tag or rule.
struct ReferenceCounts {
  // One counter per kind of reference, summed by Total().
  int links = 0, imports = 0, scripts = 0, imgs = 0, images = 0, backgrounds = 0, styleUrls = 0,
      flashSrcs = 0, flashValues = 0;
  int Total() const {
    return links + imports + scripts + imgs + images + backgrounds + styleUrls + flashSrcs +
           flashValues;
  }
};

struct BigPage {
  std::string html;
  // Every file the page names, once each (the page itself not included).
  std::vector<GeneratedFile> files;
  // References written into the page, and how many of them repeat one written before.
  ReferenceCounts written, repeated;
};

namespace detail {

// First-time references of each kind. MakeBigPage makes exactly this many files of each kind:
// 3,900 in all.
constexpr int kLinks = 300;
constexpr int kImports = 100;
constexpr int kScripts = 300;
constexpr int kImgs = 1800;
constexpr int kImages = 200;
constexpr int kBackgrounds = 400;
constexpr int kStyleUrls = 700;
constexpr int kFlash = 100;
// Repeats, 1,000 in all.
constexpr int kRepeatImgs = 500;
constexpr int kRepeatStyleUrls = 200;
constexpr int kRepeatBackgrounds = 150;
constexpr int kRepeatLinks = 50;
constexpr int kRepeatScripts = 50;
constexpr int kRepeatImages = 50;

inline const char* ImgExtension(int i) {
  static const char* const kExtensions[] = {"jpg", "png", "gif"};
  // The extension cycles by i modulo 3. For example, i = 7 gives "img/p0007.png" and i = 3 gives a
  // jpg.
  return kExtensions[i % 3];
}
inline std::string ImgPath(int i) { return "img/p" + Padded(i) + "." + ImgExtension(i); }
inline std::string LinkHref(int i) {
  std::string href = "css/s" + Padded(i) + ".css";
  // One index in ten carries a query. LinkHref(4) is "css/s0004.css?v=5", since 4 % 7 + 1 = 5.
  if (i % 10 == 4) href += "?v=" + std::to_string(i % 7 + 1);
  return href;
}
inline std::string ScriptSrc(int i) {
  std::string src = "js/j" + Padded(i) + ".js";
  // One index in ten carries "?v=2": ScriptSrc(5) is "js/j0005.js?v=2".
  if (i % 10 == 5) src += "?v=2";
  return src;
}

// Repeats always put href first, in double quotes. First-time links use single quotes for
// multiples of 7 and double quotes otherwise. So a repeat of 42 is spelled differently from its
// first reference.
inline std::string LinkTag(int i, bool repeat) {
  const std::string href = LinkHref(i);
  if (repeat) return "<link href=\"" + href + "\" rel=\"stylesheet\" type=\"text/css\">\n";
  if (i % 7 == 0) return "<link rel='stylesheet' href='" + href + "' media='screen'>\n";
  return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + href + "\">\n";
}
inline std::string ScriptTag(int i, bool repeat) {
  const std::string src = ScriptSrc(i);
  if (repeat) return "<script src=\"" + src + "\" defer></script>\n";
  if (i % 9 == 0) return "<script src='" + src + "'></script>\n";
  return "<script type=\"text/javascript\" src=\"" + src + "\"></script>\n";
}
inline std::string ImgTag(int i, bool repeat) {
  const std::string src = ImgPath(i);
  const std::string name = "Item " + Padded(i);
  // The unquoted form is checked before the repeat flag, so an index with i % 20 == 7 stays
  // unquoted even when repeated.
  if (i % 20 == 7) return "<img src=" + src + " width=120 height=90>";
  if (repeat) return "<img class=\"seen\" src=\"" + src + "\" alt=\"" + name + "\">";
  if (i % 10 == 3) return "<img src='" + src + "' alt='" + name + "' width='120' height='90'>";
  return "<img src=\"" + src + "\" alt=\"" + name + "\" width=\"120\" height=\"90\">";
}
inline std::string ImageTag(int i) {
  return "<image src=\"img/v" + Padded(i) + ".png\" width=\"16\" height=\"16\" />";
}
inline std::string BackgroundCell(int i, bool repeat) {
  const std::string src = "bg/b" + Padded(i) + ".gif";
  // The unquoted spelling appears only on first-time cells with i % 12 == 5. Repeats always use
  // the quoted form.
  if (!repeat && i % 12 == 5) return "<td background=" + src + " width=10>&nbsp;</td>";
  return "<td class=\"strip\" background=\"" + src + "\" height=\"24\">&nbsp;</td>";
}
// Repeats add a :hover selector and use double quotes. First-time rules rotate through unquoted,
// double-quoted and single-quoted url() by i modulo 3.
inline std::string StyleRule(int i, bool repeat) {
  const std::string src = "img/u" + Padded(i) + ".png";
  const std::string name = ".u" + Padded(i);
  if (repeat) return name + ":hover{background-image:url(\"" + src + "\")}\n";
  switch (i % 3) {
    case 0:
      return name + "{background:url(" + src + ") no-repeat 0 0;width:16px;height:16px}\n";
    case 1:
      return name + " { background: #fff url(\"" + src + "\") repeat-x; }\n";
    default:
      return name + "{background-image:url('" + src + "')}\n";
  }
}
// The movie is named twice, in the param value and in the embed src. Compose counts these as two
// references to one file.
inline std::string FlashObject(int i) {
  const std::string src = "swf/f" + Padded(i) + ".swf";
  return "<object width=\"300\" height=\"120\">\n<param name=\"movie\" value=\"" + src +
         "\">\n<param name=\"quality\" value=\"high\">\n<embed src=\"" + src +
         "\" quality=\"high\" type=\"application/x-shockwave-flash\" width=\"300\" "
         "height=\"120\"></embed>\n</object>\n";
}

// The page with `filler` bytes of running text in every item.
inline BigPage Compose(std::size_t filler) {
  // A fixed seed, so the text is identical on every call, including the two Compose calls
  // MakeBigPage makes.
  Random random(20240607);
  BigPage page;
  std::string& h = page.html;
  h += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Big shop</title>\n";
  for (int i = 1; i <= kLinks; ++i, ++page.written.links) h += LinkTag(i, false);
  // Ten @import rules per style block, ten blocks in all. Odd indexes use double quotes and even
  // ones none.
  for (int i = 1; i <= kImports; i += 10) {
    h += "<style type=\"text/css\">\n";
    for (int k = i; k < i + 10; ++k, ++page.written.imports) {
      const std::string href = "css/imp" + Padded(k) + ".css";
      h += k % 2 ? "@import url(\"" + href + "\");\n" : "@import url(" + href + ");\n";
    }
    h += "</style>\n";
  }
  // Twenty rules per style block: 700 / 20 = 35 blocks.
  for (int i = 1; i <= kStyleUrls; i += 20) {
    h += "<style type=\"text/css\">\n";
    for (int k = i; k < i + 20; ++k, ++page.written.styleUrls) h += StyleRule(k, false);
    h += "</style>\n";
  }
  h += "<style type=\"text/css\">\n";
  // Repeats name files 3, 6, …, 600, all among the 700 written above.
  for (int k = 1; k <= kRepeatStyleUrls; ++k, ++page.written.styleUrls, ++page.repeated.styleUrls)
    h += StyleRule(k * 3, true);
  h += "</style>\n";
  // Half the scripts go in the head (150); the rest follow near the end of the body.
  for (int i = 1; i <= kScripts / 2; ++i, ++page.written.scripts) h += ScriptTag(i, false);
  h += "<script type=\"text/javascript\">\nvar cart = {items: [], total: 0};\n"
       "function addToCart(id) { cart.items.push(id); }\n</script>\n";
  // This HTML comment, and the "recently viewed" one below, are what the benchmarks'
  // comment-removal step takes out.
  h += "</head>\n<body>\n<!-- header -->\n<div id=\"top\"><a href=\"/\">Big shop</a></div>\n";

  int background = 0, image = 0, flash = 0;
  // Every 9th of the 1,800 items adds an <image> tag and a two-cell background table. That gives
  // exactly 200 images and 400 backgrounds, so the caps are never hit. Every 18th item adds a
  // Flash movie: 100 in all.
  for (int i = 1; i <= kImgs; ++i) {
    const std::string id = Padded(i);
    h += "<div class=\"item\" id=\"item-" + id + "\">\n<a href=\"/shop/item/" + id +
         ".html\" title=\"Item " + id + "\">" + ImgTag(i, false) + "</a>\n";
    ++page.written.imgs;
    h += "<h3><a href=\"/shop/item/" + id + ".html\">" + Words(24, random) + "</a></h3>\n";
    // The only text whose length depends on filler.
    h += "<p class=\"desc\">" + Words(filler, random) + "</p>\n";
    h += "<span class=\"price\">$" + std::to_string(5 + random.Below(200)) + "." +
         Padded(static_cast<int>(random.Below(100)), 2) + "</span>\n";
    if (i % 9 == 0 && image < kImages) {
      h += ImageTag(++image) + "\n";
      ++page.written.images;
    }
    h += "</div>\n";
    if (i % 9 == 0 && background < kBackgrounds) {
      h += "<table class=\"promo\"><tr>";
      for (int k = 0; k < 2; ++k, ++page.written.backgrounds)
        h += BackgroundCell(++background, false);
      h += "<td>" + Words(40, random) + "</td></tr></table>\n";
    }
    if (i % 18 == 0 && flash < kFlash) {
      h += FlashObject(++flash);
      ++page.written.flashSrcs;
      ++page.written.flashValues;
    }
  }
  h += "<!-- recently viewed -->\n<div id=\"recent\">\n";
  for (int k = 1; k <= kRepeatImgs; ++k, ++page.written.imgs, ++page.repeated.imgs) {
    // Since 7 and 1800 share no factor, (k * 7) % 1800 + 1 gives 500 distinct items in 1..1800.
    // Even k use the repeat spelling and odd k the first-time one.
    const int i = (k * 7) % kImgs + 1;
    h += "<a href=\"/shop/item/" + Padded(i) + ".html\">" + ImgTag(i, k % 2 == 0) + "</a>\n";
  }
  h += "</div>\n<div id=\"footer\">\n<table class=\"footer\"><tr>";
  // Repeats name backgrounds 2, 4, …, 300, all in the quoted spelling.
  for (int k = 1; k <= kRepeatBackgrounds;
       ++k, ++page.written.backgrounds, ++page.repeated.backgrounds)
    h += BackgroundCell(k * 2, true);
  h += "</tr></table>\n";
  // Repeats name images 4, 8, …, 200.
  for (int k = 1; k <= kRepeatImages; ++k, ++page.written.images, ++page.repeated.images)
    h += ImageTag(k * 4) + "\n";
  h += "</div>\n";
  for (int i = kScripts / 2 + 1; i <= kScripts; ++i, ++page.written.scripts)
    h += ScriptTag(i, false);
  // Repeats name scripts 6, 12, …, 300; the same multiples are used for the links below.
  for (int k = 1; k <= kRepeatScripts; ++k, ++page.written.scripts, ++page.repeated.scripts)
    h += ScriptTag(k * 6, true);
  for (int k = 1; k <= kRepeatLinks; ++k, ++page.written.links, ++page.repeated.links)
    h += LinkTag(k * 6, true);
  h += "</body>\n</html>\n";
  return page;
}

}  // namespace detail

// The page text; with `withFiles`, also every file it names, with its contents.
inline BigPage MakeBigPage(bool withFiles = true) {
  using namespace detail;
  constexpr std::size_t kTargetBytes = 2 * 1024 * 1024;
  // The page is first built with no filler to measure the markup. What is left of the 2 MiB is
  // split across the 1,800 items. Words overshoots, and the random draws for the other text shift
  // with the filler, so the page ends near the target, not exactly on it.
  const std::size_t bare = Compose(0).html.size();
  const std::size_t filler = bare < kTargetBytes ? (kTargetBytes - bare) / kImgs : 0;
  BigPage page = Compose(filler);
  if (!withFiles) return page;

  // A separate seed, so the file bodies do not depend on the page text.
  Random random(777);
  auto add = [&](std::string path, std::string body) {
    page.files.push_back({std::move(path), std::move(body)});
  };
  // Each stylesheet names the image with its own index, one folder up. All 300 indexes fall within
  // the 1,800 images.
  for (int i = 1; i <= kLinks; ++i)
    add("css/s" + Padded(i) + ".css", "/* s" + Padded(i) + ".css */\n.s" + Padded(i) +
                                          " { margin: 0 auto; padding: 4px; color: #333; }\n.s" +
                                          Padded(i) + " .thumb { background: url(../" + ImgPath(i) +
                                          ") no-repeat; }\n");
  for (int i = 1; i <= kImports; ++i)
    add("css/imp" + Padded(i) + ".css", ".imp" + Padded(i) +
                                            " li { list-style-image: url(../img/u" + Padded(i) +
                                            ".png); padding-left: 18px; }\n");
  for (int i = 1; i <= kScripts; ++i)
    add("js/j" + Padded(i) + ".js", "/* j" + Padded(i) +
                                        ".js */\n(function () {\n  var id = " + std::to_string(i) +
                                        ";\n  window.widgets = window.widgets || [];\n  "
                                        "window.widgets.push({ id: id, name: \"" +
                                        Words(30, random) + "\" });\n})();\n");
  // Image bodies are 300 to 2,099 bytes, typed by the same extension rotation as ImgPath.
  for (int i = 1; i <= kImgs; ++i)
    add(ImgPath(i), BinaryBody(ImgExtension(i), 300 + random.Below(1800), random));
  for (int i = 1; i <= kImages; ++i)
    add("img/v" + Padded(i) + ".png", BinaryBody("png", 200 + random.Below(400), random));
  for (int i = 1; i <= kBackgrounds; ++i)
    add("bg/b" + Padded(i) + ".gif", BinaryBody("gif", 100 + random.Below(300), random));
  for (int i = 1; i <= kStyleUrls; ++i)
    add("img/u" + Padded(i) + ".png", BinaryBody("png", 200 + random.Below(800), random));
  // Movie bodies are 2,000 to 7,999 bytes. This makes the 3,900th and last file.
  for (int i = 1; i <= kFlash; ++i)
    add("swf/f" + Padded(i) + ".swf", BinaryBody("swf", 2000 + random.Below(6000), random));
  return page;
}

}  // namespace zandrel::bench
