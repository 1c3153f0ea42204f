// The baseline of the pipe benchmark: a one-thread filter that only copies
// stdin to stdout through the C runtime, BLOCK bytes at a time (default
// 64 KiB, what a pipe holds). Built with the same toolchain as vexelhost.
// Usage: vx_passthrough [BLOCK]
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  const unsigned long block = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 65536ul;
  if (argc > 2 || block == 0) {
    std::fputs("usage: vx_passthrough [BLOCK]\n", stderr);
    return 2;
  }
  std::vector<char> buffer(block);
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), stdin);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, stdout) != n) return 1;
    if (n < buffer.size()) break;
  }
  return std::ferror(stdin) == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
