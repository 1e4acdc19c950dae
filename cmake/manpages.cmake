# The manual pages of zelmic and zelmic-sim, made by help2man from the
# programs' own --help and --version, so they say what the programs do.
# Not when cross-compiling: the programs built then can't run here.
if(CMAKE_CROSSCOMPILING OR NOT TARGET zelmic OR NOT TARGET zelmic-sim)
    return()
endif()
find_program(ZELMICSPI_HELP2MAN help2man)
if(NOT ZELMICSPI_HELP2MAN)
    message(FATAL_ERROR "help2man makes the manual pages: run scripts/install-deps.sh")
endif()

set(ZELMICSPI_MAN_DIR ${PROJECT_BINARY_DIR}/man)
# program|the option that prints its whole help: zelmic's --help-all adds
# every subcommand's page to the main one. Each page's NAME line is in its
# include file, man/PROGRAM.h2m, after the request that stops hyphenation.
set(zelmicspi_man_names
    "zelmic|--help-all"
    "zelmic-sim|--help")
set(ZELMICSPI_MAN_PAGES)
foreach(entry IN LISTS zelmicspi_man_names)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 help_option)
    set(page ${ZELMICSPI_MAN_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELMICSPI_MAN_DIR}
        COMMAND ${ZELMICSPI_HELP2MAN} --no-info --section=1 --help-option=${help_option}
            --include=${PROJECT_SOURCE_DIR}/man/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/man/${program}.h2m
        COMMENT "Making the manual page ${program}.1"
        VERBATIM)
    list(APPEND ZELMICSPI_MAN_PAGES ${page})
endforeach()
add_custom_target(man ALL DEPENDS ${ZELMICSPI_MAN_PAGES})
