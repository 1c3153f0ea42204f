// How every bench times: quick turns. The methods of one case (one frame
// size, one source alignment) run one after another on the same frames, a
// few milliseconds each, and the turns repeat; each method comes first and
// last in turn, forwards and backwards, so that none always follows the same
// one, and the frames' placements (pairs of buffers) are taken in blocks of
// every order. A change in the machine's load then touches all methods of a
// turn alike, and a figure is a ratio taken within each turn: a method's
// time against the limit's, the faster of memcpy and the vector copy timed
// in the same turn (bench/notes.md says why).
//
// Every sample follows one untimed frame of its own method, so the caches
// hold what that method leaves (non-temporal stores leave the destination
// out of them), not what the method before it left.
//
// Each bench prints one CSV line per method and case (Header, Print).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace turns {

// One frame of a method on placement p.
using Run = std::function<void(size_t placement)>;

struct Method {
  std::string name;
  Run run;
};

struct Case {
  std::string group;   // what kind of frame: "c3", "c4", "process", "frei0r", ...
  std::string size;    // "WxH"
  std::string source;  // "aligned" or "unaligned"
  std::string mask;    // "distinct", "equal" or "none" (the copies)
  double frameBytes;
  size_t placements;
};

// About this much of frames a sample, and never more frames than this (the
// calls on frames of a few pixels).
constexpr double kSampleBytes = 8.0 * 1024 * 1024;
constexpr int kMaxFramesPerSample = 4096;

inline int FramesPerSample(double frameBytes) {
  return std::clamp(static_cast<int>(kSampleBytes / frameBytes), 1, kMaxFramesPerSample);
}

// The value below which a fraction q of the samples lie (nearest rank).
inline double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t last = v.size() - 1;
  return v[std::min(last, static_cast<size_t>(q * static_cast<double>(last) + 0.5))];
}

// seconds[j][t]: the time of turn t of methods[j], FramesPerSample frames.
inline std::vector<std::vector<double>> Time(const std::vector<Method>& methods, const Case& c,
                                             size_t count) {
  using Clock = std::chrono::steady_clock;
  const int frames = FramesPerSample(c.frameBytes);
  const size_t n = methods.size();
  std::vector<std::vector<double>> seconds(n, std::vector<double>(count));
  for (size_t t = 0; t < count; ++t) {
    const size_t placement = t / (2 * n) % c.placements;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (t / n % 2 == 0) ? (t + i) % n : (t + n - i) % n;
      const Run& run = methods[j].run;
      run(placement);  // untimed: the caches as this method leaves them
      const Clock::time_point start = Clock::now();
      for (int k = 0; k < frames; ++k) run(placement);
      seconds[j][t] = std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  return seconds;
}

inline void Header() {
  std::printf(
      "group,method,size,source,mask,gb_per_s,ns_per_frame,to_limit,to_limit_q1,to_limit_q3,"
      "to_memcpy,turns\n");
}

// Times the case and prints its lines. methods must hold "memcpy"; "copy"
// (the vector copy) where the processor has one.
inline void Measure(const std::vector<Method>& methods, const Case& c, size_t count) {
  const std::vector<std::vector<double>> seconds = Time(methods, c, count);
  size_t memcpyAt = methods.size(), copyAt = methods.size();
  for (size_t j = 0; j < methods.size(); ++j) {
    if (methods[j].name == "memcpy") memcpyAt = j;
    if (methods[j].name == "copy") copyAt = j;
  }
  const double frames = FramesPerSample(c.frameBytes);
  for (size_t j = 0; j < methods.size(); ++j) {
    std::vector<double> toLimit(count), toMemcpy(count);
    for (size_t t = 0; t < count; ++t) {
      double limit = seconds[memcpyAt][t];
      if (copyAt < methods.size()) limit = std::min(limit, seconds[copyAt][t]);
      toLimit[t] = limit / seconds[j][t];
      toMemcpy[t] = seconds[memcpyAt][t] / seconds[j][t];
    }
    const double median = Quantile(seconds[j], 0.5) / frames;
    const bool isCopy = j == memcpyAt || j == copyAt;
    std::printf("%s,%s,%s,%s,%s,%.2f,%.0f,%.3f,%.3f,%.3f,%.3f,%zu\n", c.group.c_str(),
                methods[j].name.c_str(), c.size.c_str(), c.source.c_str(),
                isCopy ? "none" : c.mask.c_str(), c.frameBytes / median / 1e9, median * 1e9,
                Quantile(toLimit, 0.5), Quantile(toLimit, 0.25), Quantile(toLimit, 0.75),
                Quantile(toMemcpy, 0.5), count);
  }
  std::fflush(stdout);
}

}  // namespace turns
