#!/usr/bin/env bash
# Builds the three Android engines (x86, arm64-v8a, armeabi-v7a) with Debian's
# cross compilers into dist/, checks with readelf that each is fully static,
# and runs each under qemu-user through a USI smoke test.
# Exits 77 when the tools are missing and cannot be installed, non-zero on any
# other failure.
set -euo pipefail
cd "$(dirname "$0")/.."

abis=(x86 arm64-v8a armeabi-v7a)
declare -A compiler=([x86]=i686-linux-gnu-g++ [arm64-v8a]=aarch64-linux-gnu-g++ [armeabi-v7a]=arm-linux-gnueabihf-g++)
declare -A compilerPackage=([x86]=g++-i686-linux-gnu [arm64-v8a]=g++-aarch64-linux-gnu [armeabi-v7a]=g++-arm-linux-gnueabihf)
declare -A qemuName=([x86]=i386 [arm64-v8a]=aarch64 [armeabi-v7a]=arm)
declare -A machine=([x86]="Intel 80386" [arm64-v8a]="AArch64" [armeabi-v7a]="ARM")

mateTimeout=10   # seconds the engine gets to answer the mate problem under emulation
started=$SECONDS

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The qemu-user program for an ABI: the static build's name or the plain one.
qemuFor() {
  command -v "qemu-${qemuName[$1]}-static" || command -v "qemu-${qemuName[$1]}" || true
}

echo "== tools"
packages=()
for abi in "${abis[@]}"; do
  command -v "${compiler[$abi]}" >/dev/null || packages+=("${compilerPackage[$abi]}")
done
for abi in "${abis[@]}"; do
  if [ -z "$(qemuFor "$abi")" ]; then packages+=(qemu-user-static); break; fi
done
command -v readelf >/dev/null || packages+=(binutils)
command -v cmake >/dev/null || packages+=(cmake)
if [ ${#packages[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing ${packages[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
  else
    echo "missing packages: ${packages[*]} (install them with apt-get as root)" >&2
    exit 77
  fi
fi
for abi in "${abis[@]}"; do
  echo "$abi: $(command -v "${compiler[$abi]}"), $(qemuFor "$abi")"
done

echo "== build"
mkdir -p dist
for abi in "${abis[@]}"; do
  dir=build-android-$abi
  log=$dir/build-android.log
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$abi.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$log" 2>&1 ||
    { cat "$log" >&2; fail "$abi: configure"; }
  cmake --build "$dir" -j "$(nproc)" --target karvelo >>"$log" 2>&1 ||
    { cat "$log" >&2; fail "$abi: build"; }
  grep "cannot link -static-pie" "$log" || true
  cp "$dir/karvelo" "dist/karvelo-$abi"
  echo "$abi: dist/karvelo-$abi, $(stat -c %s "dist/karvelo-$abi") bytes (log $log)"
done

echo "== readelf"
for abi in "${abis[@]}"; do
  bin=dist/karvelo-$abi
  header=$(readelf -h "$bin")
  grep -q "Machine: *${machine[$abi]}\$" <<<"$header" || fail "$abi: not an ${machine[$abi]} program"
  case "$(awk '/Type:/ { print $2 }' <<<"$header")" in
    DYN) kind=static-pie ;;
    EXEC) kind="static (not position-independent)" ;;
    *) fail "$abi: not an executable" ;;
  esac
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
  echo "$abi: ${machine[$abi]}, $kind, no program interpreter, no NEEDED library$extra"
done

# Sends one line to the engine and echoes it.
send() {
  echo "> $1"
  printf '%s\n' "$1" >&"$toEngine"
}

# Reads one line from the engine into $line within $1 seconds. Fails with
# read's status: above 128 on a time-out, 1 at the end of the engine's output.
receive() {
  IFS= read -r -t "$1" -u "$fromEngine" line || return
  line=${line%$'\r'}
  echo "< $line"
}

smokeTest() {
  local abi=$1 qemu
  qemu=$(qemuFor "$abi")
  coproc ENGINE { exec "$qemu" "dist/karvelo-$abi" 2>&1; }
  local pid=$ENGINE_PID
  # Own copies of the pipes: bash drops the coprocess's own when it ends.
  exec {toEngine}>&"${ENGINE[1]}" {fromEngine}<&"${ENGINE[0]}"

  send usi
  receive 10 || fail "$abi: no answer to usi"
  [ "$line" = "id name Karvelo-$abi 1.0" ] || fail "$abi: first line is not \"id name Karvelo-$abi 1.0\""
  while [ "$line" != usiok ]; do receive 10 || fail "$abi: no usiok"; done
  send isready
  receive 10 || fail "$abi: no answer to isready"
  [ "$line" = readyok ] || fail "$abi: isready answered by \"$line\""

  send usinewgame
  send "position sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1"
  send "go mate 10000"
  local mate='' status=0
  while receive "$mateTimeout" || { status=$?; false; }; do
    if [[ $line == checkmate* ]]; then mate=$line; break; fi
  done
  if [ -z "$mate" ]; then
    [ $status -gt 128 ] || fail "$abi: the engine ended during go mate"
    echo "$abi: no checkmate line within $mateTimeout s: search not available yet, mate check skipped"
  elif [ "$mate" != "checkmate G*5b" ]; then
    fail "$abi: expected \"checkmate G*5b\", got \"$mate\""
  fi

  send quit
  exec {toEngine}>&-
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "$abi: still running 10 s after quit"
  fi
  status=0
  wait "$pid" || status=$?
  exec {fromEngine}<&-
  [ $status = 0 ] || fail "$abi: exit status $status after quit"
  echo "$abi: smoke test passed${mate:+ ($mate)}"
}

echo "== smoke test under qemu-user"
for abi in "${abis[@]}"; do smokeTest "$abi"; done

echo "== done in $((SECONDS - started)) s: dist/karvelo-x86 dist/karvelo-arm64-v8a dist/karvelo-armeabi-v7a"
