// Writes the two benchmark sites into a folder: site_gen OUT
//   OUT/site/  a small shop front page with everything it needs (69 files): stylesheets with an
//              @import chain three deep and images named in them, web fonts, scripts of which
//              one names a stylesheet and images and another names images, page images, an
//              <image>, background= cells, style-block url()s and a Flash banner.
//   OUT/big/   the large page of big_page.h (about 2 MB, 5,000 references, 3,900 files).
// The output is the same on every run.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "site/big_page.h"

namespace {

using zandrel::bench::BinaryBody;
using zandrel::bench::GeneratedFile;
using zandrel::bench::Random;
using zandrel::bench::Words;

// The front page template, holding three markers (@PRODUCTS@, @HERO@, @OFFER@) that SmallSite
// fills once each. Its references come in many written forms: link hrefs, one with a query and one
// for print, an @import, url() with no quotes, single quotes and double quotes, script src, img,
// <image>, background= cells, and a param value and an embed src that both name the same swf. The
// two queries (?v=3, ?v=2) name files that are written without them.
const char* const kSitePage = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Northwind Outfitters</title>
<link rel="stylesheet" type="text/css" href="css/site.css">
<link rel="stylesheet" type="text/css" href="css/layout.css?v=3">
<link rel="stylesheet" type="text/css" href="css/print.css" media="print">
<style type="text/css">
@import url("css/home.css");
.hero { background: url(img/hero.jpg) no-repeat center top; height: 320px; }
.badge-new { background: url('img/badge-new.png') no-repeat; }
.badge-sale { background: url("img/badge-sale.png") no-repeat; }
.newsletter { background: #f4f4f4 url(img/newsletter-bg.png) repeat-x; }
</style>
<script type="text/javascript" src="js/lib.js"></script>
<script type="text/javascript" src="js/app.js"></script>
</head>
<body>
<!-- header -->
<div id="top">
<a href="/"><img src="img/logo.png" alt="Northwind Outfitters" width="180" height="48"></a>
<ul class="nav"><li><a href="/men/">Men</a></li><li><a href="/women/">Women</a></li><li><a href="/kids/">Kids</a></li><li><a href="/sale/">Sale</a></li></ul>
<a class="feed" href="/feed.xml"><image src="img/rss.png" width="16" height="16" /></a>
</div>
<div class="hero"><h1>Autumn collection</h1><p>@HERO@</p></div>
<table class="strip"><tr>
<td background="img/stripe-left.gif" width="20">&nbsp;</td>
<td class="offer">@OFFER@</td>
<td background="img/stripe-right.gif" width="20">&nbsp;</td>
</tr></table>
<div class="grid">
@PRODUCTS@</div>
<div class="banner">
<img src="img/banner.gif" alt="Free shipping" width="728" height="90">
<object width="468" height="60">
<param name="movie" value="swf/banner.swf">
<param name="quality" value="high">
<embed src="swf/banner.swf" quality="high" type="application/x-shockwave-flash" width="468" height="60"></embed>
</object>
</div>
<div class="newsletter"><form action="/subscribe" method="post"><input type="text" name="email"><button type="submit">Subscribe</button></form></div>
<div id="gallery"></div>
<script type="text/javascript" src="js/gallery.js"></script>
<script type="text/javascript" src="js/stats.js?v=2"></script>
</body>
</html>
)";

// Saved as css/site.css, so its @import resolves to css/base/reset.css and its url()s climb one
// folder to reach img/ui/. It starts the @import chain site.css, reset.css, typography.css,
// fonts.css.
const char* const kSiteCss = R"(@import url(base/reset.css);
body { font: 14px/1.5 Arial, sans-serif; background: #fff url(../img/ui/body-bg.png) repeat-x; }
#top { background: url(../img/ui/header.png) no-repeat; height: 80px; }
.nav li { background: url(../img/ui/nav-sep.gif) no-repeat right center; }
.nav a:hover { background: url(../img/ui/nav-hover.png) repeat-x; }
.search button { background: url(../img/ui/search.png) no-repeat; }
.cart { background: url(../img/ui/cart.png) no-repeat 0 50%; }
)";

// Saved in css/base/, so its images need ../../ to reach img/ui/, one level more than site.css.
const char* const kResetCss = R"(@import url(typography.css);
html, body, div, span, h1, h2, h3, p, ul, li, table, td, form { margin: 0; padding: 0; border: 0; }
ul.check li { list-style-image: url(../../img/ui/check.gif); }
blockquote { background: url(../../img/ui/quote.png) no-repeat; padding-left: 24px; }
)";

