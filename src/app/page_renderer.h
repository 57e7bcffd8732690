// The browser's part of a run, as the run sees it: the page loaded in a browser without a window
// before the static run, every address it requested recorded, and (for a snapshot) the document
// as the browser holds it afterwards. The browser lives above the core; the run reaches it through
// this interface alone (in process in the window, through a companion program from the command
// line).
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "run/cookie.h"
#include "run/result.h"

namespace zandrel {

enum class RenderMode {
  Off,       // no browser: the static run alone
  Record,    // the browser's requests are recorded and downloaded too
  Snapshot,  // as Record, and the page file is the document the browser built
};

struct RenderRequest {
  std::string pageAddress;
  RenderMode mode = RenderMode::Record;
  // The page must have loaded and gone quiet within this time; what was recorded by then counts.
  std::chrono::seconds timeout{20};
  std::vector<Cookie> cookies;
  bool operator==(const RenderRequest&) const = default;
};

// A canvas of the snapshot, as a PNG image: saved as "images/" + name beside the page file, where
// the snapshot's <img> that stands for the canvas finds it.
struct CanvasImage {
  std::string name;  // "canvas-1.png"
  std::string png;
  bool operator==(const CanvasImage&) const = default;
};

// What the browser did with the page.
struct RenderedPage {
  // Every http(s) address the page requested, each once, in the order first requested.
  std::vector<std::string> addresses;
  // The page did not go quiet in time: `addresses` holds what was requested by then.
  bool timedOut = false;
  // Snapshot only: the document (UTF-8, doctype and root element) and its canvases.
  std::string document;
  std::vector<CanvasImage> canvases;
  double seconds = 0;
  // Those of `addresses` whose load the browser saw fail (a resource whose load failed, an image
  // that could not be shown, a fetch or XMLHttpRequest answered with an error or not at all), in
  // the order of `addresses`.
  std::vector<std::string> failedAddresses;
  bool operator==(const RenderedPage&) const = default;
};

// Why the browser did not get the page, as a value; the status line puts it into words.
struct RenderError {
  enum class Kind {
    NoBrowser,        // the browser could not be started (detail: the system's words, may be "")
    NoCompanion,      // the companion program is not there (detail: its name)
    NotHttp,          // the page address is not an http or https address
    LoadFailed,       // the page did not load (detail: the browser's words, or its error number)
    Crashed,          // the process that showed the page ended unexpectedly
    MemoryLimit,      // the page took more memory than allowed (detail: the limit in MB)
    NoDocument,       // the snapshot could not take the document from the browser
    Stopped,          // the run was stopped
    Overdue,          // the companion program did not end in time
    AnswerTooLarge,   // the companion program's answer was larger than any page
    CompanionFailed,  // the companion program ended without a complete answer
  };

  Kind kind = Kind::CompanionFailed;
  std::string detail;
  bool operator==(const RenderError&) const = default;
};

using RenderResult = Result<RenderedPage, RenderError>;

class PageRenderer {
 public:
  virtual ~PageRenderer() = default;
  // Loads the page and returns what the browser did; never throws. Returns soon after `stop`
  // is requested (the error Stopped).
  virtual RenderResult Render(const RenderRequest& request, std::stop_token stop) = 0;
};

// What a run needs to load its page in the browser first: the renderer and the request's
// settings (the run fills in the page address; the run's stop request stops the browser too).
struct RenderPlan {
  PageRenderer* renderer = nullptr;  // nullptr or mode Off: no browser
  RenderRequest request;
};

// The renderer of a front end without a browser: every render fails, and the run goes on as a
// static one.
class NoBrowser : public PageRenderer {
 public:
  RenderResult Render(const RenderRequest&, std::stop_token) override {
    return Failure(RenderError{RenderError::Kind::NoBrowser, {}});
  }
};

}  // namespace zandrel
