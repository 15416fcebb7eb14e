# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# The names a Windows DLL exports, read on the build machine (its nm cannot be
# run from inside Wine): exactly the plug-in's two entry points.
# -DOBJDUMP=<objdump> -DMODULE=<dll>
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(names "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] (\\+base\\[ *[0-9]+\\] +[0-9a-f]+ +)?" "" name "${row}")
    list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "qt_plugin_instance;qt_plugin_query_metadata")
    message(FATAL_ERROR "${MODULE} exports: ${names}")
endif()
message("exports: ${names}")
