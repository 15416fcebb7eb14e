# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Runs gpidemo as it runs without a display and checks what it left behind.
# -DDEMO=<gpidemo> -DSCREENSHOT=<png to write> [-DLAUNCHER=<emulator>]
# -DTYPES=<the module's list of types, plugin/gpiqmltypes.h>, unless NO_SIMULATOR
# [-DNO_SIMULATOR=ON: the console alone, which must say why it has no GPIs]

file(REMOVE "${SCREENSHOT}")
# No display: the demo must notice by itself and go offscreen. Under Wine
# (LAUNCHER), which needs a display itself, it plays the scenario in a window
# of Qt's Windows platform: Qt's offscreen platform draws no text on Windows.
# The built-in GPI set is the one the scenario plays.
if(LAUNCHER)
    set(run ${LAUNCHER} "${DEMO}" --scenario)
    set(unset "")
else()
    set(run "${DEMO}")
    set(unset --unset=DISPLAY --unset=WAYLAND_DISPLAY)
endif()
if(NO_SIMULATOR)
    list(APPEND run --no-simulator)
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
        ${unset} --unset=QT_QPA_PLATFORM --unset=GPISIM_CONFIG
        ${run} --screenshot "${SCREENSHOT}" --timeout 60
    RESULT_VARIABLE result
    OUTPUT_VARIABLE transcript
    ERROR_VARIABLE errors)
message("${transcript}")
if(errors)
    message("stderr:\n${errors}")
endif()

set(problems "")
if(NOT result EQUAL 0)
    list(APPEND problems "gpidemo exited with ${result}")
endif()
if(NOT EXISTS "${SCREENSHOT}")
    list(APPEND problems "no screenshot at ${SCREENSHOT}")
else()
    file(SIZE "${SCREENSHOT}" size)
    file(READ "${SCREENSHOT}" magic LIMIT 8 HEX)
    if(size EQUAL 0 OR NOT magic STREQUAL "89504e470d0a1a0a")
        list(APPEND problems "the screenshot is not a PNG (${size} bytes)")
    endif()
endif()
get_filename_component(shot "${SCREENSHOT}" NAME)
string(REPLACE "." "\\." shot "${shot}")
if(NOT transcript MATCHES "screenshot: [^\n]*${shot}")
    list(APPEND problems "the transcript does not say where the screenshot is")
endif()
if(NO_SIMULATOR)
    # Every object has settled with the reason it has no GPI.
    if(NOT transcript MATCHES "why   No GPI server for \"Play\"")
        list(APPEND problems "the console does not say that the server is missing")
    endif()
    if(NOT transcript MATCHES "why   No GPI server for the GPIT_InputBool list")
        list(APPEND problems "the list does not say that the server is missing")
    endif()
    if(NOT transcript MATCHES "done: no simulator: ")
        list(APPEND problems "the run did not end once the console had settled")
    endif()
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "demo smoke test without the simulator failed:\n  ${text}")
    endif()
    return()
endif()
# Every QML name of the module's list: X(class, QML name, GPI type) a row.
file(READ "${TYPES}" header)
string(REGEX MATCHALL "X\\(CGPI[A-Za-z0-9_]+, *GPI[A-Za-z0-9_]+," rows "${header}")
set(types "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE ".*, *(GPI[A-Za-z0-9_]+),$" "\\1" type "${row}")
    list(APPEND types ${type})
endforeach()
if(NOT types)
    list(APPEND problems "no QML type found in ${TYPES}")
endif()
foreach(type IN LISTS types)
    # A change the console saw after the scenario started, not only its connection.
    string(FIND "${transcript}" "scenario starts" start)
    if(start LESS 0)
        list(APPEND problems "the scenario never started")
        break()
    endif()
    string(SUBSTRING "${transcript}" ${start} -1 played)
    if(NOT played MATCHES "seen  ${type} +[^\n]* (state|value|text|list|type) += ")
        list(APPEND problems "${type} never reacted")
    endif()
endforeach()
if(NOT transcript MATCHES "scenario done")
    list(APPEND problems "the scenario did not finish")
endif()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "demo smoke test failed:\n  ${text}")
endif()
