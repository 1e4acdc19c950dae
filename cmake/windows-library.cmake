# Windows specifics of zelmicspi.dll, included from src/CMakeLists.txt after
# the zelmicspi target exists.
include(${CMAKE_CURRENT_LIST_DIR}/windows-dll.cmake)

enable_language(RC)

# The 15 plain names and the four C++ ones, nothing else.
zelmicspi_plain_dll(zelmicspi ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/zelmicspi.def)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/zelmicspi.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.rc @ONLY)
target_sources(zelmicspi PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.rc)
