#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside input (clang's libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time from its committed seed inputs.
# Exits non-zero on the first crash, hang or failed check; the input that caused it is kept in
# build-fuzz/artifacts/.
#   usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (15 seconds each, every target, by default)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-15}"
shift || true
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(map_reader_fuzz record_line_fuzz record_game_fuzz trace_reader_fuzz weights_file_fuzz
    page_options_fuzz command_line_fuzz sim_command_line_fuzz tune_checkpoint_fuzz)
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" --preset fuzz -B "$out" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-14}" "${launcher[@]}" >/dev/null
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

# The readers open files by name: each input is written to one, in memory where there is room.
scratch="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
TMPDIR="$(mktemp -d "$scratch/zorvel-fuzz.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$out/artifacts"
for target in "${targets[@]}"; do
  # The run starts from the committed seeds and what earlier runs found, in a folder of the
  # build's: libFuzzer writes into the folders it reads.
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$target" ]; then cp "$root/tests/fuzz/corpus/$target"/* "$corpus"/; fi
  # Targets that read record lines or tune's checkpoints start from their keys.
  dict=()
  case "$target" in
    record_line_fuzz | record_game_fuzz | trace_reader_fuzz) dict=(-dict="$root/tests/fuzz/record.dict") ;;
    tune_checkpoint_fuzz) dict=(-dict="$root/tests/fuzz/tune.dict") ;;
  esac
  log="$out/$target.log"
  if ! "$out/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    "${dict[@]}" -artifact_prefix="$out/artifacts/$target-" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target failed (log: $log)" >&2
    exit 1
  fi
  echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1)"
done
