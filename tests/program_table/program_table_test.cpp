// The program table: the names the build reads from its rows (it makes an executable of each
// and run.sh starts them) are its rows in order, and every row is found by its name.

#include "program_table/program_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The names as the build read them from the table's rows (the executables it makes),
// joined with commas.
std::vector<std::string> ListedPrograms() {
  std::vector<std::string> names;
  std::string_view rest = FIELDLINES_PROGRAM_LIST;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    names.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return names;
}

TEST(ProgramList, NamesTheTableRowsInOrder) {
  std::vector<std::string> rows;
  for (const ProgramVariant* v : kAllPrograms) rows.emplace_back(v->Name);
  EXPECT_EQ(ListedPrograms(), rows);
}

TEST(FindProgram, FindsEveryRowByNameAndNoOther) {
  for (const ProgramVariant* v : kAllPrograms) EXPECT_EQ(FindProgram(v->Name), v);
  EXPECT_EQ(FindProgram("flyview"), nullptr);
  EXPECT_EQ(FindProgram(""), nullptr);
}

}  // namespace