const char* const kTypographyCss = R"(@import url(fonts.css);
h1, h2, h3 { font-family: "Head", Georgia, serif; font-weight: normal; }
p { font-family: "Body", Arial, sans-serif; }
hr { background: url(../../img/ui/rule.png) repeat-x; height: 2px; border: 0; }
)";

// Its two url()s name the font files that SmallSite writes through image() as fonts/body.woff and
// fonts/head.woff.
const char* const kFontsCss =
    R"(@font-face { font-family: "Body"; src: url(../../fonts/body.woff) format("woff"); }
@font-face { font-family: "Head"; src: url(../../fonts/head.woff) format("woff"); }
)";

// Reached only through the page's layout.css?v=3 link.
const char* const kLayoutCss = R"(.grid { background: url(../img/ui/grid.png); overflow: hidden; }
.col-side { background: url(../img/ui/side-bg.jpg) repeat-y; width: 220px; }
.box h2 { background: url(../img/ui/box-title.png) no-repeat; }
.more { background: url(../img/ui/arrow.gif) no-repeat right center; padding-right: 12px; }
.footer { background: #222 url(../img/ui/footer-bg.jpg) repeat-x; color: #ccc; }
.social a { background: url(../img/ui/social.png) no-repeat; width: 24px; height: 24px; }
)";

// Linked only with media="print", yet its one image is still written to disk.
const char* const kPrintCss = R"(.nav, .banner, .newsletter { display: none; }
.logo-print { background: url(../img/ui/logo-print.gif) no-repeat; }
)";

// Named only by the @import inside the page's style block.
const char* const kHomeCss = R"(.promo1 { background: url(../img/promo/promo1.jpg) no-repeat; }
.promo2 { background: url(../img/promo/promo2.jpg) no-repeat; }
.promo3 { background: url(../img/promo/promo3.jpg) no-repeat; }
.promo4 { background: url(../img/promo/promo4.jpg) no-repeat; }
)";

// No stylesheet or tag names this file; only the document.write string in kAppJs does.
const char* const kWidgetsCss =
    R"(.widget-weather { background: url(../img/widgets/weather.png) no-repeat; }
.widget-clock { background: url(../img/widgets/clock.png) no-repeat; }
.widget-map { background: url(../img/widgets/map.jpg) no-repeat; height: 200px; }
)";

// The widgets stylesheet and the four slides appear only inside JavaScript string literals, so a
// scan of tags and stylesheets alone does not find them.
const char* const kAppJs = R"(// Front page: widgets and the slide show.
(function () {
  document.write('<link rel="stylesheet" type="text/css" href="css/widgets.css">');
  var slides = [
    '<img src="img/slides/slide1.jpg" alt="Slide 1">',
    '<img src="img/slides/slide2.jpg" alt="Slide 2">',
    '<img src="img/slides/slide3.jpg" alt="Slide 3">',
    '<img src="img/slides/slide4.jpg" alt="Slide 4">'
  ];
  var current = 0;
  function show(n) {
    var hero = document.querySelector('.hero');
    if (hero) hero.insertAdjacentHTML('beforeend', slides[n % slides.length]);
  }
  window.setInterval(function () { show(++current); }, 5000);
})();
)";

