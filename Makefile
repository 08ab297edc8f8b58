# make demo   run the library as the Android renderer starts it, with the demo game (PNGs in out/)
# make test   install what is missing, build, run the tests (default and asan presets, fuzz runs)
# make bench  build and run the benchmarks
JOBS ?= $(shell nproc)
FRAMES ?= 120
PNG_FRAMES ?= 1,90,110
# The demo's two menu buttons tapped at frames 45 and 60, a swipe to the left across the paged
# table at frames 70 to 73, and the carousel dragged 112 points to the left at frames 95 to 100
# (surface pixels from the top left).
DEMO_EVENTS ?= 45:tap:67:630,60:tap:67:540,70:down:1:1150:150,71:move:1:1050:150,72:move:1:950:150,73:up:1:950:150,95:down:1:1058:596,96:move:1:995:596,97:move:1:932:596,98:move:1:869:596,99:move:1:806:596,100:up:1:806:596
# The notice run: a swipe to the left across the first notice (frames 20 to 24).
NOTICE_FRAMES ?= 40
NOTICE_EVENTS ?= 20:down:1:900:315,21:move:1:800:315,22:move:1:700:315,23:move:1:560:315,24:up:1:500:315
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

# Only what the demo runs: the library and the Java classes (the demo data comes from its
# generator), not the tests, benchmarks and fuzz targets.
demo: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target game game_java
	demo/tools/make-demo-data build/default/demo-data
	mkdir -p out
	$(JAVA) -cp build/default/java/game_java.jar \
	  com.korvel.platform.host.Host \
	  --library $(CURDIR)/build/default/libgame.so \
	  --resources $(CURDIR)/build/default/demo-data \
	  --writable $(CURDIR)/out/writable \
	  --size 1280x720 --frames $(FRAMES) --png $(PNG_FRAMES) --png-dir $(CURDIR)/out \
	  --events $(DEMO_EVENTS) --record $(CURDIR)/out/calls.txt
	# A second run whose writable folder holds two stored notices: it starts on the notice scene;
	# a swipe turns to the second notice (out/notice-scene-1.png, out/notice-scene-2.png).
	rm -rf out/notice-writable out/notice
	demo/tools/make-notice-demo-data build/default/demo-data out/notice-writable
	mkdir -p out/notice
	$(JAVA) -cp build/default/java/game_java.jar \
	  com.korvel.platform.host.Host \
	  --library $(CURDIR)/build/default/libgame.so \
	  --resources $(CURDIR)/build/default/demo-data \
	  --writable $(CURDIR)/out/notice-writable \
	  --size 1280x720 --frames $(NOTICE_FRAMES) --png 15,$(NOTICE_FRAMES) --png-dir $(CURDIR)/out/notice \
	  --events $(NOTICE_EVENTS)
	cp out/notice/frame-0015.png out/notice-scene-1.png
	cp out/notice/frame-$(shell printf %04d $(NOTICE_FRAMES)).png out/notice-scene-2.png

bench: build-default
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
