#include "common/slot_ring.h"

#include <cstdint>

#include "native/testing.h"

namespace zorv {
namespace {

int64_t PageOffset(const char* address) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(address) % 4096);
}

// What one taker saw: the bytes, and the pieces that lay elsewhere than their position says.
struct TTaken : ISlotTaker {
  explicit TTaken(int64_t start = 0) : next(start) {}

  std::string bytes;
  int64_t next = 0;
  int misplaced = 0;

  void Take(int64_t position, std::string_view piece) override {
    if (position != next || PageOffset(piece.data()) != position % 4096) ++misplaced;
    bytes += piece;
    next = position + std::ssize(piece);
  }
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4093);
  return bytes;
}

// More than the ring holds, in pieces of odd sizes received in place, from a start in the middle of a page.
TEST(SlotRing, EachTakerGetsEveryByteInOrderWhereThePageHasIt) {
  const std::string sent = Pattern(40 << 20);
  for (const int64_t start : {int64_t{0}, int64_t{4095}, (int64_t{5} << 32) + 17}) {
    TTaken written(start), hashed(start);
    int misplaced_spaces = 0;
    {
      TSlotRing ring({&written, &hashed}, start);
      for (size_t at = 0, step = 1; at < sent.size(); step = step * 3 % 700'001) {
        const std::span<char> space = ring.Space();
        if (PageOffset(space.data()) != (start + static_cast<int64_t>(at)) % 4096) ++misplaced_spaces;
        const size_t count = std::min({step, space.size(), sent.size() - at});
        std::copy_n(sent.data() + at, count, space.data());
        ring.Put(count);
        at += count;
      }
      ring.Drain();
      EXPECT_FALSE(ring.Failure());
    }
    EXPECT_EQ(misplaced_spaces, 0);
    for (const TTaken* taken : {&written, &hashed}) {
      EXPECT_EQ(taken->misplaced, 0);
      EXPECT_TRUE(taken->bytes == sent) << start;
    }
  }
}

// A full disk stops the stream: the one who puts hears of it at the next put, and the others are given what
// was put before.
TEST(SlotRing, StopsAtTheFirstFailureOfATaker) {
  TTaken hashed;
  int calls = 0;
  TSlotTakerFunction written([&](int64_t, std::string_view) {
    if (++calls == 2) throw EError("disk full");
  });
  const std::string sent = Pattern(20 << 20);
  {
    TSlotRing ring({&written, &hashed});
    EXPECT_EQ(ERROR_OF(ring.Put(sent)), "disk full");
    EXPECT_EQ(ERROR_OF(ring.Space()), "disk full");
    ring.Drain();
    EXPECT_EQ(ERROR_OF(std::rethrow_exception(ring.Failure())), "disk full");
  }
  EXPECT_EQ(calls, 2);
  EXPECT_GE(hashed.bytes.size(), size_t{2} << 20);
  EXPECT_TRUE(sent.starts_with(hashed.bytes));

  // After a move, the next bytes are those from there; what is left at the end is taken as well.
  TTaken small;
  {
    TSlotRing ring({&small});
    ring.Put("first");
    ring.Drain();
    EXPECT_EQ(small.bytes, "first");
    ring.MoveTo(100);
    small.next = 100;
    ring.Put("second");
  }
  EXPECT_EQ(small.bytes, "firstsecond");
  EXPECT_EQ(small.misplaced, 0);
}

// The memory follows what is to come: the bytes put before the ring's memory comes round again.
TEST(SlotRing, HoldsWhatIsExpectedFromAPageToSixteenSlots) {
  constexpr int64_t kMiB = 1 << 20;
  const std::vector<std::pair<int64_t, int64_t>> cases = {{1, 4096},
                                                          {4096, 4096},
                                                          {4097, 8192},
                                                          {kMiB, kMiB},
                                                          {kMiB + 1, 2 * kMiB},
                                                          {0, 16 * kMiB},
                                                          {-1, 16 * kMiB},
                                                          {int64_t{1} << 40, 16 * kMiB}};
  for (const auto& [expected, capacity] : cases) {
    TTaken taken;
    TSlotRing ring({&taken});
    ring.Expect(expected);
    const char* first = ring.Space().data();
    int64_t put = 0;
    do {
      const std::span<char> space = ring.Space();
      ring.Put(space.size());
      put += std::ssize(space);
    } while (ring.Space().data() != first);
    EXPECT_EQ(put, capacity) << expected;
  }
}

}  // namespace
}  // namespace zorv
