# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Installs the build into a scratch prefix afresh, then runs the minimal host
# on the modules there. One test, so that no install rewrites a library that a
# running host has loaded.
# -DBUILD=<build tree> -DPREFIX=<scratch prefix> -DIMPORT_DIR=<QML dir under it>
# -DHOST=<gpihost> -DDOCUMENT=<host.qml> [-DLAUNCHER=<emulator>]
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install into ${PREFIX} failed (${result})")
endif()
execute_process(COMMAND ${LAUNCHER} "${HOST}" "${IMPORT_DIR}" "${DOCUMENT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gpihost exited with ${result}")
endif()
