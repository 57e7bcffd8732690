// Where each file of a run is saved, relative to SaveFolder, in the two layouts.
#pragma once

#include <string>
#include <string_view>

#include "run/grab_job.h"
#include "run/run_state.h"

namespace zandrel {

// One of "IMG", "JS", "CSS", "SWF", "OTHER".
std::string ClassifyResource(std::string_view extension);

// The folder of a kind in the by-file-type layout: "images", "js", "css", "swf" or "other".
std::string ResourceKindFolder(std::string_view kind);

// The relative local path of an absolute address, "/"-separated, in the page's encoding. The query
// and fragment are not part of the name. When the name the address gave was already given to a
// different address in this run, the path is that name with "-2", "-3", ... before its extension;
// an address that was given a name keeps it. In the by-page-path layout it creates the file's
// folder under SaveFolder when it is missing and notes it in state.createdDirectories. No path it
// returns leaves SaveFolder.
std::string LocalPath(std::string_view address, const GrabJob& job, RunState& state);

// Gives the address its local path for the rest of the run (when its file has been saved there).
void GiveLocalName(std::string_view address, const std::string& localPath, RunState& state);

// The path with every "\" turned into "/".
std::string ToForwardSlashes(std::string_view path, Stepping mode);

// SaveFolder + the local path, as the file system takes it (UTF-8 also in a GBK run).
std::string DiskPath(const GrabJob& job, const RunState& state, std::string_view localPath);

// A text that leaves a GBK run for the user (status lines, mapping log): converted to UTF-8.
std::string ForDisplay(const RunState& state, std::string_view text);

}  // namespace zandrel
