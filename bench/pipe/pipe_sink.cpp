// The consumer of the pipe benchmark: reads stdin to its end, CHUNK bytes
// per read (default 64 KiB), and prints "TOTAL BYTES SECONDS": all bytes,
// then the bytes after its first read and the time from that read to the
// end, which leaves out the start-up of the programs upstream.
// Usage: vx_pipe_sink [CHUNK]
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t chunk = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : size_t{1} << 16;
  if (argc > 2 || chunk == 0) {
    std::fputs("usage: vx_pipe_sink [CHUNK]\n", stderr);
    return 2;
  }
  std::vector<char> buffer(chunk);
  double first = 0;
  unsigned long long total = 0;
  unsigned long long bytes = 0;
  bool started = false;
  for (;;) {
    const ssize_t n = read(0, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::perror("vx_pipe_sink");
      return 1;
    }
    if (n == 0) break;
    total += static_cast<unsigned long long>(n);
    if (started) {
      bytes += static_cast<unsigned long long>(n);
    } else {
      started = true;
      first = Now();
    }
  }
  std::printf("%llu %llu %.6f\n", total, bytes, started ? Now() - first : 0.0);
  return 0;
}
