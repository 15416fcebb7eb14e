# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Runs qmlplugindump on a built module and writes its output only when the
# dump succeeded, so that a failure never leaves a stale or partial file.
set(ENV{QML2_IMPORT_PATH} ${IMPORT_PATH})
if(PLUGIN_PATH)
    set(ENV{QT_PLUGIN_PATH} ${PLUGIN_PATH})
endif()
set(ENV{QT_QPA_PLATFORM} offscreen)
# Qt's own allocations outlive the dump; they are no leaks of ours.
if(DEFINED ENV{ASAN_OPTIONS} AND NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
    set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
    set(ENV{ASAN_OPTIONS} detect_leaks=0)
endif()
if(PRELOAD)
    set(ENV{LD_PRELOAD} ${PRELOAD})
endif()
# The dumper is a tool, not a test: races inside uninstrumented Qt that a
# thread-sanitizer runtime reports there must not fail the build. The tests
# run under the sanitizer with their own, stricter filtering.
set(ENV{TSAN_OPTIONS} report_bugs=0)

# The dependencies are given (none beyond the engine's own) rather than left to
# the dumper, which would scan the module's QML files and load every module
# they might import, every style of Qt Quick Controls among them.
execute_process(COMMAND ${DUMPER} -dependencies ${DEPENDENCIES} ${URI} ${VERSION} ${QML_DIR}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE types
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT types MATCHES "Module {")
    message(FATAL_ERROR "qmlplugindump ${URI} failed (${result}):\n${errors}")
endif()
if(errors)
    message(STATUS "qmlplugindump ${URI}: ${errors}")
endif()
# Qt 5's qmllint looks the type of a property up when a member of its value
# is read (`value.toFixed(2)`, `list.length`) and knows neither C++'s number
# types nor QStringList. The properties are described as its tools read them:
# a string list as a list of strings, a number as a variant (which it leaves
# unchecked, as Qt Creator does).
string(REGEX REPLACE "(Property { name: \"[A-Za-z0-9_]+\"; type: )\"QStringList\""
       "\\1\"string\"; isList: true" types "${types}")
string(REGEX REPLACE "(Property { name: \"[A-Za-z0-9_]+\"; type: )\"(float|double)\""
       "\\1\"variant\"" types "${types}")
# It also looks an enumeration's values up on the type named alone
# (`GPIInputBool.Ready`), not on the types it derives from, as the engine does:
# every type derived from CGPIBase repeats its Status.
string(REGEX MATCH "        Enum {\n            name: \"Status\"\n            values: {[^}]*}\n        }\n"
       status "${types}")
if(status)
    string(REGEX REPLACE "(\n        prototype: \"CGPI[A-Za-z]+\"\n)" "\\1${status}" types "${types}")
endif()
file(WRITE ${OUTPUT}.tmp "${types}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
