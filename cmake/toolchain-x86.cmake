# Android x86 (32-bit) engine, built with Debian's g++-i686-linux-gnu and
# musl-dev:i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(karvelo_triple i686-linux-gnu)
set(karvelo_musl_triple i386-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/cross-musl.cmake)
