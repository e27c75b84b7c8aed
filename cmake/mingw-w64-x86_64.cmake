# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which has
# std::mutex and std::thread), tests run under Wine. Libraries Debian has no Windows build of are
# built once by tools/windows-deps.sh into build-deps/windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

get_filename_component(VOLTWISE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-deps/windows" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${VOLTWISE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable, no runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian puts wine64 beside its server, off PATH.
find_program(VOLTWISE_WINE wine64 HINTS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLTWISE_WINE})
