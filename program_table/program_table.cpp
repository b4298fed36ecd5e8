#include "program_table/program_table.h"
