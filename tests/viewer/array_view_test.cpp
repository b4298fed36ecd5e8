/*
 * Checks the mapping of a caller's memory as a one- or two-dimensional array. ConstructAry fills a
 * descriptor in a shared table and hangs it on the view, reads and writes through the view then
 * reach the caller's memory directly, and UnReferAry empties the view and clears the slot. The
 * table outlives the single test, so a test has to unmap what it maps, and the failure tests
 * compare the slots in use with a count taken beforehand.
 */
#include "viewer/array_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "expect_error.h"
#include "platform/testing/recording_message_box.h"

namespace {

constexpr const char* kNullText =
    "Null pointer passed. Cannot refer to nothing. Check if VarPtr is put! Or use UnreferAry!";
constexpr const char* kNotEmptyText = "Array is being mapped to is not empty! It must be empty!";

// After the memory come the element size in bytes and the two counts. Element (i, j) lies at i + 3
// * j, so (2, 1) is memory[5].
TEST(ConstructAry, TwoDimensionsFirstIndexFastest) {
  uint32_t memory[3 * 2] = {0, 1, 2, 3, 4, 5};
  AryView<uint32_t> view;
  EXPECT_EQ(ConstructAry(AryPtr(view), memory, 4, 3, 2), 0);
  EXPECT_EQ(AryDims(AryPtr(view)), 2);
  const AryDescriptor& d = *view.Descriptor;
  EXPECT_EQ(d.cDims, 2);
  EXPECT_EQ(d.fFeatures, kAryFixedSize);
  EXPECT_EQ(d.cbElements, 4u);
  EXPECT_EQ(d.cLocks, 1u);
  EXPECT_EQ(d.pvData, memory);
  EXPECT_EQ(d.rgsabound[0].cElements, 2u);  // the last index's bound first
  EXPECT_EQ(d.rgsabound[1].cElements, 3u);
  EXPECT_EQ(d.rgsabound[0].lLbound, 0);
  EXPECT_EQ(d.rgsabound[1].lLbound, 0);
  // UBound numbers the dimensions from 1 and gives the highest index, not the count: 3 elements
  // give 2.
  EXPECT_EQ(view.UBound(1), 2);
  EXPECT_EQ(view.UBound(2), 1);
  EXPECT_EQ(view(0, 0), 0u);
  EXPECT_EQ(view(2, 0), 2u);
  EXPECT_EQ(view(0, 1), 3u);
  EXPECT_EQ(view(2, 1), 5u);
  view(1, 1) = 40;  // writes reach the memory itself
  EXPECT_EQ(memory[4], 40u);
  UnReferAry(AryPtr(view), true);
}

// A second count of 0 selects one dimension; it does not mean a second dimension without elements.
TEST(ConstructAry, SecondCountZeroGivesOneDimension) {
  uint8_t memory[5] = {10, 11, 12, 13, 14};
  AryView<uint8_t> view;
  ConstructAry(AryPtr(view), memory, 1, 5, 0);
  EXPECT_EQ(AryDims(AryPtr(view)), 1);
  EXPECT_EQ(view.Descriptor->rgsabound[0].cElements, 5u);
  EXPECT_EQ(view.UBound(1), 4);
  EXPECT_EQ(view(3), 13);
  UnReferAry(AryPtr(view), false);
}

// The message box host must be in place before the call, since the text is shown before the error
// is raised. The failed call must leave the view empty and take no slot.
TEST(ConstructAry, NullDataShowsThenRaises) {
  RecordingMessageBoxHost host;
  ScopedMessageBoxHost scope(host);
  const int32_t in_use = AryDescriptorSlotsInUse();
  AryView<uint32_t> view;
  EXPECT_RUNTIME_ERROR(ConstructAry(AryPtr(view), nullptr, 4, 3, 2), 1111, "ConstructAry",
                       kNullText);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].text, kNullText);
  EXPECT_EQ(host.shown[0].title, AppTitle());
  EXPECT_EQ(view.Descriptor, nullptr);
  EXPECT_EQ(AryDescriptorSlotsInUse(), in_use);
}

