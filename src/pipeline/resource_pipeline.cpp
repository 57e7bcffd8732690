#include "pipeline/resource_pipeline.h"

namespace zandrel {

void RunResourcePipeline(RunContext& run) { (void)run; }

}  // namespace zandrel
