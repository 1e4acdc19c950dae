# Fails unless LIBRARY exports exactly the calls named in EXPECTED (a
# ;-list): a host resolves these by name, and anything more is a symbol that
# can clash with the host's own.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the export table of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(exported "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) [TtWwVvDdBbRriu] ")
        list(APPEND exported ${CMAKE_MATCH_1})
    endif()
endforeach()
list(SORT exported)
list(SORT EXPECTED)
if(NOT exported STREQUAL EXPECTED)
    message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nexpected\n  ${EXPECTED}")
endif()
