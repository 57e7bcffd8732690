// A page built with the kinds of libraries that find their files at run time: a map script that
// takes its image folder from a stylesheet's url() and appends a name it holds, a module that
// makes an address with `new URL(..., import.meta.url)`, a typesetting script on a second host
// that loads a part from beside its own address, a loader in the site's root folder (above the
// page's) that does the same, a font added through the font API, a module
// preloaded, and a stylesheet named by two spellings (one through an import from a folder
// below). Plus a page whose script asks for hundreds of images that do not exist.
#pragma once

#include <string>

#include "support/http_server.h"
#include "support/scripted_site.h"

namespace zandrel::testing {

// The second host serves the typesetting library: "/lib/es5/tex.js" loads
// "/lib/es5/input/tex/color.js" from beside its own address.
inline void ServeLibraryHost(TestServer& cdn) {
  cdn.Serve("/lib/es5/tex.js",
            "(function () {\n"
            "  var base = document.currentScript.src.replace(/[^\\/]*$/, '');\n"
            "  var part = document.createElement('script');\n"
            "  part.src = base + 'input/tex/color.js';\n"
            "  document.head.appendChild(part);\n"
            "})();\n",
            "text/javascript");
  cdn.Serve("/lib/es5/input/tex/color.js",
            "var p = document.createElement('p'); p.id = 'color'; p.textContent = 'color loaded';\n"
            "document.body.appendChild(p);\n",
            "text/javascript");
}

// The page "/site/index.html" and its files; `cdn` is the second host's address
// ("http://127.0.0.1:PORT").
inline void ServeLibrarySite(TestServer& server, const std::string& cdn) {
  server.Serve("/site/index.html",
               "<!DOCTYPE html>\n"
               "<html><head><meta charset=\"utf-8\"><title>libraries</title>\n"
               "<link rel=\"stylesheet\" href=\"css/map.css\">\n"
               "<link rel=\"stylesheet\" href=\"../site/imp.css\">\n"
               "<link rel=\"modulepreload\" href=\"js/mod.js\">\n"
               "</head><body>\n"
               "<div class=\"map-icon-path\"></div><div id=\"map\"></div>\n"
               "<p id=\"font\" style=\"font-family: Added, monospace\">font</p>\n"
               "<script src=\"js/map.js\"></script>\n"
               "<script src=\"../boot.js\"></script>\n"
               "<script type=\"module\" src=\"js/mod.js\"></script>\n"
               "<script src=\"" +
                   cdn +
                   "/lib/es5/tex.js\"></script>\n"
                   "<script>var face = new FontFace('Added', 'url(fonts/added.woff2)');\n"
                   "document.fonts.add(face); face.load().catch(function () {});</script>\n"
                   "</body></html>\n",
               "text/html; charset=utf-8");
  server.Serve("/site/css/map.css",
               "@import \"../imp.css\";\n"
               ".map-icon-path { background-image: url(../img/marker-icon.png); }\n",
               "text/css");
  server.Serve("/site/imp.css", ".imp { background: url(img/dot.png); }\n", "text/css");
  server.Serve("/site/js/map.js",
               "(function () {\n"
               "  var probe = document.querySelector('.map-icon-path');\n"
               "  var url = getComputedStyle(probe).backgroundImage\n"
               "      .replace(/^url\\([\"']?/, '').replace(/[\"']?\\)$/, '');\n"
               "  var folder = url.slice(0, url.lastIndexOf('/') + 1);\n"
               "  var img = document.createElement('img'); img.id = 'marker';\n"
               "  img.src = folder + \"marker-icon.png\";\n"
               "  document.getElementById('map').appendChild(img);\n"
               "})();\n",
               "text/javascript");
  server.Serve("/site/js/mod.js",
               "const logo = new URL(\"../img/logo.svg\", import.meta.url);\n"
               "const img = document.createElement('img'); img.id = 'logo'; img.src = logo.href;\n"
               "document.body.appendChild(img);\n",
               "text/javascript");
  // A library's loader in the root folder: it loads a part from beside its own address.
  server.Serve("/boot.js",
               "(function () {\n"
               "  var base = document.currentScript.src.replace(/[^\\/]*$/, '');\n"
               "  var part = document.createElement('script');\n"
               "  part.src = base + 'parts/extra.js';\n"
               "  document.head.appendChild(part);\n"
               "})();\n",
               "text/javascript");
  server.Serve(
      "/parts/extra.js",
      "var p = document.createElement('p'); p.id = 'extra'; p.textContent = 'extra loaded';\n"
      "document.body.appendChild(p);\n",
      "text/javascript");
  server.Serve("/site/img/marker-icon.png", kPixel, "image/gif");
  server.Serve("/site/img/dot.png", kPixel, "image/gif");
  server.Serve("/site/img/logo.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>",
               "image/svg+xml");
  server.Serve("/site/fonts/added.woff2", "not really a font", "font/woff2");
}

// "/many/index.html": its script asks for `count` images that do not exist, half of them in ways
// the browser tells as failed (in the document, or by `src`), half made with setAttribute and
// never put in the document.
inline void ServeManyMissingImages(TestServer& server, int count) {
  server.Serve("/many/index.html",
               "<!DOCTYPE html><html><body><p>many</p><script>\n"
               "for (var i = 0; i < " +
                   std::to_string(count) +
                   "; ++i) {\n"
                   "  var img = document.createElement('img');\n"
                   "  if (i % 2) { img.setAttribute('src', 'miss/b' + i + '.png'); continue; }\n"
                   "  img.src = 'miss/a' + i + '.png';\n"
                   "  if (i % 4 === 0) document.body.appendChild(img);\n"
                   "}\n"
                   "</script></body></html>\n",
               "text/html");
}

}  // namespace zandrel::testing
