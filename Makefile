# The README's two commands: `make run` and `make test`. Both set up a fresh machine themselves.
BUILD    ?= build
JOBS     ?= $(shell nproc)
SANITIZE ?=
FUZZ_SECONDS ?= 60

# Sanitizer builds take every layer, the Qt ones included (Qt's own libraries stay uninstrumented).
ifeq ($(SANITIZE),)
  TEST_BUILD := $(BUILD)
  CONFIG     :=
  CTEST_ARGS :=
  CTEST_ENV  :=
else ifeq ($(SANITIZE),thread)
  TEST_BUILD := $(BUILD)-tsan
  CONFIG     := -DSKALD_SANITIZE=thread
  CTEST_ARGS := -L threads
  CTEST_ENV  := TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp:$$TSAN_OPTIONS"
else
  TEST_BUILD := $(BUILD)-asan
  CONFIG     := -DSKALD_SANITIZE=address,undefined
  CTEST_ARGS :=
  # No reader may ask for more than a quarter of a gigabyte at once, whatever its input claims:
  # such a request ends the test with its stack instead of returning a null pointer.
  CTEST_ENV  := ASAN_OPTIONS="$$ASAN_OPTIONS:allocator_may_return_null=0:max_allocation_size_mb=256"
endif

PACKAGE_BUILD := $(BUILD)-package

.PHONY: all deps configure build test run format fuzz bench package

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja $(CONFIG)

build: configure
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build
	cd $(TEST_BUILD) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: build
	scripts/run-demo $(BUILD)

# The Debian package, built apart from the test build: optimized, installed under /usr, with no
# way back to this source tree's resources, and hardened as Debian builds its own (fortified
# functions, stack protector, relro with immediate binding); the debugging information that
# dpkg-buildflags asks for would only be stripped again.
HARDENED = $(filter-out -g,$(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1)))
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DSKALD_WITH_TESTS=OFF -DSKALD_WITH_BENCH=OFF -DSKALD_SOURCE_RESOURCES=OFF \
	  -DCMAKE_C_FLAGS="$(call HARDENED,CPPFLAGS) $(call HARDENED,CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(call HARDENED,CPPFLAGS) $(call HARDENED,CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(call HARDENED,LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack
	@ls $(PACKAGE_BUILD)/skaldwick_*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DSKALD_WITH_BENCH=OFF -DSKALD_FUZZ=ON \
	  -DSKALD_SANITIZE=address,undefined,fuzzer-no-link
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target skald_fuzz
	scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_SECONDS)
