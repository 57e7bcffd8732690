// The job operations that check and prepare a grab before it runs.
#pragma once

#include <string>
#include <string_view>

#include "run/grab_job.h"

namespace zandrel {

inline constexpr const char* kEmptyAddressMessage = "请输入欲下载的网页地址！";

// The folders beside the page that hold its files in the by-type layout.
inline constexpr const char* kTypeFolders[] = {"css/", "images/", "js/", "swf/", "other/"};

// Without ASCII spaces and full-width spaces at both ends.
std::string TrimSpaces(std::string_view text);

// The folder address of a page, ending in "/".
std::string PageDirectoryOf(std::string_view pageAddress);

// SaveFolder from the page save path. It makes no folder: the run makes the page's folder when
// it writes the page, and each other folder when it writes a file into it.
void UpdateSaveFolder(GrabJob& job);

// The address check and preparation of a run: trims the address and reads a "\" before its query
// as "/" (written back into the job),
// refuses "" and "http://" (returns false), then sets PageDirectoryAddress and SaveFolder.
bool StartGrab(GrabJob& job);

}  // namespace zandrel
