#!/usr/bin/env bash
# Checks that an Android program of Karvelo keeps to the system calls that
# Android's app sandbox allows, on the paths a GUI can reach: start-up, the
# reader thread, searches with their clock and sleeps, stop, quit, the end of
# input, and the table allocation with the largest USI_Hash (which fails on
# 32-bit and steps down) and its release after a plain go.
#
#   android/sandbox-check.sh trace ABI PROGRAM [VERSION]
#     Runs the dialogues under qemu-user -strace (ARM) or strace -f (x86, run
#     natively) and checks every call made against the row VERSION (default
#     8-and-later: allowed on every version from 8.0 on) of app-syscalls.tsv.
#   android/sandbox-check.sh seccomp PROGRAM
#     Runs the x86 program natively under a real seccomp filter made from the
#     8-and-later x86 row (seccomp_launch.cpp): the kernel kills it with
#     SIGSYS at any other call, as on a phone.
#
# Either way every dialogue must give its answers and end with exit status 0.
# Exits 0 when all holds. Needs qemu-user-static (ARM), strace (x86 trace),
# g++ and the kernel headers (seccomp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
allowlist=$here/app-syscalls.tsv

mate1='position sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1'
# A composition of 451 plies whose mate no search finds in minutes, on any number of threads.
hard='position sfen 1+p3lp+s1/1n2P2Pn/sp2pG1N1/G4G3/9/8P/p1pp1p2k/LNP3B1p/S+R1B3G+s b R4P2lp 1'

# The dialogues: each prints its lines, waiting where the engine must have
# answered or be searching, and the answers it must get, in order, are listed
# beside it. session ends with the end of input, which finishes the queued
# lines first.
session() {
  printf '%s\n' usi 'setoption name USI_Hash value 4000' isready usinewgame "$mate1" 'go mate 10000'
  waitFor checkmate
  printf '%s\n' "$hard" 'go mate 20000'
  sleep 1
  printf '%s\n' stop "$mate1" go 'setoption name Do_YoTsume_Search value true' "$mate1" 'go mate 10000' \
    "$hard" 'go mate 500' gameover
}
sessionAnswers='usiok|readyok|checkmate G*5b|checkmate timeout|bestmove G*5b|checkmate G*5b|checkmate timeout'
quitting() {
  printf '%s\n' usinewgame "$hard" 'go mate infinite'
  waitFor info
  printf '%s\n' quit
}
quittingAnswers=''
dialogues=(session quitting)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The names in a row of the allowlist, one a line.
allowedNames() {
  awk -v version="$1" -v abi="$2" '$1 == version && $2 == abi { for (i = 3; i <= NF; i++) print $i; found = 1 }
    END { exit !found }' "$allowlist" || fail "no row $1 $2 in $allowlist"
}

# Waits until the running dialogue's output has a line that begins with $1
# (at most a minute: emulation and tracing are slow).
waitFor() {
  for ((i = 0; i < 600; i++)); do
    ! grep -q "^$1" "$out" 2>/dev/null || return 0
    sleep 0.1
  done
}

# Runs one dialogue through "$@" and checks its answers and exit status.
runDialogue() {
  local name=$1 out=$work/$1.out status=0
  shift
  "$name" | "$@" >"$out" || status=$?
  [ "$status" = 0 ] || fail "$label $name: exit status $status$([ "$status" != 159 ] || echo ' (Bad system call)')"
  local answers expected=${name}Answers
  answers=$(grep -E '^(usiok|readyok|checkmate|bestmove)' "$out" | paste -sd '|' || true)
  [ "$answers" = "${!expected}" ] || fail "$label $name: answers \"$answers\", expected \"${!expected}\""
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "${1:-}" in
trace)
  [ $# -ge 3 ] || fail "usage: $0 trace ABI PROGRAM [VERSION]"
  abi=$2 program=$3 version=${4:-8-and-later}
  label="$abi on Android $version:"
  allowedNames "$version" "$abi" >"$work/allowed"
  for d in "${dialogues[@]}"; do
    case "$abi" in
    x86) runDialogue "$d" strace -f -qq -o "$work/$d.trace" "$program" ;;
    arm64-v8a) runDialogue "$d" sh -c 'exec qemu-aarch64-static -strace "$1" 2>"$2"' - "$program" "$work/$d.trace" ;;
    armeabi-v7a) runDialogue "$d" sh -c 'exec qemu-arm-static -strace "$1" 2>"$2"' - "$program" "$work/$d.trace" ;;
    *) fail "unknown ABI $abi" ;;
    esac
  done
  # A call is "PID name(" (qemu's lines of two threads may run together, so
  # anywhere in a line); a number the tracer cannot name counts as not allowed.
  cat "$work"/*.trace |
    grep -oE '(^|[^[:alnum:]_])[0-9]+ +[a-z_][a-z0-9_]*\(|Unknown syscall [0-9]+' |
    sed -E 's/^[^0-9]*[0-9]+ +//; s/\($//; s/^Unknown syscall /unknown-/' |
    sort | uniq -c | awk '{ print $2, $1 }' >"$work/made"
  made=$(awk '{ printf "%s%s x%s", sep, $1, $2; sep = ", " }' "$work/made")
  denied=$(cut -d' ' -f1 "$work/made" | grep -vxFf "$work/allowed" | paste -sd ' ' || true)
  [ -s "$work/made" ] || fail "$label no system call seen: the tracer did not run"
  echo "$label $(wc -l <"$work/made") distinct system calls; ${denied:+NOT ALLOWED: $denied}${denied:-all allowed}"
  echo "  made: $made"
  [ -z "$denied" ] || exit 1
  ;;
seccomp)
  [ $# -ge 2 ] || fail "usage: $0 seccomp PROGRAM"
  program=$2
  label="x86 under seccomp (8-and-later):"
  g++ -O2 -o "$work/seccomp-launch" "$here/seccomp_launch.cpp"
  allowedNames 8-and-later x86 >"$work/names"
  # The i386 numbers of the allowed names, from the kernel headers.
  g++ -x c -dM -E - <<<'#include <asm/unistd_32.h>' |
    awk '$1 == "#define" && $2 ~ /^__NR_/ { sub(/^__NR_/, "", $2); print $2, $3 }' >"$work/numbers-all"
  awk 'NR == FNR { allowed[$1] = 1; next } $1 in allowed { print $2 }' "$work/names" "$work/numbers-all" \
    >"$work/numbers"
  [ -s "$work/numbers" ] || fail "no i386 system-call numbers found"
  for d in "${dialogues[@]}"; do runDialogue "$d" "$work/seccomp-launch" "$work/numbers" "$program"; done
  echo "$label $(wc -l <"$work/numbers") calls allowed; every dialogue answered"
  ;;
*)
  fail "usage: $0 trace ABI PROGRAM [VERSION] | seccomp PROGRAM"
  ;;
esac
