// Rewriting the saved page, stylesheets and scripts so their references point at the local
// copies. Every local reference is the name the run's ledger gave the file; a reference to a file
// the run could not save (or left out) becomes its absolute address.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "rewrite/replacement_pass.h"
#include "run/run_context.h"
#include "run/run_state.h"
#include "scan/found_reference.h"

namespace zandrel {

// A saved script to rewrite, with the references found in its text as it was downloaded.
struct ScriptToRewrite {
  std::string diskPath;
  // It named stylesheets the run asked for: the page's references are rewritten in it too.
  bool namesStylesheets = false;
  PackedReferences references;
};

// `scriptNames`: the ranges of the page's references that only a scan of its <script> blocks
// found (quoted image paths); those the run did not save stay as written.
void LocalizePage(RunContext& run, const PackedReferences& pageReferences,
                  std::span<const ReferenceRange> scriptNames = {});
// Images first, then imports, over every stylesheet of the list (each saved file once).
void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList,
                         const PackedReferences& images, const PackedReferences& imports);
// Each script once: its own references, the images found in every script, and the page's
// references when it names stylesheets. A name that only a script scan found (the script images,
// the page's `scriptNames` ranges) and whose file the run did not save stays as written: the
// script may join it to a path it builds at run time, which an address on the web would break.
void LocalizeScripts(RunContext& run, const std::vector<ScriptToRewrite>& scripts,
                     const PackedReferences& pageReferences, const PackedReferences& scriptImages,
                     std::span<const ReferenceRange> scriptNames = {});

// Everything a run rewrites once its downloads are over.
struct FilesToRewrite {
  const PackedReferences& pageReferences;
  const ResourceList& stylesheetList;
  const PackedReferences& stylesheetImages;
  const PackedReferences& stylesheetImports;
  const std::vector<ScriptToRewrite>& scripts;
  const PackedReferences& scriptImages;
  // The ranges of pageReferences that the scan of the page's <script> blocks found.
  std::span<const ReferenceRange> pageScriptNames = {};
};

// The page, the stylesheets and the scripts, with the status lines of the three in that order.
// The scripts are rewritten on a thread of their own beside the page and the stylesheets when
// none of them is one of those files: the rewriting only reads the run's state, and each file is
// read and written by one of the two. Their lines follow the stylesheets' lines.
void LocalizeSavedFiles(RunContext& run, const FilesToRewrite& files);

// The replacements of a list of references: the raw texts are views of the references, the local
// ones are held here (in a vector: moving the list keeps them where the views point).
struct ReplacementList {
  std::vector<char> locals;
  std::vector<ReplacementView> entries;
};

// Each reference with what it becomes: the name its file was saved under, with the reference's
// fragment; for a file the run could not save, its absolute address. References to files the run
// has not dealt with, references with nothing written, and references in the `guesses` ranges
// whose file the run did not save (they stay as written) are left out. The references must
// outlive the list.
ReplacementList Replacements(const RunContext& run, const PackedReferences& references,
                             std::span<const ReferenceRange> guesses = {});

// All references of a list, as one range.
inline ReferenceRange WholeRange(const PackedReferences& references) {
  return {0, references.size()};
}

}  // namespace zandrel
