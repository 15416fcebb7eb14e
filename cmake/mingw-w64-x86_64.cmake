# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# 64-bit Windows with mingw-w64, Debian's posix-threads variant (std::thread
# needs it). Executables carry their C++ runtime and winpthread statically, so
# Wine runs them without a DLL search; ctest runs them through scripts/wine-run
# in a private Wine prefix under the build directory.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GPI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GPI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GPI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GPI_MINGW_TRIPLE}-windres)

# GPI_QT_WINDOWS_PREFIX: an installation of Qt for Windows (its host tools
# run on the build machine), searched like the system's own root.
set(CMAKE_FIND_ROOT_PATH /usr/${GPI_MINGW_TRIPLE} ${GPI_QT_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GPI_QT_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    # Qt's DLLs need the compiler's runtime DLLs; Qt its own plug-ins and QML
    # modules (see scripts/wine-run).
    set(_wine_options "")
    foreach(_dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${_path}")
            get_filename_component(_dir ${_path} DIRECTORY)
            list(APPEND _wine_options --path ${_dir})
        endif()
    endforeach()
    if(GPI_QT_WINDOWS_PREFIX)
        list(APPEND _wine_options --qt ${GPI_QT_WINDOWS_PREFIX})
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix ${_wine_options})
endif()
