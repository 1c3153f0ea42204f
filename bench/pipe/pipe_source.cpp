// The producer of the pipe benchmark: holds FILE in memory and writes it
// REPEATS times to stdout, CHUNK bytes per write (default 64 KiB), so that
// neither a disk nor a decoder sets the pace.
// Usage: vx_pipe_source FILE REPEATS [CHUNK]
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: vx_pipe_source FILE REPEATS [CHUNK]\n", stderr);
    return 2;
  }
  const long repeats = std::strtol(argv[2], nullptr, 10);
  const size_t chunk = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : size_t{1} << 16;
  FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr || repeats < 1 || chunk == 0) {
    std::perror("vx_pipe_source");
    return 2;
  }
  std::vector<char> data;
  std::vector<char> block(1 << 20);
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) {
    data.insert(data.end(), block.begin(), block.begin() + static_cast<long>(n));
  }
  std::fclose(f);
  for (long r = 0; r < repeats; ++r) {
    for (size_t at = 0; at < data.size();) {
      const size_t want = data.size() - at < chunk ? data.size() - at : chunk;
      const ssize_t written = write(1, data.data() + at, want);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return 1;  // the filter stopped reading
      at += static_cast<size_t>(written);
    }
  }
  return 0;
}
