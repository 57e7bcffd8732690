// The scripts the render step runs in the page it loads.
#pragma once

namespace zandrel::browser {

// Runs in the page's own world before its scripts: counts the page's fetch() calls and
// XMLHttpRequests that have not ended, in the property named by kPendingRequestsScript, so that
// a request still on its way keeps the page from being taken as quiet.
extern const char* const kPendingTrackerScript;

// The count the tracker keeps (0 when there is no tracker).
extern const char* const kPendingRequestsScript;

// Scrolls one screen down; answers one of the ScrollStep values.
extern const char* const kScrollStepScript;
enum ScrollStep {
  kScrolledDown = 0,      // one screen further down, and there is more below
  kScrolledToBottom = 1,  // further down, and the end of the page is in view
  kScrolledNot = 2,       // the page did not move: it has nothing more to show below
};

// Back to the top of the page.
extern const char* const kScrollToTopScript;

// The addresses whose load failed, as the tracker saw them: resources of the document's elements
// (images that could not be shown included), images made by scripts, fetch() calls and
// XMLHttpRequests answered with an error status or not at all.
extern const char* const kFailedAddressesScript;

// In the page's own world: an @font-face rule for each font face a script added to the document
// through the font API (new FontFace, document.fonts.add), with its source (addresses made
// absolute) and descriptors.
extern const char* const kFontRulesScript;

// The snapshot, a function of the font rules (kFontRulesScript's answer) to be called with them:
// {document: doctype + root markup, canvases: [PNG data addresses]}. Works on a copy of the
// document: form values go into attributes, each canvas becomes an <img> of
// "images/canvas-N.png" (N from 1, in document order, matching `canvases`) laid out in the
// canvas's box, style elements whose rules scripts changed hold the rules the browser holds, the
// font rules go into a style element at the end of the head, and scripts, and links that preload
// scripts, are made inert.
extern const char* const kSnapshotScript;

}  // namespace zandrel::browser
