/*
 * Makes program names valid as GoogleTest case names, which exclude hyphens.
 */
#include "testing/program_name.h"

std::string ProgramName(const testing::TestParamInfo<const ProgramVariant*>& info) {
  std::string name(info.param->Name);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}
