/*
 * JavaScript run inside the loaded page, kept as C strings. One installer wraps fetch,
 * XMLHttpRequest, the image src setter and the FontFace constructor, so the page itself keeps a
 * pending-request count, a list of failed addresses and each font face's source on hidden window
 * properties. Short expression scripts read those properties back, with an empty default when the
 * installer is absent. Two scroll scripts move the viewport, and the snapshot script is a function
 * expression the caller completes with its argument list.
 */
#include "browser/render_scripts.h"

namespace zandrel::browser {

// Three independent blocks, each returning early when its window property already exists, so
// running the installer twice wraps nothing twice. The counter rises on each fetch or send and
// falls on settle, loadend or a synchronous throw, never below zero. Failures are resolved against
// document.baseURI, kept once each and capped at 20000. They come from element load errors caught
// in the capture phase, images given a src off the document, fetch rejections or non-opaque
// statuses of 400 and up, and XHR status 0 or 400 and up. Binary font sources up to 16 MiB become
// base64 data URLs, encoded 0x8000 bytes per fromCharCode call.
const char* const kPendingTrackerScript = R"(
(function () {
  if (Object.prototype.hasOwnProperty.call(window, '__zandrelPending')) return;
  var pending = 0;
  function done() { if (pending > 0) pending--; }
  Object.defineProperty(window, '__zandrelPending', {
    get: function () { return pending; }, enumerable: false, configurable: false
  });
  var originalFetch = window.fetch;
  if (typeof originalFetch === 'function') {
    window.fetch = function () {
      pending++;
      var answer;
      try { answer = originalFetch.apply(this, arguments); } catch (e) { done(); throw e; }
      Promise.resolve(answer).then(done, done);
      return answer;
    };
  }
  if (window.XMLHttpRequest) {
    var originalSend = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function () {
      pending++;
      this.addEventListener('loadend', done, {once: true});
      try { return originalSend.apply(this, arguments); } catch (e) { done(); throw e; }
    };
  }
})();

(function () {
  if (Object.prototype.hasOwnProperty.call(window, '__zandrelFailed')) return;
  // The addresses whose load failed, each once; a page that fails without end has the first
  // ones kept.
  var failed = [];
  var known = new Set();
  function fail(address) {
    try {
      var text = new URL(String(address), document.baseURI).href;
      if (known.has(text) || failed.length >= 20000) return;
      known.add(text);
      failed.push(text);
    } catch (e) {}
  }
  Object.defineProperty(window, '__zandrelFailed', {
    get: function () { return failed.slice(); }, enumerable: false, configurable: false
  });
  function elementAddress(element) {
    var address = element.currentSrc || element.src || element.href;
    return typeof address === 'string' ? address : '';
  }
  // An element of the document whose resource did not load (an image that cannot be shown
  // included): the error does not bubble, but passes the window on its way down.
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (target && target !== window && target.nodeType === 1) {
      var address = elementAddress(target);
      if (address) fail(address);
    }
  }, true);
  // Images made without being put in the document.
  function imageFailed() { var address = elementAddress(this); if (address) fail(address); }
  var source = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
  if (source && source.set && source.configurable) {
    Object.defineProperty(HTMLImageElement.prototype, 'src', {
      get: source.get,
      set: function (value) {
        this.addEventListener('error', imageFailed);
        source.set.call(this, value);
      },
      enumerable: source.enumerable, configurable: true
    });
  }
  var originalFetch = window.fetch;
  if (typeof originalFetch === 'function') {
    window.fetch = function (input) {
      var address = '';
      try { address = input && input.url ? input.url : String(input); } catch (e) {}
      var answer = originalFetch.apply(this, arguments);
      Promise.resolve(answer).then(function (response) {
        if (response && response.type !== 'opaque' && response.status >= 400) {
          fail(response.url || address);
        }
      }, function () { if (address) fail(address); });
      return answer;
    };
  }
  if (window.XMLHttpRequest) {
    var requested = new WeakMap();
    var originalOpen = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, address) {
      try { requested.set(this, String(address)); } catch (e) {}
      return originalOpen.apply(this, arguments);
    };
    var originalSend = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function () {
      var request = this;
      this.addEventListener('loadend', function () {
        if (request.status === 0 || request.status >= 400) {
          var address = request.responseURL || requested.get(request);
          if (address) fail(address);
        }
      }, {once: true});
      return originalSend.apply(this, arguments);
    };
  }
})();

