// Rewriting the saved page, stylesheets and scripts so their references point at the local
// copies.
#pragma once

#include "app/run_grab.h"
#include "pipeline/run_state.h"

namespace zandrel {

void LocalizePage(RunContext& run);
void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList);
void LocalizeScripts(RunContext& run);

// The local reference of a raw reference of the page: resolved against the page, then its local
// path with "/" separators.
std::string LocalReference(RunContext& run, std::string_view rawReference);

}  // namespace zandrel
