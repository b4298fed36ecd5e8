#pragma once
// Names the cases of a test parameterised by program after the program ("flyview_a").

#include <gtest/gtest.h>

#include <string>

#include "program_table/program_table.h"

std::string ProgramName(const testing::TestParamInfo<const ProgramVariant*>& info);
