// A small site whose page builds part of what it shows with scripts, the kinds a scan of the
// markup cannot see: content fetched from a markdown file, an image inserted from a built path, a
// module loaded by a small loader by a path without extension, a lazy image below the fold, a
// font added through the font API, a canvas drawn by a script, rules inserted into a style
// element, and a page of shadow trees. Plus hostile pages for the browser's bounds.
#pragma once

#include <string>
#include <vector>

#include "support/http_server.h"

namespace zandrel::testing {

struct SiteFile {
  std::string path;
  std::string contentType;
  std::string body;
};

// The address every page of the site may fetch but that a copy must never need: a hostile page
// sends the browser there.
inline constexpr const char* kElsewherePath = "/elsewhere.html";

// A picture the browser can show (one transparent pixel): an image it cannot show counts as one
// whose load failed.
inline const std::string kPixel(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
    "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

inline const std::vector<SiteFile>& ScriptedSite() {
  static const std::vector<SiteFile> files = {
      {"/index.html", "text/html; charset=utf-8",
       "<!DOCTYPE html>\n"
       "<html><head><meta charset=\"utf-8\"><title>scripted</title>"
       "<style id=\"rules\">p { color: #333; }</style></head>\n"
       "<body><div id=\"content\">loading</div>\n"
       "<canvas id=\"chart\" class=\"plot\" style=\"border: 1px solid\" width=\"40\" "
       "height=\"30\"></canvas>\n"
       "<form><input id=\"name\" value=\"first\"><input type=\"password\" id=\"secret\">"
       "<input type=\"checkbox\" id=\"agree\"><textarea id=\"note\"></textarea></form>\n"
       "<div style=\"height: 4000px\"></div>\n"
       "<img id=\"lazy\" data-src=\"img/lazy.png\" width=\"10\" height=\"10\" alt=\"\">\n"
       "<script src=\"js/app.js\"></script>\n"
       "<script type=\"module\">window.moduleSeen = true;</script>\n"
       "</body></html>\n"},
      {"/js/app.js", "text/javascript",
       "fetch('data/intro.md').then(function (r) { return r.text(); }).then(function (md) {\n"
       "  document.getElementById('content').textContent = md.replace(/^# /, '');\n"
       "  var img = document.createElement('img');\n"
       "  img.src = ['img', 'built' + '-' + 2 + '.png'].join('/');\n"
       "  document.body.appendChild(img);\n"
       "});\n"
       "function load(name) { return import('../' + name + '.js'); }\n"
       "load('mods/chart').then(function (m) { m.mark(document); });\n"
       "new IntersectionObserver(function (seen) {\n"
       "  seen.forEach(function (e) { if (e.isIntersecting) e.target.src = e.target.dataset.src; "
       "});\n"
       "}).observe(document.getElementById('lazy'));\n"
       "var face = new FontFace('Shown', 'url(fonts/shown.woff2)');\n"
       "document.fonts.add(face); face.load().catch(function () {});\n"
       "var pen = document.getElementById('chart').getContext('2d');\n"
       "pen.fillStyle = '#c00'; pen.fillRect(0, 0, 40, 30);\n"
       "document.getElementById('rules').sheet.insertRule('body { margin: 7px; }', 0);\n"
       "document.getElementById('name').value = 'typed';\n"
       "document.getElementById('secret').value = 'hunter2';\n"
       "document.getElementById('agree').checked = true;\n"
       "document.getElementById('note').value = 'a note';\n"},
      {"/data/intro.md", "text/markdown", "# Fetched intro text\n"},
      {"/mods/chart.js", "text/javascript",
       "export function mark(doc) {\n"
       "  var p = doc.createElement('p'); p.id = 'module'; p.textContent = 'module ran';\n"
       "  doc.body.appendChild(p);\n"
       "}\n"},
      {"/img/built-2.png", "image/png", kPixel},
      {"/img/lazy.png", "image/png", kPixel},
      {"/fonts/shown.woff2", "font/woff2", "not really a font"},
      {kElsewherePath, "text/html", "<p>elsewhere</p>"},
      // Parts the markup never holds: open shadow trees, one inside another, and stylesheets
      // adopted by a shadow tree and by the document.
      {"/shadow.html", "text/html",
       "<!DOCTYPE html><html><head><title>shadow</title></head><body><div id=\"host\"></div>"
       "<script>"
       "var tree = document.getElementById('host').attachShadow({mode: 'open'});"
       "tree.innerHTML = '<p class=\"inside\">shadow text</p><img src=\"img/built-2.png\">'"
       "  + '<span id=\"inner\"></span><input id=\"field\">';"
       "tree.getElementById('field').value = 'typed inside';"
       "var sheet = new CSSStyleSheet(); sheet.replaceSync('.inside { color: rgb(1, 2, 3); }');"
       "tree.adoptedStyleSheets = [sheet];"
       "tree.getElementById('inner').attachShadow({mode: 'open'}).innerHTML = '<b>nested</b>';"
       "var page = new CSSStyleSheet(); page.replaceSync('body { margin: 3px; }');"
       "document.adoptedStyleSheets = [page];"
       "</script></body></html>"},
      // Hostile pages.
      {"/poll.html", "text/html",
       "<html><body><script>var n = 0;"
       "setInterval(function () { fetch('data/intro.md?n=' + (++n)); }, 100);"
       "</script></body></html>"},
      {"/away.html", "text/html",
       "<html><body><p>stays</p><script>"
       "window.open('/img/lazy.png?popup');"
       "location.href = '/elsewhere.html';"
       "setTimeout(function () { location.replace('/elsewhere.html?later');"
       "  window.open('/elsewhere.html?popup'); }, 100);"
       "var link = document.createElement('a'); link.href = 'data:text/plain,x';"
       "link.download = 'x.txt'; document.body.appendChild(link); link.click();"
       "navigator.geolocation.getCurrentPosition(function () {}, function () {});"
       "alert('hello'); confirm('leave?');"
       "</script></body></html>"},
      {"/passwd.html", "text/html",
       "<html><body><img src=\"file:///etc/passwd\"><iframe src=\"file:///etc/passwd\"></iframe>"
       "<script>fetch('file:///etc/passwd').then(function (r) { return r.text(); })"
       ".then(function (t) { fetch('/leak?' + encodeURIComponent(t)); }).catch(function () {});"
       "var x = new XMLHttpRequest(); x.open('GET', 'file:///etc/passwd');"
       "try { x.send(); } catch (e) {}"
       "</script></body></html>"},
      {"/big.html", "text/html",
       "<html><body><script>var all = document.createDocumentFragment();"
       "for (var i = 0; i < 200000; ++i) {"
       "  var e = document.createElement('i'); e.textContent = i % 10; all.appendChild(e); }"
       "document.body.appendChild(all);</script></body></html>"},
      {"/hog.html", "text/html",
       "<html><body><script>var kept = [];"
       "(function more() { for (var i = 0; i < 16; ++i) kept.push(new Float64Array(1 << 20)"
       ".fill(i)); setTimeout(more, 0); })();</script></body></html>"},
  };
  return files;
}

// A page in a folder of its site, as documentation generators and dashboards are published: its
// script fetches a file of the page's own folder and one deeper down, inserts an image from a
// path above the page's folder that the fetched data names, and a small loader loads a script the
// page also names, by its path without the extension.
inline const std::vector<SiteFile>& FolderScriptedSite() {
  static const std::vector<SiteFile> files = {
      {"/site/docs/index.html", "text/html; charset=utf-8",
       "<!DOCTYPE html>\n"
       "<html><head><meta charset=\"utf-8\"><title>docs</title>"
       "<script src=\"js/lib/dep.js\"></script></head>\n"
       "<body><div id=\"content\">loading</div><div id=\"view\"></div>\n"
       "<script src=\"js/boot.js\"></script></body></html>\n"},
      {"/site/docs/js/lib/dep.js", "text/javascript",
       "window.depRuns = (window.depRuns || 0) + 1;\n"},
      {"/site/docs/js/boot.js", "text/javascript",
       "fetch('README.md').then(function (r) { return r.text(); }).then(function (md) {\n"
       "  document.getElementById('content').textContent = md;\n"
       "});\n"
       "fetch('data/views/main.json').then(function (r) { return r.json(); })\n"
       "  .then(function (view) {\n"
       "    document.getElementById('view').textContent = view.title;\n"
       "    var img = document.createElement('img'); img.src = view.image;\n"
       "    document.body.appendChild(img);\n"
       "  });\n"
       "function need(name) {\n"
       "  var s = document.createElement('script'); s.src = name + '.js';\n"
       "  document.head.appendChild(s);\n"
       "}\n"
       "need('js/lib/dep');\n"},
      {"/site/docs/README.md", "text/markdown", "Read me first\n"},
      {"/site/docs/data/views/main.json", "application/json",
       "{\"title\": \"Main view\", \"image\": \"../shared/logo.png\"}\n"},
      {"/site/shared/logo.png", "image/png", kPixel},
  };
  return files;
}

inline void ServeScriptedSite(TestServer& server) {
  for (const SiteFile& file : ScriptedSite()) server.Serve(file.path, file.body, file.contentType);
}

inline void ServeFolderScriptedSite(TestServer& server) {
  for (const SiteFile& file : FolderScriptedSite()) {
    server.Serve(file.path, file.body, file.contentType);
  }
}

}  // namespace zandrel::testing
