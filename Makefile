# The two commands every user and CI need: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in the project's own builds, never in a packager's.
OWN_FLAGS := -DQUILLORA_WERROR=ON
# libFuzzer targets (clang): `make fuzz` runs each for FUZZ_SECONDS, `make test` for FUZZ_TEST_SECONDS.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5
FUZZ_TARGETS := data_file_fuzz merge_fuzz json_fuzz window_list_fuzz command_line_fuzz \
	stored_picture_fuzz outside_merge_fuzz
# How a sanitized build runs (tests, fuzzers, a soak of SOAK_BINARY=build-asan/quillora); a
# plain build ignores them.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
FUZZ_ENV := $(SANITIZER_ENV)

.PHONY: soak run test test-sync test-asan test-fuzz fuzz build build-asan build-fuzz deps bench format clean package \
	test-gnome-shell

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(OWN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)/quillora

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j 2
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-fuzz

# Two built programs kept in step by two real Syncthing instances on this machine, on their own
# (they also run in the end-to-end suite of `test`).
test-sync: build
	@bash tests/support/with-display.sh $(BUILD_DIR)/tests/e2e_tests \
		--gtest_filter='SyncthingPairTest.*:SyncEngine.*'

# A long random session of use checked against a model of the notes: SOAK_ACTIONS actions from
# SOAK_SEED (random when empty; printed, with the command that replays a failure), on SOAK_BINARY.
SOAK_ACTIONS ?= 10000
SOAK_SEED ?=
SOAK_BINARY ?= $(BUILD_DIR)/quillora
soak: build
	@$(SANITIZER_ENV) bash tests/support/with-display.sh --window-manager openbox $(BUILD_DIR)/tests/soak_driver \
		--actions $(SOAK_ACTIONS) --binary $(abspath $(SOAK_BINARY)) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# The built program in a headless GNOME Shell 43 session with the real window extension. The
# session script installs the shell (about 1 GB) when it is missing, so this stays out of `test`.
GNOME_SHELL_SESSION ?= ../shared/gnome-shell/with-gnome-shell.sh
test-gnome-shell: build
	@bash $(GNOME_SHELL_SESSION) $$(command -v gnome-shell >/dev/null || echo --install) -- \
		$(BUILD_DIR)/tests/gnome_shell_tests

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLORA_SANITIZE=ON \
		-DQUILLORA_BUILD_BENCH=OFF $(OWN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN_BUILD_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j 2

build-fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DQUILLORA_FUZZ=ON \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
		-DQUILLORA_BUILD_TESTS=OFF -DQUILLORA_BUILD_BENCH=OFF $(OWN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers

# Each target over its committed seeds and the corpus it grew before; any crash, leak, hang or
# sanitizer report fails the run and leaves the input in $(FUZZ_BUILD_DIR)/artifacts.
define run-fuzzers
	@mkdir -p $(FUZZ_BUILD_DIR)/artifacts
	@for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD_DIR)/corpus/$$target; \
		echo "fuzz: $$target for $(1) s"; \
		$(FUZZ_ENV) $(FUZZ_BUILD_DIR)/fuzz/$$target -max_total_time=$(1) -timeout=25 \
			-print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/$$target- \
			$(FUZZ_BUILD_DIR)/corpus/$$target fuzz/corpus/$$target \
			>$(FUZZ_BUILD_DIR)/$$target.log 2>&1 || \
			{ tail -n 60 $(FUZZ_BUILD_DIR)/$$target.log; echo "fuzz: $$target failed"; exit 1; }; \
		grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec' \
			$(FUZZ_BUILD_DIR)/$$target.log | sed 's/^/  /'; \
	done
endef

test-fuzz: build-fuzz
	$(call run-fuzzers,$(FUZZ_TEST_SECONDS))

fuzz: build-fuzz
	$(call run-fuzzers,$(FUZZ_SECONDS))

# Start-up and memory against the floor program and the peer (xpad, installed here for the bench
# only): BENCH_RUNS launches of each program per case.
BENCH_RUNS ?= 5
bench: build
	@bash scripts/install-bench-deps.sh || echo "bench: the peer (xpad) could not be installed"
	@$(BUILD_DIR)/bench/store_bench
	@bash bench/startup_bench.sh $(BUILD_DIR) $(BENCH_RUNS)
	@bash bench/picture_memory.sh $(BUILD_DIR)

# The Debian package, built from a copy of the tree, checked with lintian, installed, started and
# purged again; the package and its logs are left in dist/.
package: deps
	@bash scripts/package.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
