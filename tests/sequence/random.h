// The sequence test's random numbers, from the tests' one generator: one
// seed gives the same numbers on any machine, so a printed seed replays the
// calls it made.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tests/support/random_bytes.h"

class Random {
 public:
  explicit Random(uint64_t seed) : state_(VxRandomState(seed)) {}

  uint64_t Next() { return VxNextRandom(&state_); }
  // 0 .. n - 1, for n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  // low .. high, both included.
  int32_t Between(int32_t low, int32_t high) {
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
    return static_cast<int32_t>(static_cast<int64_t>(low) + Below(span));
  }
  template <typename T>
  T Pick(std::initializer_list<T> values) {
    return values.begin()[Below(static_cast<uint32_t>(values.size()))];
  }
  // A word a careless host might pass: small, negative, at the ends of the
  // range, or anything.
  int32_t AnyWord() {
    switch (Below(4)) {
      case 0:
        return Between(-4, 4);
      case 1:
        return Pick<int32_t>({INT32_MIN, INT32_MAX, INT32_MIN + 1, 0x40000000, 0x10000, -0x10000});
      default:
        return static_cast<int32_t>(static_cast<uint32_t>(Next()));
    }
  }

 private:
  uint64_t state_;
};
