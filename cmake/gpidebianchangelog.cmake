# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# gpi_debian_changelog(CHANGELOG OUTPUT SOURCE REVISION MAINTAINER): the
# Debian changelog of the project's CHANGELOG.md, every release one entry
# (the newest with the Debian revision REVISION, the older with 1), each dated
# by its release day, compressed as Debian wants it (gzip -9n: no name, no
# time, so that the packages build reproducibly).
function(gpi_debian_changelog changelog output source revision maintainer)
    file(STRINGS ${changelog} lines)
    set(text "")
    set(version "")
    set(entry_revision ${revision})
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([0-9][^ ]*) - ([0-9]+-[0-9]+-[0-9]+)$")
            _gpi_changelog_close()
            set(version ${CMAKE_MATCH_1})
            set(day ${CMAKE_MATCH_2})
            string(APPEND text "${source} (${version}-${entry_revision}) unstable; urgency=medium\n\n")
            set(entry_revision 1)
        elseif(version AND line MATCHES "^- (.*)$")
            string(APPEND text "  * ${CMAKE_MATCH_1}\n")
        elseif(version AND line MATCHES "^  ([^ ].*)$")
            string(APPEND text "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()
    _gpi_changelog_close()
    string(REGEX REPLACE "\n\n$" "\n" text "${text}")
    if(NOT text)
        message(FATAL_ERROR "${changelog} has no release heading")
    endif()
    get_filename_component(_plain ${output} NAME_WE)
    get_filename_component(_dir ${output} DIRECTORY)
    file(WRITE ${_dir}/${_plain} "${text}")
    find_program(GPI_GZIP gzip REQUIRED)
    execute_process(COMMAND ${GPI_GZIP} -9nf ${_plain} WORKING_DIRECTORY ${_dir}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS ${_dir}/${_plain}.gz)
        message(FATAL_ERROR "gzip ${_dir}/${_plain} failed")
    endif()
    file(RENAME ${_dir}/${_plain}.gz ${output})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
endfunction()

# The end of an entry: its trailer line with the release day, in the form
# that `date -R` gives.
macro(_gpi_changelog_close)
    if(version)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${day} 12:00"
                        OUTPUT_VARIABLE _date OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE _result)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "not a day: ${day}")
        endif()
        string(APPEND text "\n -- ${maintainer}  ${_date}\n\n")
    endif()
endmacro()
