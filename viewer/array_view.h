#pragma once
// Array views: memory that this program did not allocate (a surface's pixels) addressed as
// one of its own one- or two-dimensional arrays, without copying.
//
// An array variable is one pointer-sized cell, null when it holds no array, else the
// address of the array's descriptor. The operations take AryPtr of the variable, the
// address of that cell, so that they can read and replace what it points to. A mapping
// takes its descriptor from a module-wide slot table that starts with 1000 slots at the
// first mapping, grows by one slot per mapping beyond that and never shrinks; a slot in
// use never moves.

#include <cstdint>

// One bound entry: element count and lower bound.
struct AryBound {
  uint32_t cElements = 0;
  int32_t lLbound = 0;
};

// The descriptor, laid out as the platform's safe-array descriptor with its bound
// entries: the bound of the last index comes first. The data address is pointer-sized
// here (a 32-bit platform's layout has a 32-bit address).
struct AryDescriptor {
  uint16_t cDims = 0;       // 1 or 2
  uint16_t fFeatures = 0;   // kAryFixedSize in a mapping
  uint32_t cbElements = 0;  // bytes per element
  uint32_t cLocks = 0;      // 1 in a mapping: cannot be erased or resized
  void* pvData = nullptr;   // address of the first element
  AryBound rgsabound[2];    // 2-D: {count2, 0}, {count1, 0}; 1-D: {count1, 0}
};

inline constexpr uint16_t kAryFixedSize = 0x0010;

// The cell of an array variable.
using AryVariable = AryDescriptor*;

// Maps the variable at ary_ptr over data: element size bytes per element, count1
// elements along the first index (which varies fastest) and count2 along the second, or
// a 1-D view of count1 elements when count2 is 0. Always returns 0. A null data address
// or a variable that already holds an array is shown in a message box, then raised as
// error 1111 from "ConstructAry"; nothing changes then.
int32_t ConstructAry(AryVariable* ary_ptr, void* data, int32_t element_size, int32_t count1,
                     int32_t count2);
// Number of dimensions of the array the variable holds; 0 when it holds none. A null
// ary_ptr raises error 1111 from "AryDims".
int32_t AryDims(const AryVariable* ary_ptr);
// Unmaps a variable that ConstructAry mapped; it then holds no array and its slot is
// free. On a variable that holds no array: error 1111 from "UnReferAry" when complain is
// set, else nothing.
void UnReferAry(AryVariable* ary_ptr, bool complain);

// The slot table as it stands, for tests: its length, and how many slots are in use.
int32_t AryDescriptorSlotCount();
int32_t AryDescriptorSlotsInUse();
// The slot number of a descriptor that ConstructAry handed out; -1 for any other.
int32_t AryDescriptorSlotOf(const AryDescriptor* descriptor);

// A typed array variable over a view: Data(i) or Data(i, j), with the first index
// varying fastest. Indexing reads the descriptor; it costs what an ordinary array costs.
template <typename T>
struct AryView {
  AryVariable Descriptor = nullptr;  // the array variable's cell

  T* Elements() const { return static_cast<T*>(Descriptor->pvData); }
  // Element count along dimension 1 (first index) or 2 (second index).
  int32_t Count(int32_t dimension) const {
    if (Descriptor->cDims == 1) return int32_t(Descriptor->rgsabound[0].cElements);
    return int32_t(Descriptor->rgsabound[dimension == 1 ? 1 : 0].cElements);
  }
  // Upper bound of an index, counted from lower bound 0; -1 for an empty dimension.
  int32_t UBound(int32_t dimension) const { return Count(dimension) - 1; }
  T& operator()(int32_t i) const { return Elements()[i]; }
  T& operator()(int32_t i, int32_t j) const {
    return Elements()[int64_t(j) * Descriptor->rgsabound[1].cElements + i];
  }
};

// The address of a view's cell, as the three operations take it.
template <typename T>
AryVariable* AryPtr(AryView<T>& view) {
  return &view.Descriptor;
}
template <typename T>
const AryVariable* AryPtr(const AryView<T>& view) {
  return &view.Descriptor;
}
