// The render step for a front end without a browser of its own: the companion program
// zandrel-render is started for each render, the request written to its standard input, and the
// result read from its standard output (app/render_wire.h). The companion runs in a process
// group of its own, which is ended with everything in it when the run is stopped or the
// companion overstays its time.
#pragma once

#include <chrono>
#include <string>

#include "app/page_renderer.h"

namespace zandrel {

// The companion's file name.
inline constexpr const char* kCompanionName = "zandrel-render";

class CompanionRenderer : public PageRenderer {
 public:
  // `program`: the companion's path. `grace`: how long the companion may take beyond the
  // render's own bounds (its start, the browser's start, the snapshot) before it is ended.
  explicit CompanionRenderer(std::string program,
                             std::chrono::seconds grace = std::chrono::seconds(60));

  RenderResult Render(const RenderRequest& request, std::stop_token stop) override;

 private:
  std::string program_;
  std::chrono::seconds grace_;
};

// Where the companion of a program in `executableFolder` (ending in "/") is: beside it, or in
// the installed layout's ../libexec/zandrel/. "" when neither holds it.
std::string FindCompanion(const std::string& executableFolder);

}  // namespace zandrel
