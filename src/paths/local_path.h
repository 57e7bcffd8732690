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

// The relative local path of an absolute address, "/"-separated, in the page's encoding: the name
// its file was given in this run, else the name it would be given now (see DownloadLedger::NameFor:
// "-2", "-3", ... when another address has the name). The query and fragment are not part of the
// name. No path it returns leaves SaveFolder. It writes nothing: the file's folder is made where
// the file is written (MakeHoldingFolder).
std::string LocalPath(std::string_view address, const GrabJob& job, const RunState& state);

// As LocalPath, in the given layout whatever the job's.
std::string LocalPathIn(std::string_view address, SaveLayout layout, const RunState& state);

// Where a file the browser loaded is saved: at its path from the page's folder, every folder kept
// ("http://h/doc/data/views/a.json" from the page folder "http://h/doc/" is "data/views/a.json"),
// so that a reference a script builds from the page's address finds the file when the copy is
// served from its folder. A path that climbs above the page's folder stops at the copy's root, as
// a web server serving the copy reads it: "http://h/img/a.png" from "http://h/doc/" is
// "img/a.png". A file on another host, or a path that would not fit the disk, takes the name the
// by-page-path layout gives it. As LocalPath, the name given earlier in the run wins, and a name
// another address has is numbered.
std::string LocalPathFromPage(std::string_view address, std::string_view pageDirectoryAddress,
                              const RunState& state);

// The name LocalPathFromPage proposes, before the run's names are asked: the path from the page's
// folder, or the by-page-path name.
std::string PathFromPage(std::string_view address, std::string_view pageDirectoryAddress,
                         Stepping mode);

// The folder of a script's address, where the files it loads relative to itself lie: its request
// address up to the last "/" of its path ("http://cdn/lib/es5/tex.js?v=3" ->
// "http://cdn/lib/es5/"); "" for an address that is not http(s).
std::string ScriptFolderOf(std::string_view scriptAddress);

// Where a file that lies under a script's folder is saved: at its path from that folder, beside
// the script's saved name ("http://cdn/lib/es5/input/tex/color.js" under "http://cdn/lib/es5/",
// script saved as "js/tex.js": "js/input/tex/color.js"), so that the script finds what it loads
// relative to its own address. Each name is made safe as in every path. "" when the address is
// not under the folder (compared as requests are), names a folder, or the path would not fit
// the disk.
std::string PathBesideScript(std::string_view address, std::string_view scriptFolder,
                             std::string_view scriptName, Stepping mode);

// Creates the folders a local path lies in under SaveFolder, each that is missing, and none
// beyond a symbolic link. Quiet when it cannot: the write that follows reports the failure.
void MakeHoldingFolder(const GrabJob& job, const RunState& state, std::string_view localPath);

// The path with every "\" turned into "/".
std::string ToForwardSlashes(std::string_view path, Stepping mode);

// SaveFolder + the local path, as the file system takes it (UTF-8 also in a GBK run).
std::string DiskPath(const GrabJob& job, const RunState& state, std::string_view localPath);

// An address as the user sees it (status lines, mapping log): converted to UTF-8 in a GBK run, and
// with each control character percent-encoded ("%0D%0A"), so an address is always one line.
std::string ForDisplay(const RunState& state, std::string_view address);

}  // namespace zandrel
