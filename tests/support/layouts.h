// The two save layouts as test parameters, named in test listings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run/grab_job.h"

namespace zandrel::testing {

inline auto BothLayouts() {
  return ::testing::Values(SaveLayout::ByFileType, SaveLayout::ByPagePath);
}

inline std::string LayoutName(const ::testing::TestParamInfo<SaveLayout>& info) {
  return info.param == SaveLayout::ByFileType ? "ByFileType" : "ByPagePath";
}

}  // namespace zandrel::testing
