#include "viewer/program_variant.h"
