# The two commands of the README: `make test` and `make demo`; `make` builds
# every tree; `make TREE` builds one.
.PHONY: all deps trees test fuzz dist demo bench clean

# The trees: the test presets of CMakePresets.json, where each is described.
# Reading them takes jq, which a fresh machine gets from install-deps first.
tree_query := jq -r '.testPresets[] | select(.hidden != true) | .name' CMakePresets.json
tree_names := $(shell $(tree_query) 2>/dev/null || { scripts/install-deps.sh >&2 && $(tree_query); })
.PHONY: $(tree_names)

all: $(tree_names)

deps:
	@scripts/install-deps.sh

$(tree_names): deps
	@cmake --preset $@ >/dev/null
	@cmake --build --preset $@

# The trees' names, one a line.
trees:
	@printf '%s\n' $(tree_names)

# Every tree configured, built and tested at once (scripts/run-tests.sh);
# TREES=name... for some of them.
test: deps
	@scripts/run-tests.sh $(TREES)

# The fuzzers for longer than in `make test`: FUZZ_SECONDS each, all at once,
# each from a seed of its own, printed (FUZZ_SEED=n: the libFuzzer targets
# from that one).
FUZZ_SECONDS ?= 300
fuzz: win32 native
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_SEED=$(FUZZ_SEED) scripts/fuzz.sh

# The release packages: dist/vexelchroma-VERSION-win32.zip,
# dist/vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz and
# dist/vexelchroma-VERSION-frei0r-linux-aarch64.tar.gz, the .deb of each
# (amd64, arm64), dist/vexelchroma-VERSION-frei0r-win64.zip and the Windows
# self-test, dist/vexelchroma-VERSION-selftest.zip.
dist: win32 frei0r win64 arm64
	@scripts/dist.sh build/win32 dist build/frei0r build/win64 build/arm64

# The clip through vexelhost once per channel: out/demo.png, out/demo-green.mp4.
demo:
	@scripts/demo.sh

# Every benchmark (scripts/bench.sh), then docs/benchmarks.md and docs/benchmarks.png.
bench:
	@scripts/bench.sh

clean:
	rm -rf build out dist
