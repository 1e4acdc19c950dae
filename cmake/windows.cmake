# Windows specifics of zelmicspi.dll, included from the top-level list after
# the zelmicspi target exists.
include(${CMAKE_CURRENT_LIST_DIR}/windows-dll.cmake)

enable_language(RC)

# The 15 plain names and the four C++ ones, nothing else.
zelmicspi_plain_dll(zelmicspi ${PROJECT_SOURCE_DIR}/platform/win32/zelmicspi.def)

configure_file(${PROJECT_SOURCE_DIR}/platform/win32/zelmicspi.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.rc @ONLY)
target_sources(zelmicspi PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.rc)

# GoogleTest for the cross build: there is no Windows build of it to find, so
# it is compiled from the sources Debian ships, with the cross compiler. A
# stub package file then lets the suites' find_package(GTest) find these
# targets as it would an installed GoogleTest.
if(ZELMICSPI_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(ZELMICSPI_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Our warning flags are for our code; GoogleTest brings its own.
    get_directory_property(zelmicspi_saved_options COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
    add_subdirectory(${ZELMICSPI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${zelmicspi_saved_options}")
    foreach(library gtest gtest_main)
        if(NOT TARGET GTest::${library})
            add_library(GTest::${library} ALIAS ${library})
        endif()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/gtest-package/GTestConfig.cmake
        "# GoogleTest's targets come from the cross build of its sources (cmake/windows.cmake).\n")
    set(GTest_DIR ${CMAKE_BINARY_DIR}/gtest-package CACHE PATH "" FORCE)
endif()

# The header-only packages the command-line tool uses. Their Debian package
# files name /usr/include, which must not reach the cross compiler: it holds
# glibc's headers. So the headers are linked into a directory of their own,
# and small package files, versioned as Debian's, point the targets there.
function(zelmicspi_header_only_package package target header_dir debian_dir)
    if(TARGET ${target} OR NOT EXISTS ${header_dir} OR NOT EXISTS ${debian_dir}/${package}ConfigVersion.cmake)
        return()
    endif()
    set(stage ${CMAKE_BINARY_DIR}/header-only)
    get_filename_component(name ${header_dir} NAME)
    file(MAKE_DIRECTORY ${stage}/include ${stage}/${package})
    file(CREATE_LINK ${header_dir} ${stage}/include/${name} SYMBOLIC)
    file(WRITE ${stage}/${package}/${package}Config.cmake
        "# ${package}'s headers alone, for the cross build (cmake/windows.cmake).\n"
        "if(NOT TARGET ${target})\n"
        "    add_library(${target} INTERFACE IMPORTED)\n"
        "    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${stage}/include)\n"
        "endif()\n")
    file(WRITE ${stage}/${package}/${package}ConfigVersion.cmake
        "include(${debian_dir}/${package}ConfigVersion.cmake)\n")
    set(${package}_DIR ${stage}/${package} CACHE PATH "" FORCE)
endfunction()
if(ZELMICSPI_BUILD_TOOLS)
    zelmicspi_header_only_package(CLI11 CLI11::CLI11 /usr/include/CLI /usr/share/cmake/CLI11)
    zelmicspi_header_only_package(nlohmann_json nlohmann_json::nlohmann_json
        /usr/include/nlohmann /usr/share/cmake/nlohmann_json)
endif()
