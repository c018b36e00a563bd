# Android arm64-v8a engine, built with Debian's g++-aarch64-linux-gnu and
# musl-dev:arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(karvelo_triple aarch64-linux-gnu)
set(karvelo_musl_triple aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/cross-musl.cmake)
