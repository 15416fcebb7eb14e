# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# The port library's dynamic exports are exactly the names that port/api.h and
# port/stats.h declare GPI_PORT_API, each under the library's version node.
# -DNM=<nm> -DLIBRARY=<file> -DNODE=<version node> -DHEADERS=<header;...>
set(declared "")
foreach(header IN LISTS HEADERS)
    file(READ ${header} text)
    # A semicolon would split CMake's lists: every declaration ends in "(".
    string(REPLACE ";" "(" text "${text}")
    string(REGEX MATCHALL "GPI_PORT_API[^(]*[ *][A-Za-z_][A-Za-z0-9_]* *[(]" found "${text}")
    foreach(declaration IN LISTS found)
        string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*) *[(]$" "\\1" name "${declaration}")
        list(APPEND declared ${name})
    endforeach()
endforeach()
list(SORT declared)

execute_process(COMMAND ${NM} -D --defined-only --with-symbol-versions --format=posix ${LIBRARY}
                OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${LIBRARY} failed")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(exported "")
set(wrong "")
foreach(line IN LISTS lines)
    # Local entries (lower-case type) bind nothing; the node itself is listed
    # as an absolute symbol.
    if(line STREQUAL "" OR line MATCHES "^[^ ]+ [a-z] " OR line MATCHES "^${NODE} A ")
        continue()
    endif()
    if(line MATCHES "^([^ @]+)@@${NODE} ")
        list(APPEND exported ${CMAKE_MATCH_1})
    else()
        list(APPEND wrong "${line}")
    endif()
endforeach()
list(SORT exported)
if(wrong)
    string(REPLACE ";" "\n  " wrong "${wrong}")
    message(FATAL_ERROR "exported outside ${NODE}:\n  ${wrong}")
endif()
if(NOT exported STREQUAL declared)
    message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nbut the headers declare\n  ${declared}")
endif()
list(LENGTH exported count)
message("${count} exports, each @@${NODE}")
