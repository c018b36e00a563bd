# Android armeabi-v7a engine (ARMv7-A, Thumb-2), built with Debian's
# g++-arm-linux-gnueabihf and musl-dev:armhf. VFPv3-D16 is the floating-point
# unit every armeabi-v7a device has; the hard-float calling convention is
# harmless in a static program, which calls no code of the device.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(karvelo_triple arm-linux-gnueabihf)
set(karvelo_musl_triple arm-linux-musleabihf)
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mthumb")
include(${CMAKE_CURRENT_LIST_DIR}/cross-musl.cmake)
