/*
 * Lends array descriptors from a module-wide table, so that memory owned elsewhere can be indexed
 * in place. Mapping checks its arguments, claims a slot, fills in the descriptor and stores its
 * address in the caller's variable; unmapping empties the variable and resets the slot. A
 * descriptor is recognised by its address alone, so slots must stay where they are while mapped.
 * The data is neither copied nor freed here.
 */
#include "viewer/array_view.h"

#include <deque>

#include "base/error.h"
#include "base/message_box.h"

namespace {

constexpr int32_t kInitialSlots = 1000;

// One slot of the table: a descriptor with room for two bounds, then its flag.
struct AryDescriptorSlot {
  AryDescriptor Descriptor;
  int16_t InUse = 0;  // 0 = free, -1 = holds a live mapping
};

// A deque grows at its end without moving the slots already there.
std::deque<AryDescriptorSlot>* slot_table = nullptr;

std::deque<AryDescriptorSlot>& Slots() {
  // Made at the first mapping and kept until the program ends.
  if (slot_table == nullptr) slot_table = new std::deque<AryDescriptorSlot>(kInitialSlots);
  return *slot_table;
}

// Claims the lowest free slot, found by a scan from the front; with the first 1000 in use, the
// next mapping appends slot number 1000.
AryDescriptorSlot& TakeSlot() {
  std::deque<AryDescriptorSlot>& slots = Slots();
  for (AryDescriptorSlot& slot : slots)
    if (slot.InUse == 0) {
      slot.InUse = -1;
      return slot;
    }
  AryDescriptorSlot& slot = slots.emplace_back();
  slot.InUse = -1;
  return slot;
}

// Null for a descriptor that is not from the table, which UnReferAry then leaves untouched.
AryDescriptorSlot* SlotOf(const AryDescriptor* descriptor) {
  if (slot_table == nullptr) return nullptr;
  for (AryDescriptorSlot& slot : *slot_table)
    if (&slot.Descriptor == descriptor) return &slot;
  return nullptr;
}

[[noreturn]] void ShowAndRaise(const char* text) {
  MsgBox(text);
  RaiseError(1111, "ConstructAry", text);
}

}  // namespace

int32_t ConstructAry(AryVariable* ary_ptr, void* data, int32_t element_size, int32_t count1,
                     int32_t count2) {
  if (data == nullptr)
    ShowAndRaise(
        "Null pointer passed. Cannot refer to nothing. Check if VarPtr is put! Or use "
        "UnreferAry!");
  if (*ary_ptr != nullptr) ShowAndRaise("Array is being mapped to is not empty! It must be empty!");

  const uint16_t dims = count2 == 0 ? 1 : 2;
  // Taken only after both checks, so a refused mapping uses up no slot.
  AryDescriptor& d = TakeSlot().Descriptor;
  d.cDims = dims;
  if (dims == 1) {
    d.rgsabound[0] = {uint32_t(count1), 0};
  } else {
    // With count1 = 640 and count2 = 480 the bounds are {480, 0}, {640, 0}, and element (i, j)
    // lies at j * 640 + i.
    d.rgsabound[0] = {uint32_t(count2), 0};  // the last index's bound comes first
    d.rgsabound[1] = {uint32_t(count1), 0};
  }
  d.pvData = data;
  d.cbElements = uint32_t(element_size);
  d.cLocks = 1;
  d.fFeatures = kAryFixedSize;
  *ary_ptr = &d;
  return 0;
}

int32_t AryDims(const AryVariable* ary_ptr) {
  if (ary_ptr == nullptr)
    RaiseError(1111, "AryDims",
               "Illegal pointer passed. Use AryPtr(array)! And do not rely on this error in your "
               "code!!!");
  if (*ary_ptr == nullptr) return 0;
  return (*ary_ptr)->cDims;
}

void UnReferAry(AryVariable* ary_ptr, bool complain) {
  if (*ary_ptr != nullptr) {
    AryDescriptor* descriptor = *ary_ptr;
    *ary_ptr = nullptr;
    // The fresh value also sets InUse to 0 and clears both bounds, so a later 1-D mapping finds no
    // old second bound.
    if (AryDescriptorSlot* slot = SlotOf(descriptor)) *slot = AryDescriptorSlot{};
  } else if (complain) {
    RaiseError(1111, "UnReferAry", "No array mapped. The array is already empty.");
  }
}

int32_t AryDescriptorSlotCount() { return slot_table ? int32_t(slot_table->size()) : 0; }

int32_t AryDescriptorSlotsInUse() {
  int32_t n = 0;
  if (slot_table)
    for (const AryDescriptorSlot& slot : *slot_table) n += slot.InUse != 0;
  return n;
}

int32_t AryDescriptorSlotOf(const AryDescriptor* descriptor) {
  if (slot_table == nullptr) return -1;
  int32_t index = 0;
  for (const AryDescriptorSlot& slot : *slot_table) {
    if (&slot.Descriptor == descriptor) return index;
    ++index;
  }
  return -1;
}
