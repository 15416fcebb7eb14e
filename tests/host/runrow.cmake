# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# One way of registering the GPI server, then the host on it: the simulator's
# DLL registered by regsvr32 and its ThreadingModel rewritten (MODEL: Both,
# Free, Apartment, or none for no value), or, for MODEL host, nothing in the
# registry and the class object registered by the host. Unregistered after,
# whatever the host's verdict.
# -DLAUNCHER=<wine-run and options> -DSERVER=<libgpisim.dll> -DMODEL=<model>
# -DHOST=<gpirowhost> -DIMPORT_DIR=<QML dir> -DDOCUMENT=<rows.qml> -DAPARTMENT=<where>
function(run)
    execute_process(COMMAND ${LAUNCHER} ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN}: exit status ${result}")
    endif()
endfunction()

set(class "{01C24032-4ABD-4750-9507-C248814E6759}")
execute_process(COMMAND ${LAUNCHER} regsvr32 /u /s "${SERVER}")
set(host_arguments "${IMPORT_DIR}" "${DOCUMENT}" "${APARTMENT}")
if(MODEL STREQUAL "host")
    list(APPEND host_arguments --register)
else()
    run(regsvr32 /s "${SERVER}")
    foreach(root HKCU HKLM)
        set(key "${root}\\Software\\Classes\\CLSID\\${class}\\InprocServer32")
        if(MODEL STREQUAL "none")
            run(reg delete "${key}" /v ThreadingModel /f)
        else()
            run(reg add "${key}" /v ThreadingModel /d ${MODEL} /f)
        endif()
    endforeach()
endif()
execute_process(COMMAND ${LAUNCHER} "${HOST}" ${host_arguments} RESULT_VARIABLE result)
execute_process(COMMAND ${LAUNCHER} regsvr32 /u /s "${SERVER}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gpirowhost exited with ${result}")
endif()
