# The two commands of the README: `make test` and `make demo`; `make` builds.
.PHONY: all deps win32 win64 native frei0r emulated test fuzz dist demo bench clean

all: win32 native frei0r win64

deps:
	@scripts/install-deps.sh

win32: deps
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32

# vexelchroma.dll, the frei0r plug-in for the editors on 64-bit Windows.
win64: deps
	@cmake --preset win64 >/dev/null
	@cmake --build --preset win64

native: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native

# vexelchroma.so as shipped: optimised, without the native tree's sanitizers.
frei0r: deps
	@cmake --preset frei0r >/dev/null
	@cmake --build --preset frei0r

# The imaging and frei0r tests for emulated processors, 64- and 32-bit.
emulated: deps
	@cmake --preset emulated64 >/dev/null
	@cmake --build --preset emulated64
	@cmake --preset emulated32 >/dev/null
	@cmake --build --preset emulated32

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
# dist/vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz, the .deb and
# dist/vexelchroma-VERSION-frei0r-win64.zip and the Windows self-test,
# dist/vexelchroma-VERSION-selftest.zip.
dist: win32 frei0r win64
	@scripts/dist.sh build/win32 dist build/frei0r build/win64

# The clip through vexelhost once per channel: out/demo.png, out/demo-green.mp4.
demo:
	@scripts/demo.sh

# Every benchmark (scripts/bench.sh), then docs/benchmarks.md and docs/benchmarks.png.
bench:
	@scripts/bench.sh

clean:
	rm -rf build out dist
