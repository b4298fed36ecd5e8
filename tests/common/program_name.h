#pragma once
// Names the cases of a test parameterised by program after the program ("flyview_a").

#include <gtest/gtest.h>

#include <string>

#include "viewer/program_variant.h"

inline std::string ProgramName(const testing::TestParamInfo<const ProgramVariant*>& info) {
  std::string name(info.param->Name);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}