TEST(ConstructAry, RefusesAVariableThatHoldsAnyArray) {
  RecordingMessageBoxHost host;
  ScopedMessageBoxHost scope(host);
  uint32_t memory[4] = {};
  // A mapped variable, and one that holds an ordinary array of its own.
  AryView<uint32_t> mapped;
  ConstructAry(AryPtr(mapped), memory, 4, 4, 0);
  // This descriptor lives on the stack and holds no table slot, so it shows that any non-null
  // descriptor is refused, and it needs no UnReferAry at the end.
  AryDescriptor ordinary{1, 0, 4, 0, memory, {{4, 0}, {0, 0}}};
  AryView<uint32_t> owned{&ordinary};
  const int32_t in_use = AryDescriptorSlotsInUse();
  for (AryView<uint32_t>* view : {&mapped, &owned}) {
    AryDescriptor* before = view->Descriptor;
    EXPECT_RUNTIME_ERROR(ConstructAry(AryPtr(*view), memory, 4, 2, 2), 1111, "ConstructAry",
                         kNotEmptyText);
    // A refused call must keep the old descriptor, or the first mapping would be lost with its
    // slot still in use.
    EXPECT_EQ(view->Descriptor, before);
  }
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_EQ(host.shown[1].text, kNotEmptyText);
  EXPECT_EQ(AryDescriptorSlotsInUse(), in_use);
  // The null address is tested first.
  EXPECT_RUNTIME_ERROR(ConstructAry(AryPtr(mapped), nullptr, 4, 2, 2), 1111, "ConstructAry",
                       kNullText);
  UnReferAry(AryPtr(mapped), true);
}

// An empty variable is a normal case with 0 dimensions, while a null pointer to the variable
// raises. Unlike ConstructAry, AryDims raises without showing a box first.
TEST(AryDims, EmptyVariableAndIllegalPointer) {
  RecordingMessageBoxHost host;
  ScopedMessageBoxHost scope(host);
  AryView<uint32_t> never;
  EXPECT_EQ(AryDims(AryPtr(never)), 0);
  EXPECT_RUNTIME_ERROR(AryDims(nullptr), 1111, "AryDims",
                       "Illegal pointer passed. Use AryPtr(array)! And do not rely on this error "
                       "in your code!!!");
  EXPECT_TRUE(host.shown.empty());
}

TEST(UnReferAry, EmptiesTheVariableAndFreesItsSlot) {
  uint32_t memory[4] = {};
  AryView<uint32_t> a, b, c;
  ConstructAry(AryPtr(a), memory, 4, 2, 2);
  ConstructAry(AryPtr(b), memory, 4, 2, 2);
  const int32_t slot_a = AryDescriptorSlotOf(a.Descriptor);
  ASSERT_GE(slot_a, 0);
  EXPECT_GT(AryDescriptorSlotOf(b.Descriptor), slot_a);
  // The view forgets its descriptor when it is unmapped, so the address is kept here to look at
  // the cleared slot and to recognise it when c takes it over.
  AryDescriptor* descriptor_a = a.Descriptor;
  UnReferAry(AryPtr(a), true);
  EXPECT_EQ(a.Descriptor, nullptr);
  EXPECT_EQ(AryDims(AryPtr(a)), 0);
  EXPECT_EQ(descriptor_a->cDims, 0);  // the slot is cleared
  EXPECT_EQ(descriptor_a->pvData, nullptr);
  // The lowest free slot is the one taken next.
  ConstructAry(AryPtr(c), memory, 4, 4, 0);
  EXPECT_EQ(c.Descriptor, descriptor_a);
  UnReferAry(AryPtr(b), false);
  UnReferAry(AryPtr(c), false);
}

TEST(UnReferAry, EmptyVariableComplainsOnlyWhenAsked) {
  AryView<uint32_t> never;
  UnReferAry(AryPtr(never), false);
  EXPECT_EQ(never.Descriptor, nullptr);
  EXPECT_RUNTIME_ERROR(UnReferAry(AryPtr(never), true), 1111, "UnReferAry",
                       "No array mapped. The array is already empty.");
}

TEST(AryDescriptorTable, StartsWithThousandSlotsAndGrowsByOne) {
  uint32_t memory[1] = {};
  AryView<uint32_t> first;
  ConstructAry(AryPtr(first), memory, 4, 1, 0);
  const int32_t slots = AryDescriptorSlotCount();
  // The count stays at 1000 only until the table has been filled once, because unmapping does not
  // shrink it.
  EXPECT_EQ(slots, 1000);  // only this test fills the table
  // Fill every free slot, then map once more.
  std::vector<AryView<uint32_t>> views(size_t(slots - AryDescriptorSlotsInUse()) + 1);
  // With only the first view mapped there are 999 free slots, so 1000 views are mapped here and
  // the last one finds the table full.
  for (AryView<uint32_t>& v : views) ConstructAry(AryPtr(v), memory, 4, 1, 0);
  EXPECT_EQ(AryDescriptorSlotCount(), slots + 1);
  // Slots are numbered from 0, so the added one has the old count as its number.
  EXPECT_EQ(AryDescriptorSlotOf(views.back().Descriptor), slots);
  // Slots in use never moved while the table grew.
  EXPECT_EQ(first.Descriptor->pvData, memory);
  EXPECT_EQ(first.Descriptor->cDims, 1);
  for (AryView<uint32_t>& v : views) UnReferAry(AryPtr(v), true);
  UnReferAry(AryPtr(first), true);
  EXPECT_EQ(AryDescriptorSlotCount(), slots + 1);
}

}  // namespace
