#include "browser/render_scripts.h"

namespace zandrel::browser {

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
)";

const char* const kPendingRequestsScript = "window.__zandrelPending || 0";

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

const char* const kScrollToTopScript = "window.scrollTo(0, 0); true";

const char* const kSnapshotScript = R"(
(function () {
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
          ['id', 'class', 'style', 'width', 'height'].forEach(function (name) {
            if (from.hasAttribute(name)) markup += ' ' + name + '="' + escaped(from.getAttribute(name)) + '"';
          });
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
          if (original === null || original !== withoutImports) to.textContent = held;
        } catch (e) {}
      } else if (tag === 'script') {
        if (from.hasAttribute('type')) to.setAttribute('data-type', from.getAttribute('type'));
        to.setAttribute('type', 'text/x-inert');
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
      style.textContent = rules;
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
    pageStyle.textContent = pageRules;
    head.appendChild(pageStyle);
  }
  var markup = copy.outerHTML;
  images.forEach(function (image) { markup = markup.split('<!--' + image[0] + '-->').join(image[1]); });
  return {document: doctype + markup, canvases: canvases};
})()
)";

}  // namespace zandrel::browser
