# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
#
# The "posix" flavour of the compiler is used: its C++ runtime has std::thread
# and std::mutex (over winpthreads); the "win32" flavour of GCC 12 has neither.
# Everything is linked statically, so the programs need no runtime DLLs beside
# them, on Windows and under Wine alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TNV_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TNV_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TNV_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TNV_MINGW_TRIPLET}-windres REQUIRED)

# TRE and GoogleTest for Windows, built by scripts/build-windows-deps.
if(NOT TNV_WINDOWS_DEPS)
  get_filename_component(TNV_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
endif()
set(TNV_WINDOWS_DEPS "${TNV_WINDOWS_DEPS}" CACHE PATH "Prefix of TRE and GoogleTest built for Windows")
if(NOT EXISTS "${TNV_WINDOWS_DEPS}/lib/libtre.a")
  message(FATAL_ERROR "TRE for Windows is missing in ${TNV_WINDOWS_DEPS}: run scripts/build-windows-deps first")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${TNV_MINGW_TRIPLET} "${TNV_WINDOWS_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${TNV_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level; wide (W) calls by default; no min/max macros to
# collide with std::min and std::max.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -DNOMINMAX")
# va_list carries a calling-convention attribute on x86-64 Windows, which GCC
# reports as dropped whenever it is a template argument (std::atomic of a
# function pointer taking one): harmless there, so not an error.
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -Wno-ignored-attributes")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (scripts/test-windows prepares its prefix).
find_program(TNV_WINE NAMES wine)
if(TNV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TNV_WINE}")
endif()
