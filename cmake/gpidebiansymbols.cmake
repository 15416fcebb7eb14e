# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# The Debian symbols file of a shared library, from the names it exports: a
# package linked against it depends on the library's package at VERSION or
# later, the release that brought the symbols it uses (all of them the
# current one until a later release adds some).
# -DNM=<nm> -DLIBRARY=<file> -DSONAME=<soname> -DPACKAGE=<package>
# -DDEV=<development package> -DVERSION=<version> -DOUTPUT=<file>
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${LIBRARY} failed")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(symbols "")
foreach(line IN LISTS lines)
    # Exported entries only: local ones (lower-case type but the unique u) bind
    # nothing.
    if(line MATCHES "^([^ ]+) [A-TV-Zu] ")
        list(APPEND symbols "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT symbols)
list(REMOVE_DUPLICATES symbols)
set(text "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV}\n")
foreach(symbol IN LISTS symbols)
    if(NOT symbol MATCHES "@")
        set(symbol "${symbol}@Base")
    endif()
    string(APPEND text " ${symbol} ${VERSION}\n")
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
