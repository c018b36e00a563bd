# Shared part of the Android toolchain files: a Debian cross compiler for the
# triple in karvelo_triple, and a fully static engine program. Android loads
# such a program without any library from the device.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${karvelo_triple}-g++)

# Libraries, headers and packages come only from the target's own folder, so
# the host's Google Benchmark and GoogleTest are never taken for the target.
set(CMAKE_FIND_ROOT_PATH /usr/${karvelo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KARVELO_STATIC ON CACHE BOOL "Link the engine program fully statically")
