# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Part of the debug package's install: the debug symbols of GPI_DEBUG_BINARY,
# unstripped in the build tree, under lib/debug/.build-id/ by its build ID,
# where gdb looks for those of the stripped file that the other packages hold.
# GPI_READELF and GPI_OBJCOPY name the tools.
execute_process(COMMAND ${GPI_READELF} -n ${GPI_DEBUG_BINARY} OUTPUT_VARIABLE _notes
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT _notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${GPI_DEBUG_BINARY} has no build ID")
endif()
set(_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(_file "${_dir}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY ${_dir})
message(STATUS "Installing: ${_file}")
execute_process(COMMAND ${GPI_OBJCOPY} --only-keep-debug --compress-debug-sections
                        ${GPI_DEBUG_BINARY} ${_file}
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "objcopy ${GPI_DEBUG_BINARY} failed")
endif()
file(CHMOD ${_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
