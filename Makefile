# make demo   run the library as the Android renderer starts it, with the demo game (PNGs in out/)
# make test   install what is missing, build, run the tests (default and asan presets, fuzz runs)
# make bench  build and run the benchmarks
JOBS ?= $(shell nproc)
FRAMES ?= 120
PNG_FRAMES ?= 1,90
# The demo's two menu buttons tapped at frames 45 and 60, and a swipe to the left across the
# paged table at frames 70 to 73 (surface pixels from the top left).
DEMO_EVENTS ?= 45:tap:67:630,60:tap:67:540,70:down:1:1150:150,71:move:1:1050:150,72:move:1:950:150,73:up:1:950:150
JAVA ?= $(if $(wildcard /usr/lib/jvm/java-17-openjdk-amd64/bin/java),/usr/lib/jvm/java-17-openjdk-amd64/bin/java,java)

.PHONY: deps demo test bench build-default build-asan build-tsan build-fuzz \
        test-default test-asan test-tsan test-fuzz

deps:
	@scripts/install-deps

# One configure + build per preset; explicit rules, since make skips pattern rules for phony targets.
build-default build-asan build-tsan build-fuzz: build-%: deps
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

test-default test-asan test-tsan test-fuzz: test-%: build-%
	ctest --preset $* -j $(JOBS)

test: test-default test-asan test-fuzz

demo: build-default
	demo/tools/make-demo-data build/default/demo-data
	mkdir -p out
	$(JAVA) -cp build/default/java/game_java.jar \
	  com.korvel.platform.host.Host \
	  --library $(CURDIR)/build/default/libgame.so \
	  --resources $(CURDIR)/build/default/demo-data \
	  --writable $(CURDIR)/out/writable \
	  --size 1280x720 --frames $(FRAMES) --png $(PNG_FRAMES) --png-dir $(CURDIR)/out \
	  --events $(DEMO_EVENTS) --record $(CURDIR)/out/calls.txt

bench: build-default
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