// The six thumbnails under img/gallery/ are named only in string literals that are joined into
// innerHTML.
const char* const kGalleryJs = R"(// Thumbnails under the product grid.
(function () {
  var thumbs = [
    '<img src="img/gallery/t1.jpg" width="80" height="60">',
    '<img src="img/gallery/t2.jpg" width="80" height="60">',
    '<img src="img/gallery/t3.jpg" width="80" height="60">',
    '<img src="img/gallery/t4.jpg" width="80" height="60">',
    '<img src="img/gallery/t5.jpg" width="80" height="60">',
    '<img src="img/gallery/t6.jpg" width="80" height="60">'
  ];
  var box = document.getElementById('gallery');
  if (box) box.innerHTML = thumbs.join('');
})();
)";

// Names no file; the page loads it as js/stats.js?v=2.
const char* const kStatsJs = R"(// Page statistics.
(function () {
  var started = new Date().getTime();
  window.addEventListener('load', function () {
    window.pageLoadTime = new Date().getTime() - started;
  });
})();
)";

// Replaces only the first match of key, and returns the text unchanged when key is absent. One
// replacement is enough because each marker appears once in kSitePage.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
  const size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

// A script library of about `bytes` bytes.
std::string LibraryScript(size_t bytes, Random& random) {
  // The header is always present, so a bytes value no larger than the header returns the header
  // alone.
  std::string text = "/* lib.js: small helpers */\nvar lib = lib || {};\n";
  // Whole helper blocks are added while the text is still short, so the result goes past bytes by
  // up to one block. Each block draws 60 words from random, which moves the generator on for every
  // later caller.
  for (int n = 1; text.size() < bytes; ++n) {
    const std::string name = "helper" + std::to_string(n);
    text += "lib." + name + " = function (a, b) {\n  // " + Words(60, random) +
            "\n  var out = [];\n  for (var i = 0; i < a.length; i++) out.push(a[i] + b);\n"
            "  return out;\n};\n";
  }
  return text;
}

std::vector<GeneratedFile> SmallSite() {
  // The fixed seed makes every run give the same output. All Words and Below calls draw from this
  // one generator in order, so reordering any add, image or Words call changes the bodies of every
  // file made after it.
  Random random(4242);
  std::vector<GeneratedFile> files;
  auto add = [&](std::string path, std::string body) {
    files.push_back({std::move(path), std::move(body)});
  };
  // The extension is the text after the last '.', for example "png" for img/logo.png, and is
  // passed to BinaryBody. The size is low plus random.Below(high - low). For the logo that is 3000
  // plus Below(3000).
  auto image = [&](std::string path, size_t low, size_t high) {
    const std::string extension = path.substr(path.rfind('.') + 1);
    add(std::move(path), BinaryBody(extension, low + random.Below(high - low), random));
  };

  // Ten product blocks, each naming img/products/pN.jpg. The matching files are written by the
  // loop further down.
  std::string products;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    products += "<div class=\"product\"><a href=\"/p/" + n + ".html\"><img src=\"img/products/p" +
                n + ".jpg\" alt=\"Product " + n + "\" width=\"200\" height=\"200\"></a><h3>" +
                Words(20, random) + "</h3><p>" + Words(160, random) + "</p></div>\n";
  }
  // The three markers are filled in this order: products, then 120 words of hero text, then 80
  // words of offer text. Changing the order changes which random words each one gets.
  std::string page = Replace(kSitePage, "@PRODUCTS@", products);
  page = Replace(page, "@HERO@", Words(120, random));
  page = Replace(page, "@OFFER@", Words(80, random));
  // The page is added to the same list as its files, so main's count includes it.
  add("index.html", page);

  add("css/site.css", kSiteCss);
  add("css/base/reset.css", kResetCss);
  add("css/base/typography.css", kTypographyCss);
  add("css/base/fonts.css", kFontsCss);
  add("css/layout.css", kLayoutCss);
  add("css/print.css", kPrintCss);
  add("css/home.css", kHomeCss);
  add("css/widgets.css", kWidgetsCss);
  // Around 60000 bytes, so the site contains one large script.
  add("js/lib.js", LibraryScript(60000, random));
  add("js/app.js", kAppJs);
  add("js/gallery.js", kGalleryJs);
  add("js/stats.js", kStatsJs);
  image("fonts/body.woff", 18000, 30000);
  image("fonts/head.woff", 18000, 30000);
  image("swf/banner.swf", 25000, 40000);

  // Named by the page.
  image("img/logo.png", 3000, 6000);
  image("img/banner.gif", 20000, 30000);
  for (int i = 1; i <= 10; ++i) image("img/products/p" + std::to_string(i) + ".jpg", 15000, 40000);
  image("img/rss.png", 400, 900);
  image("img/stripe-left.gif", 200, 600);
  image("img/stripe-right.gif", 200, 600);
  image("img/hero.jpg", 70000, 90000);
  image("img/badge-new.png", 800, 2000);
  image("img/badge-sale.png", 800, 2000);
  image("img/newsletter-bg.png", 300, 900);
  // Named by the stylesheets.
  for (const char* name :
       {"body-bg.png", "header.png", "nav-sep.gif", "nav-hover.png", "search.png", "cart.png",
        "check.gif", "quote.png", "rule.png", "grid.png", "box-title.png", "arrow.gif",
        "social.png", "logo-print.gif"})
    image(std::string("img/ui/") + name, 200, 3000);
  image("img/ui/side-bg.jpg", 4000, 9000);
  image("img/ui/footer-bg.jpg", 4000, 9000);
  for (int i = 1; i <= 4; ++i) image("img/promo/promo" + std::to_string(i) + ".jpg", 15000, 25000);
  image("img/widgets/weather.png", 1000, 3000);
  image("img/widgets/clock.png", 1000, 3000);
  image("img/widgets/map.jpg", 20000, 30000);
  // Named by the scripts.
  for (int i = 1; i <= 4; ++i) image("img/slides/slide" + std::to_string(i) + ".jpg", 40000, 60000);
  for (int i = 1; i <= 6; ++i) image("img/gallery/t" + std::to_string(i) + ".jpg", 3000, 6000);
  return files;
}

