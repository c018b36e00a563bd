# Shared part of the Android toolchain files: Debian's cross g++ for the
# triple in karvelo_triple, with musl (Debian's musl-dev of that architecture,
# headers and libraries under karvelo_musl_triple) as the C library instead of
# glibc, linked into a fully static, position-independent program.
#
# Android starts the programs of apps under a seccomp filter that kills a
# process on any system call outside an allowlist. glibc's static start-up and
# threads make such calls (rseq, set_robust_list, clone3, statx); musl does
# not. The engine uses only the header-only part of the C++ library, so
# neither libstdc++ nor libsupc++ is linked: the C++ headers come from the
# cross compiler, the C headers and libraries from musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${karvelo_triple}-g++)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
  OUTPUT_VARIABLE karvelo_gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE karvelo_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crtbeginS.o
  OUTPUT_VARIABLE karvelo_crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crtendS.o
  OUTPUT_VARIABLE karvelo_crtend OUTPUT_STRIP_TRAILING_WHITESPACE)
set(karvelo_cxx_include /usr/${karvelo_triple}/include/c++/${karvelo_gcc_version})
set(karvelo_musl_include /usr/include/${karvelo_musl_triple})
set(karvelo_musl_lib /usr/lib/${karvelo_musl_triple})

# The C++ headers first, then musl's, then the compiler's own, and the few
# glibc names that the C++ headers expect.
string(APPEND CMAKE_CXX_FLAGS_INIT
  " -nostdinc -isystem ${karvelo_cxx_include} -isystem ${karvelo_cxx_include}/${karvelo_triple}"
  " -isystem ${karvelo_cxx_include}/backward -isystem ${karvelo_musl_include} -isystem ${karvelo_gcc_include}"
  " -include ${CMAKE_CURRENT_LIST_DIR}/musl-compat.h")

# Static and position-independent (the linker options by hand, as the 32-bit
# ARM compiler has no -static-pie): musl's start files for that, gcc's for
# the constructors, and only the C library and gcc's helper library.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -nostdlib -static"
  " -Wl,-pie,--no-dynamic-linker,-z,text"
  " ${karvelo_musl_lib}/rcrt1.o ${karvelo_musl_lib}/crti.o ${karvelo_crtbegin} <OBJECTS> -o <TARGET>"
  " <LINK_LIBRARIES> -L${karvelo_musl_lib} -Wl,--start-group -lc -lgcc -lgcc_eh -Wl,--end-group"
  " ${karvelo_crtend} ${karvelo_musl_lib}/crtn.o")
string(REPLACE ";" "" CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")

# Libraries, headers and packages come only from the target's own folder, so
# the host's Google Benchmark and GoogleTest are never taken for the target.
set(CMAKE_FIND_ROOT_PATH /usr/${karvelo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
