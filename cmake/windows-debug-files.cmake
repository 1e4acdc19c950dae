# Split debug information for the Windows programs, included from
# cmake/install.cmake after their install rules. Each installed DLL and .exe
# keeps only what it runs with; its DWARF goes to <name>.debug beside it, and
# a .gnu_debuglink section in the program names that file and its checksum,
# so gdb loads it from the program's own folder (or a .debug folder below it)
# when it loads the program. A host that crashes in the field is debugged
# with the zip's .debug files and nothing rebuilt.
#
# cpack's own stripping (CPACK_STRIP_FILES) is off for Windows: it would strip
# the programs as they are installed, before their debug information can be
# kept.
set(zelmicspi_windows_programs zelmicspi.dll quenvoUSB.dll quenvoSerial.dll)
if(ZELMICSPI_BUILD_TOOLS AND TARGET zelmic)
    list(APPEND zelmicspi_windows_programs zelmic.exe)
endif()
install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    foreach(program ${zelmicspi_windows_programs})
        execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --only-keep-debug \${program} \${program}.debug
            WORKING_DIRECTORY \${bin} COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND [[${CMAKE_STRIP}]] --strip-all \${program}
            WORKING_DIRECTORY \${bin} COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --add-gnu-debuglink=\${program}.debug \${program}
            WORKING_DIRECTORY \${bin} COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS \"Split: \${bin}/\${program}.debug\")
    endforeach()
    " COMPONENT runtime)
