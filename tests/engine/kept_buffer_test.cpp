#include "engine/kept_buffer.h"

#include <gtest/gtest.h>

namespace vers::engine {
namespace {

// Whatever earlier tests left kept is taken first, so that the buffers of
// each case are the only ones kept.
struct Drained {
  KeptBuffer first{1}, second{1};
};

// A buffer given back serves the next one that fits in it; the smallest
// that fits is taken, and a larger one given back takes the place of a
// smaller one when both places are full.
TEST(KeptBufferTest, AGivenBackBufferServesTheNextThatFits) {
  Drained drained;
  uint8_t* small = nullptr;
  uint8_t* large = nullptr;
  {
    KeptBuffer a(100), b(1000);
    small = a.data();
    large = b.data();
  }
  {
    KeptBuffer fits_small(100);
    EXPECT_EQ(fits_small.data(), small);
    KeptBuffer fits_large(500);
    EXPECT_EQ(fits_large.data(), large);
    KeptBuffer none_fits(2000);
    EXPECT_NE(none_fits.data(), small);
    EXPECT_NE(none_fits.data(), large);
    EXPECT_EQ(none_fits.bytes().size(), 2000u);
  }
  // Kept now: the two largest of the three given back.
  KeptBuffer after(1500);
  EXPECT_NE(after.data(), small);
  EXPECT_NE(after.data(), large);
  KeptBuffer next(600);
  EXPECT_EQ(next.data(), large);
}

// A new buffer reads as zeros; one kept holds what was left in it.
TEST(KeptBufferTest, ANewBufferReadsAsZerosAKeptOneAsLeft) {
  Drained drained;
  uint8_t* data = nullptr;
  {
    KeptBuffer fresh(10000);
    data = fresh.data();
    for (const uint8_t byte : fresh.bytes()) ASSERT_EQ(byte, 0);
    fresh.make_ready(0, 10000);
    fresh.bytes()[9999] = 7;
  }
  KeptBuffer kept(10000);
  ASSERT_EQ(kept.data(), data);
  EXPECT_EQ(kept.bytes()[9999], 7);
}

}  // namespace
}  // namespace vers::engine
