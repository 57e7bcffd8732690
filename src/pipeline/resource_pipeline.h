// Everything of a run after the page is saved: scans, downloads, rewriting.
#pragma once

#include "app/run_grab.h"

namespace zandrel {

void RunResourcePipeline(RunContext& run);

}  // namespace zandrel