// bytes is reset first, then summed over each body written. Each file's parent folders are created
// as needed, and an existing file is truncated. The first failed write stops the loop, which
// leaves earlier files on disk and bytes covering only those. Failure to create a folder is
// reported by create_directories throwing, not by a false return.
bool WriteAll(const std::filesystem::path& folder, const std::vector<GeneratedFile>& files,
              size_t& bytes) {
  bytes = 0;
  for (const GeneratedFile& file : files) {
    const std::filesystem::path path = folder / file.path;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes image bodies byte for byte, with no line-end translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.body.data(), static_cast<std::streamsize>(file.body.size()));
    // A stream that failed to open also tests false here, so one check covers both opening and
    // writing.
    if (!out) {
      std::cerr << "site_gen: cannot write " << path << "\n";
      return false;
    }
    bytes += file.body.size();
  }
  return true;
}

}  // namespace

// Exits with 2 on wrong usage and 1 on a failed write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: site_gen OUT\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];

  size_t bytes = 0;
  const std::vector<GeneratedFile> site = SmallSite();
  // bytes is passed by reference, and WriteAll resets it, so the same variable is reused for the
  // big page below.
  if (!WriteAll(out / "site", site, bytes)) return 1;
  std::cout << "site: " << site.size() << " files (page included), " << bytes << " bytes\n";

  zandrel::bench::BigPage big = zandrel::bench::MakeBigPage();
  // The page is appended as index.html so that WriteAll writes it with its files; this is why the
  // files count below subtracts one.
  big.files.push_back({"index.html", big.html});
  if (!WriteAll(out / "big", big.files, bytes)) return 1;
  std::cout << "big: page " << big.html.size() << " bytes, " << big.written.Total()
            << " references (" << big.repeated.Total() << " repeats), " << big.files.size() - 1
            << " files besides the page, " << bytes << " bytes in all\n";
  return 0;
}
