#!/usr/bin/env bash
# Builds the three Android engines (x86, arm64-v8a, armeabi-v7a) with Debian's
# cross compilers and musl into dist/, and checks them:
#   - readelf: static and position-independent, no program interpreter, no
#     NEEDED library;
#   - the id name line of each ABI;
#   - Android's app sandbox: every system call on the paths a GUI can reach is
#     in the allowlist of Android 8.0 and later (traced under qemu-user for
#     ARM, under strace for x86), and the x86 program answers under a real
#     seccomp filter made from that allowlist (android/sandbox-check.sh);
#   - the same result lines and node counts as a native build on the problems
#     of tests/data/android_mates.tsv, under qemu-user for ARM.
# Exits 77 when the tools are missing and cannot be installed, non-zero on any
# other failure.
set -euo pipefail
cd "$(dirname "$0")/.."

abis=(x86 arm64-v8a armeabi-v7a)
declare -A compiler=([x86]=i686-linux-gnu-g++ [arm64-v8a]=aarch64-linux-gnu-g++ [armeabi-v7a]=arm-linux-gnueabihf-g++)
declare -A compilerPackage=([x86]=g++-i686-linux-gnu [arm64-v8a]=g++-aarch64-linux-gnu [armeabi-v7a]=g++-arm-linux-gnueabihf)
declare -A debianArch=([x86]=i386 [arm64-v8a]=arm64 [armeabi-v7a]=armhf)
declare -A muslTriple=([x86]=i386-linux-musl [arm64-v8a]=aarch64-linux-musl [armeabi-v7a]=arm-linux-musleabihf)
declare -A runner=([x86]="" [arm64-v8a]=qemu-aarch64-static [armeabi-v7a]=qemu-arm-static)
declare -A machine=([x86]="Intel 80386" [arm64-v8a]="AArch64" [armeabi-v7a]="ARM")

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
started=$SECONDS

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== tools"
packages=()
foreignArchs=()
for abi in "${abis[@]}"; do
  command -v "${compiler[$abi]}" >/dev/null || packages+=("${compilerPackage[$abi]}")
  if [ ! -e "/usr/lib/${muslTriple[$abi]}/libc.a" ]; then
    packages+=("musl-dev:${debianArch[$abi]}")
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx "${debianArch[$abi]}" ||
      [ "$(dpkg --print-architecture 2>/dev/null)" = "${debianArch[$abi]}" ] ||
      foreignArchs+=("${debianArch[$abi]}")
  fi