(function () {
  if (Object.prototype.hasOwnProperty.call(window, '__zandrelFontRules')) return;
  // The source each font face made through the font API was given: the face itself does not
  // tell it.
  var sources = new WeakMap();
  var Original = window.FontFace;
  if (typeof Original !== 'function') return;
  var Recorded = function FontFace(family, source, descriptors) {
    var face = arguments.length > 2 ? new Original(family, source, descriptors)
                                    : new Original(family, source);
    sources.set(face, source);
    return face;
  };
  Recorded.prototype = Original.prototype;
  try {
    Object.defineProperty(Original.prototype, 'constructor', {value: Recorded});
  } catch (e) {}
  window.FontFace = Recorded;

  function quoted(text) {
    return '"' + String(text).replace(/\\/g, '\\\\').replace(/"/g, '\\"')
        .replace(/[\n\r\f]/g, ' ') + '"';
  }
  // The family as the face holds it, without the quotes it may have been given in.
  function family(face) {
    var name = String(face.family);
    var match = /^\s*(["'])(.*)\1\s*$/.exec(name);
    return match ? match[2] : name;
  }
  var kMaxFontBytes = 16 * 1024 * 1024;
  function sourceText(source) {
    if (typeof source === 'string') {
      // Each address made absolute against the document, where the face resolved it.
      return source.replace(/url\(\s*(["']?)([^"')]*)\1\s*\)/g, function (all, quote, address) {
        try { return 'url(' + quoted(new URL(address, document.baseURI).href) + ')'; }
        catch (e) { return all; }
      });
    }
    var bytes = null;
    if (source instanceof ArrayBuffer) bytes = new Uint8Array(source);
    else if (source && ArrayBuffer.isView(source)) {
      bytes = new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
    }
    if (!bytes || bytes.length === 0 || bytes.length > kMaxFontBytes) return '';
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return 'url(' + quoted('data:application/octet-stream;base64,' + btoa(binary)) + ')';
  }
  // An @font-face rule for each face of the document that came through the font API.
  Object.defineProperty(window, '__zandrelFontRules', {
    value: function () {
      var rules = [];
      if (!document.fonts || !document.fonts.forEach) return rules;
      document.fonts.forEach(function (face) {
        if (!sources.has(face)) return;
        var src = sourceText(sources.get(face));
        if (!src) return;
        rules.push('@font-face { font-family: ' + quoted(family(face)) + '; src: ' + src +
                   '; font-style: ' + face.style + '; font-weight: ' + face.weight +
                   '; font-stretch: ' + face.stretch + '; unicode-range: ' + face.unicodeRange +
                   '; font-display: ' + face.display + '; }');
      });
      return rules;
    },
    enumerable: false, configurable: false, writable: false
  });
})();
)";

const char* const kFailedAddressesScript = "window.__zandrelFailed || []";

// Evaluates to the installer's @font-face rule strings, or to an empty array when it did not run.
// A rule is produced only for a face made through the wrapped FontFace constructor that is still
// in document.fonts and whose source yields text. That source is either a CSS string with its
// url() addresses made absolute, or a non-empty buffer of at most 16 MiB. A face built from a
// zero-length ArrayBuffer, for example, gives no rule. The rules are then handed to the snapshot
// script as its argument.
const char* const kFontRulesScript =
    "window.__zandrelFontRules ? window.__zandrelFontRules() : []";

// Evaluates to the number of fetch and XMLHttpRequest sends made through the installer's wrappers
// that have not yet settled, or 0 without the installer. For example, three sends with two loadend
// events so far read as 1. A send that throws synchronously is counted down at once, and requests
// started before the wrappers were installed are not counted.
const char* const kPendingRequestsScript = "window.__zandrelPending || 0";

// Scrolls down one viewport height and reports the outcome as a number. It gives 2 when nothing
// moved (no scrolling root, a zero-height viewport, or scrollY unchanged), 1 when this step
// reached the bottom, and 0 when more remains. With innerHeight 800 and scrollHeight 2000,
// starting at 0, the first step lands at 800, and 1600 < 2000 gives 0. The second is clamped to
// 1200, and 1200 + 800 reaches 2000, giving 1. A third leaves scrollY at 1200 and gives 2.
const char* const kScrollStepScript = R"(
(function () {
  var root = document.scrollingElement || document.documentElement;
  if (!root || window.innerHeight <= 0) return 2;
  var before = window.scrollY;
  window.scrollBy(0, window.innerHeight);
  if (window.scrollY === before) return 2;
  return window.scrollY + window.innerHeight >= root.scrollHeight ? 1 : 0;
})()
)";

// Returns the viewport to the top. It is a plain statement list, so the value of its last
// expression is the result; scrollTo returns undefined, so the trailing true gives the evaluation
// a definite answer.
const char* const kScrollToTopScript = "window.scrollTo(0, 0); true";

// A function expression, not a call: the caller appends "(rules)". It deep-clones documentElement
// and walks live and cloned elements in parallel by querySelectorAll index. Along the way it
// writes form state into attributes (password and file values left out), makes scripts and script
// preloads inert with the old type or rel kept in data- attributes, and turns open shadow roots
// into templates. A style element is rewritten from its CSSOM only when that differs from a fresh
// parse of its text. Canvases become random comment markers, swapped after outerHTML for <img>
// text whose images/canvas-N.png pairs with canvases[N-1].
const char* const kSnapshotScript = R"(
(function (fontRules) {
  var doctype = '';
  var d = document.doctype;
  if (d) {
    doctype = '<!DOCTYPE ' + d.name;
    if (d.publicId) doctype += ' PUBLIC "' + d.publicId + '"';
    else if (d.systemId) doctype += ' SYSTEM';
    if (d.systemId) doctype += ' "' + d.systemId + '"';
    doctype += '>\n';
  }
  var root = document.documentElement;
  if (!root) return {document: doctype, canvases: []};
  var copy = root.cloneNode(true);
  var live = root.querySelectorAll('*');
  var copied = copy.querySelectorAll('*');
  var canvases = [];
  var images = [];
  var marker = 'canvas-' + Math.random().toString(36).slice(2) + '-';
  function escaped(value) {
    return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  }
  // Rules as the text of a style element: a style element's text is written into the markup as
  // it is, so a "<" (as in "</style><script>" inside a string of a rule a script inserted) would
  // end the element and start live markup. In a rule, "\3c " stands for it.
  function styleText(rules) {
    return rules.replace(/</g, '\\3c ');
  }
  // The box of a canvas as the page's rules laid it out, for the image that stands for it: rules
  // that select canvas elements do not select it.
  function boxStyle(canvas) {
    var style = '';
    try {
      if (!canvas.getClientRects().length) return '';
      var box = getComputedStyle(canvas);
      ['display', 'box-sizing', 'vertical-align', 'width', 'height'].forEach(function (name) {
        style += name + ': ' + box.getPropertyValue(name) + '; ';
      });
    } catch (e) { return ''; }
    return style;
  }

  function rulesText(sheet) {
    var text = [];
    for (var i = 0; i < sheet.cssRules.length; ++i) text.push(sheet.cssRules[i].cssText);
    return text.join('\n');
  }
  // The rules of a style element's text as the browser would read them unchanged, or null
  // when that cannot be told.
  function parsedText(css) {
    try {
      var fresh = new CSSStyleSheet();
      fresh.replaceSync(css.replace(/@import[^;]*;/g, ''));
      return rulesText(fresh);
    } catch (e) {
      return null;
    }
  }

  // A link that preloads a script or a module.
  function loadsScript(link) {
    var rel = ' ' + (link.getAttribute('rel') || '').toLowerCase().replace(/\s+/g, ' ') + ' ';
    var as = (link.getAttribute('as') || '').toLowerCase().trim();
    if (rel.indexOf(' modulepreload ') >= 0) return true;
    return rel.indexOf(' preload ') >= 0 &&
           ['script', 'worker', 'sharedworker', 'serviceworker'].indexOf(as) >= 0;
  }

  // An element made with no browsing context: nothing cloned into it loads anything.
  var inert = document.implementation.createHTMLDocument('');

  // The rules of stylesheets the page adopted (document.adoptedStyleSheets, a shadow tree's), as
  // a style element's text; "" when there are none.
  function adoptedText(sheets) {
    var text = [];
    for (var i = 0; sheets && i < sheets.length; ++i) {
      try { text.push(rulesText(sheets[i])); } catch (e) {}
    }
    return text.join('\n');
  }

  // Writes what the browser holds of the live elements into their copies: form values, canvases
  // as images, style rules, open shadow trees; and makes the copies' scripts inert.
  function fill(live, copied) {
    for (var i = 0; i < live.length && i < copied.length; ++i) {
      var from = live[i], to = copied[i];
      var tag = from.localName;
      if (tag === 'input') {
        var type = (from.type || '').toLowerCase();
        if (type === 'checkbox' || type === 'radio') {
          if (from.checked) to.setAttribute('checked', ''); else to.removeAttribute('checked');
        } else if (type !== 'password' && type !== 'file') {
          to.setAttribute('value', from.value);
        }
      } else if (tag === 'textarea') {
        to.textContent = from.value;
      } else if (tag === 'option') {
        if (from.selected) to.setAttribute('selected', ''); else to.removeAttribute('selected');
      } else if (tag === 'canvas') {
        var png = '';
        try { png = from.toDataURL('image/png'); } catch (e) { png = ''; }
        if (png.indexOf('data:image/png;base64,') === 0 && to.parentNode) {
          canvases.push(png);
          // The image is written into the markup as text: an <img> element made here would load
          // its source from the page's server at once.
          var markup = '<img';
          ['id', 'class', 'width', 'height'].forEach(function (name) {
            if (from.hasAttribute(name)) markup += ' ' + name + '="' + escaped(from.getAttribute(name)) + '"';
          });
          var box = boxStyle(from) + (from.getAttribute('style') || '');
          if (box) markup += ' style="' + escaped(box) + '"';
          markup += ' src="images/canvas-' + canvases.length + '.png">';
          var mark = marker + canvases.length;
          images.push([mark, markup]);
          to.parentNode.replaceChild(document.createComment(mark), to);
        }
      } else if (tag === 'style' && from.sheet) {
        try {
          var held = rulesText(from.sheet);
          var original = parsedText(from.textContent);
          var withoutImports = held.replace(/@import[^;]*;\n?/g, '');
          if (original === null || original !== withoutImports) to.textContent = styleText(held);
        } catch (e) {}
      } else if (tag === 'script') {
        if (from.hasAttribute('type')) to.setAttribute('data-type', from.getAttribute('type'));
        to.setAttribute('type', 'text/x-inert');
      } else if (tag === 'link' && loadsScript(from)) {
        // A script preloaded is a script too: from disk a module's is refused.
        to.setAttribute('data-rel', from.getAttribute('rel'));
        to.setAttribute('rel', 'x-inert');
      }
      if (from.shadowRoot) shadowTree(from.shadowRoot, to);
    }
  }

  // An open shadow tree as markup that builds it again: a template at the start of its host's
  // copy, holding the tree's adopted rules and a copy of its children (filled in the same way).
  function shadowTree(tree, host) {
    var template = inert.createElement('template');
    template.setAttribute('shadowroot', tree.mode);
    template.setAttribute('shadowrootmode', tree.mode);
    var rules = adoptedText(tree.adoptedStyleSheets);
    if (rules) {
      var style = inert.createElement('style');
      style.textContent = styleText(rules);
      template.content.appendChild(style);
    }
    var holder = inert.createElement('div');
    for (var child = tree.firstChild; child; child = child.nextSibling) {
      holder.appendChild(inert.importNode(child, true));
    }
    fill(tree.querySelectorAll('*'), holder.querySelectorAll('*'));
    while (holder.firstChild) template.content.appendChild(holder.firstChild);
    host.insertBefore(template, host.firstChild);
  }

  fill(live, copied);
  var pageRules = adoptedText(document.adoptedStyleSheets);
  var head = copy.querySelector('head');
  if (pageRules && head) {
    var pageStyle = inert.createElement('style');
    pageStyle.textContent = styleText(pageRules);
    head.appendChild(pageStyle);
  }
  // The font faces scripts added through the font API: no rule of the page declares them.
  var faces = (fontRules || []).filter(function (rule) { return typeof rule === 'string'; });
  if (faces.length && head) {
    var fontStyle = inert.createElement('style');
    fontStyle.textContent = styleText(faces.join('\n'));
    head.appendChild(fontStyle);
  }
  var markup = copy.outerHTML;
  images.forEach(function (image) { markup = markup.split('<!--' + image[0] + '-->').join(image[1]); });
  return {document: doctype + markup, canvases: canvases};
})
)";

}  // namespace zandrel::browser
