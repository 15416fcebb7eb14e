# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Fails naming each source under ROOT whose first lines carry no licence
# identifier (the line above). Test data and fuzzing corpora are
# no sources.
set(_names *.cpp *.h *.qml *.qdoc *.cmake *.in CMakeLists.txt qmldir *.qdocconf *.gp *.map
           *.supp *.css)
file(GLOB _files LIST_DIRECTORIES false ${ROOT}/CMakeLists.txt ${ROOT}/scripts/*
     ${ROOT}/bench/update-readme)
set(_globs "")
foreach(_dir src sim demo tests bench cmake doc)
    foreach(_name IN LISTS _names)
        list(APPEND _globs ${ROOT}/${_dir}/${_name})
    endforeach()
endforeach()
file(GLOB_RECURSE _sources LIST_DIRECTORIES false ${_globs})
list(APPEND _files ${_sources})
list(FILTER _files EXCLUDE REGEX "/tests/([^/]+/)*(data|corpus)/")
# The manual's examples are the README's, shown as they are (.reuse/dep5).
list(FILTER _files EXCLUDE REGEX "/doc/examples/")
# The identifier this looks for is no statement of this file's own licence.
# REUSE-IgnoreStart
set(_missing "")
foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _head LIMIT_COUNT 4)
    if(NOT _head MATCHES "SPDX-License-Identifier: BSD-3-Clause")
        list(APPEND _missing ${_file})
    endif()
endforeach()
if(_missing)
    list(JOIN _missing "\n  " _list)
    message(FATAL_ERROR "No SPDX-License-Identifier in the first lines of:\n  ${_list}")
endif()
# REUSE-IgnoreEnd
