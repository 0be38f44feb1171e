/*
 * Tests the in-memory expanded memory through its public calls: the bounds check, the zeros behind
 * unwritten bytes, the life of a handle and the count of free pages. Each test, or each row of a
 * table, starts from a new memory of four pages, so no case sees what another wrote or allocated.
 */
#include "console/ports/in_memory_expanded_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zcg {
namespace {

// Adding 2 to this wraps around to 1, which would look like a range inside the page.
constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();

// A range is inside a one-page allocation only if it ends at or before the
// page's end; a huge offset or count must not wrap around into one that fits.
TEST(InMemoryExpandedMemory, ReadsAndWritesOnlyInsideAnAllocation) {
  struct Row {
    const char* label;
    std::size_t offset;
    std::size_t count;
    bool inside;
  };
  // An empty range is inside when it starts exactly at the page's end, but not one byte further
  // on.
  const Row rows[] = {
      {"the whole page", 0, kExpandedPageBytes, true},
      {"the last byte", kExpandedPageBytes - 1, 1, true},
      {"nothing at the end", kExpandedPageBytes, 0, true},
      {"one byte past the end", kExpandedPageBytes, 1, false},
      {"the last byte and one more", kExpandedPageBytes - 1, 2, false},
      {"an offset past the end", kExpandedPageBytes + 1, 0, false},
      {"an offset that wraps", kMost, 2, false},
      {"a count that wraps", 2, kMost, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    InMemoryExpandedMemory memory(4);
    const ExpandedHandle handle = memory.Allocate(1).value();
    EXPECT_EQ(memory.Holds(handle, row.offset, row.count), row.inside);
    EXPECT_EQ(memory.Read(handle, row.offset, row.count).has_value(), row.inside);
    // Writing needs a real buffer of `count` bytes, which the row with the huge count could not
    // have, so larger counts are tested by Holds and Read only.
    if (row.count <= 2) {
      const std::vector<std::uint8_t> bytes(row.count, 0xAB);
      EXPECT_EQ(memory.Write(handle, row.offset, bytes), row.inside);
      if (row.inside) {
        EXPECT_EQ(memory.Read(handle, row.offset, row.count), bytes);
      }
    }
  }
}

// Bytes never written read as zeros, around and beyond the ones written.
TEST(InMemoryExpandedMemory, ReadsZerosWhereNothingWasWritten) {
  InMemoryExpandedMemory memory(4);
  const ExpandedHandle handle = memory.Allocate(2).value();
  // Nothing has been written yet, so the read starts past the end of the stored bytes.
  EXPECT_EQ(memory.Read(handle, kExpandedPageBytes, 3), std::vector<std::uint8_t>(3, 0));
  ASSERT_TRUE(memory.Write(handle, 10, std::vector<std::uint8_t>{0xAB, 0xCD}));
  // Bytes 8 to 13 take in the two written at 10 and 11, with zeros on both sides.
  EXPECT_EQ(memory.Read(handle, 8, 6), (std::vector<std::uint8_t>{0, 0, 0xAB, 0xCD, 0, 0}));
  // The last two bytes of the allocation, far beyond the bytes stored, are still readable.
  EXPECT_EQ(memory.Read(handle, 2 * kExpandedPageBytes - 2, 2), std::vector<std::uint8_t>(2, 0));
  // Overlaps the earlier write by its second byte; the first must survive.
  ASSERT_TRUE(memory.Write(handle, 11, std::vector<std::uint8_t>{0xEF}));
  EXPECT_EQ(memory.Read(handle, 10, 2), (std::vector<std::uint8_t>{0xAB, 0xEF}));
}

TEST(InMemoryExpandedMemory, AnUnknownOrFreedHandleHoldsNothing) {
  InMemoryExpandedMemory memory(4);
  const ExpandedHandle handle = memory.Allocate(1).value();
  // Even an empty range fails here, because the handle itself must be known.
  EXPECT_FALSE(memory.Holds(handle + 1, 0, 0));
  memory.Free(handle);
  EXPECT_FALSE(memory.Holds(handle, 0, 0));
  EXPECT_FALSE(memory.Write(handle, 0, std::vector<std::uint8_t>{1}));
  memory.Free(handle);  // a second free gives back no pages
  EXPECT_EQ(memory.FreePages(), 4);
}

TEST(InMemoryExpandedMemory, AllocatesOnlyPagesItHas) {
  struct Row {
    int pages;
    bool allocated;
    int freeAfter;
  };
  // Asking for all four pages leaves none, while five or minus one is refused and leaves the count
  // as it was.
  const Row rows[] = {{0, true, 4}, {4, true, 0}, {5, false, 4}, {-1, false, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pages);
    InMemoryExpandedMemory memory(4);
    const std::optional<ExpandedHandle> handle = memory.Allocate(row.pages);
    EXPECT_EQ(handle.has_value(), row.allocated);
    EXPECT_EQ(memory.FreePages(), row.freeAfter);
    if (handle) {
      memory.Free(*handle);
      // Freeing restores the full count, also for the handle that held zero pages.
      EXPECT_EQ(memory.FreePages(), 4);
    }
  }
}

}  // namespace
}  // namespace zcg
