#!/usr/bin/env bash
# reproducible_package_test.sh SOURCE: the program built twice from SOURCE, in two build
# folders of different names, each packaged with CPack: the two .deb files are the same
# byte for byte (every time stamp is the last commit's, no build path is kept).
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(($(nproc) > 4 ? 4 : $(nproc)))

for build in first second-build; do
  cmake -S "$source_dir" -B "$work/$build" -DCMAKE_BUILD_TYPE=Release -DKLAVIATURA_TESTS=OFF \
    -DKLAVIATURA_BENCHMARKS=OFF -DKLAVIATURA_FUZZERS=OFF -DKLAVIATURA_SANITIZE= \
    >"$work/$build.log" 2>&1 || { cat "$work/$build.log" >&2; exit 1; }
  cmake --build "$work/$build" -j"$jobs" >>"$work/$build.log" 2>&1 ||
    { cat "$work/$build.log" >&2; exit 1; }
  (cd "$work/$build" && cpack -G DEB -B "$work/$build/out" >>"$work/$build.log" 2>&1) ||
    { cat "$work/$build.log" >&2; exit 1; }
done

first=$(echo "$work"/first/out/klaviatura_*.deb)
second=$(echo "$work"/second-build/out/klaviatura_*.deb)
if ! cmp -s "$first" "$second"; then
  echo "FAILED: the two builds' packages differ" >&2
  for deb in "$first" "$second"; do
    mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
  done
  diff -r "$first.x" "$second.x" >&2 || true
  exit 1
fi
echo "the two builds gave the same package: $(sha256sum <"$first" | cut -d' ' -f1)"
