// Everything of a run after the page is saved: scans, downloads, rewriting.
#pragma once

#include "run/run_context.h"

namespace zandrel {

void RunResourcePipeline(RunContext& run);

}  // namespace zandrel
