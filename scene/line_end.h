#pragma once
// How a traced field line ended.

enum class LineEnd {
  Charge,     // came within one step of a charge
  ZeroField,  // the field vanished (or a stage of the step was not finite)
  Bound,      // a point lay farther than the bound from the origin
  StepLimit,  // took the greatest number of steps
};
