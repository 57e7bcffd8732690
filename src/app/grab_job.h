// The settings of a grab and the job operations that check and prepare it.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace zandrel {

enum class SaveLayout { ByPagePath, ByFileType };

inline constexpr const char* kEmptyAddressMessage = "请输入欲下载的网页地址！";

struct GrabJob {
  std::string pageAddress;
  std::string pageSavePath;
  SaveLayout layout = SaveLayout::ByFileType;
  // Read late in the run, after the pipeline, so a change during a run counts for that run.
  std::atomic<bool> writeMappingLog{false};
  // The folder "对应日志.txt" is written to (ends in "/", or "" for the current folder).
  std::string mappingLogFolder;

  // Derived by StartGrab / UpdateSaveFolder.
  std::string saveFolder;            // page save path up to and including its last "/"
  std::string pageDirectoryAddress;  // the page's folder address, ending in "/"
};

// Without ASCII spaces and full-width spaces at both ends.
std::string TrimSpaces(std::string_view text);

// The folder address of a page, ending in "/".
std::string PageDirectoryOf(std::string_view pageAddress);

// SaveFolder from the page save path; in the by-type layout also creates the five type folders.
void UpdateSaveFolder(GrabJob& job);

// The address check and preparation of a run: trims the address (written back into the job),
// refuses "" and "http://" (returns false), then sets PageDirectoryAddress and SaveFolder.
bool StartGrab(GrabJob& job);

}  // namespace zandrel