done
{ command -v qemu-aarch64-static && command -v qemu-arm-static; } >/dev/null || packages+=(qemu-user-static)
command -v strace >/dev/null || packages+=(strace)
command -v readelf >/dev/null || packages+=(binutils)
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
if [ ${#packages[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    # musl-dev of another architecture comes through Debian's multiarch.
    for arch in "${foreignArchs[@]}"; do dpkg --add-architecture "$arch"; done
    echo "installing ${packages[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
  else
    echo "missing packages: ${packages[*]} (install them with apt-get as root)" >&2
    exit 77
  fi
fi
for abi in "${abis[@]}"; do
  echo "$abi: $(command -v "${compiler[$abi]}"), /usr/lib/${muslTriple[$abi]}${runner[$abi]:+, $(command -v "${runner[$abi]}")}"
done

echo "== build"
mkdir -p dist
build() {  # folder, then cmake options
  local dir=$1 log=$1/build-android.log
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "$dir: configure"; }
  cmake --build "$dir" -j "$jobs" --target karvelo >>"$log" 2>&1 || { cat "$log" >&2; fail "$dir: build"; }
}
for abi in "${abis[@]}"; do
  build "build-android-$abi" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$abi.cmake"
  cp "build-android-$abi/karvelo" "dist/karvelo-$abi"
  echo "$abi: dist/karvelo-$abi, $(stat -c %s "dist/karvelo-$abi") bytes"
done
# The reference for the comparisons below: the same engine built for this machine.
build build-android-native
echo "native: build-android-native/karvelo"

echo "== readelf"
for abi in "${abis[@]}"; do
  bin=dist/karvelo-$abi
  header=$(readelf -h "$bin")
  grep -q "Machine: *${machine[$abi]}\$" <<<"$header" || fail "$abi: not an ${machine[$abi]} program"
  [ "$(awk '/Type:/ { print $2 }' <<<"$header")" = DYN ] || fail "$abi: not position-independent"
  if readelf -l "$bin" | grep -q "INTERP\|Requesting program interpreter"; then
    fail "$abi: has a program interpreter"
  fi
  needed=$(readelf -d "$bin" | grep "(NEEDED)" || true)
  [ -z "$needed" ] || fail "$abi: needs libraries: $needed"
  extra=
  if [ "$abi" = armeabi-v7a ]; then
    attributes=$(readelf -A "$bin")
    grep -q "Tag_CPU_arch: v7\$" <<<"$attributes" || fail "$abi: not ARMv7 code"
    grep -q "Tag_THUMB_ISA_use: Thumb-2" <<<"$attributes" || fail "$abi: no Thumb-2 code"
    extra=", ARMv7 Thumb-2"
  fi
  echo "$abi: ${machine[$abi]}, static-pie, no program interpreter, no NEEDED library$extra"
done

echo "== id name"
for abi in "${abis[@]}"; do
  answer=$(echo usi | ${runner[$abi]} "dist/karvelo-$abi")
  first=${answer%%$'\n'*}
  [ "$first" = "id name Karvelo-$abi 1.0" ] || fail "$abi: first line \"$first\", not \"id name Karvelo-$abi 1.0\""
  echo "$abi: $first"
done

echo "== Android's app sandbox (8.0 and later)"
for abi in "${abis[@]}"; do android/sandbox-check.sh trace "$abi" "dist/karvelo-$abi"; done
android/sandbox-check.sh seccomp dist/karvelo-x86

echo "== native and Android answers on tests/data/android_mates.tsv"
problems=tests/data/android_mates.tsv
# One engine solves every problem in turn, as a GUI would, with the threads
# given first; the problem's id and result line go to standard output.
dialogue() {  # threads, then the engine command
  local threads=$1
  shift
  { printf '%s\n' usi "setoption name Threads value $threads" isready usinewgame
    awk -F'\t' 'NR > 1 { print "position sfen " $2; print "go mate 60000" }' "$problems"
  } | "$@"
}
# On one thread, each answer with the node count of the mate line before it
# (deterministic, unlike the other info lines).
answers() {
  dialogue 1 "$@" | awk '/^info .* multipv / { nodes = $0; sub(/.* nodes /, "", nodes); sub(/ .*/, "", nodes) }
      /^checkmate/ { print $0 "  (nodes " (nodes == "" ? "-" : nodes) ")"; nodes = "" }' |
    paste <(awk -F'\t' 'NR > 1 { print $1 }' "$problems") -
}
# On four threads the mates may differ, not their lengths.
lengths() {
  dialogue 4 "$@" | awk '/^checkmate/ { print $2 == "nomate" || $2 == "timeout" ? $2 : NF - 1 }' |
    paste <(awk -F'\t' 'NR > 1 { print $1 }' "$problems") -
}
# Each program's answers (the function given: answers or lengths) must be the native build's.
compare() {  # function, what it gives
  "$1" build-android-native/karvelo >"build-android-native/$1.txt"
  count=$(wc -l <"build-android-native/$1.txt")
  [ "$count" = "$(($(wc -l <"$problems") - 1))" ] || fail "native: $count answers for $(($(wc -l <"$problems") - 1)) problems"
  for abi in "${abis[@]}"; do
    "$1" ${runner[$abi]} "dist/karvelo-$abi" >"build-android-$abi/$1.txt"
    diff "build-android-native/$1.txt" "build-android-$abi/$1.txt" >&2 || fail "$abi: $2 differ from the native build's"
    echo "$abi: the same $count $2 as the native build"
  done
}
compare answers "result lines and node counts"
compare lengths "mate lengths on four threads"

echo "== done in $((SECONDS - started)) s: dist/karvelo-x86 dist/karvelo-arm64-v8a dist/karvelo-armeabi-v7a"
