// Rewriting the saved page, stylesheets and scripts so their references point at the local
// copies.
#pragma once

#include "rewrite/replacement_pass.h"
#include "run/run_context.h"
#include "run/run_state.h"

namespace zandrel {

void LocalizePage(RunContext& run);
void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList);
void LocalizeScripts(RunContext& run);

// Each raw reference of the page with its local reference: resolved against the page, then its
// local path with "/" separators. References whose downloads all failed so far are left out.
std::vector<Replacement> PageReplacements(RunContext& run, const ResourceList& rawReferences);

}  // namespace zandrel
