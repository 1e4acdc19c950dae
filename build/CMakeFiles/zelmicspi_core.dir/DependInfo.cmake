
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/commands/exports.cpp" "CMakeFiles/zelmicspi_core.dir/commands/exports.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/commands/exports.cpp.o.d"
  "/work/main/commands/generic.cpp" "CMakeFiles/zelmicspi_core.dir/commands/generic.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/commands/generic.cpp.o.d"
  "/work/main/commands/identify.cpp" "CMakeFiles/zelmicspi_core.dir/commands/identify.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/commands/identify.cpp.o.d"
  "/work/main/commands/request.cpp" "CMakeFiles/zelmicspi_core.dir/commands/request.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/commands/request.cpp.o.d"
  "/work/main/commands/typed.cpp" "CMakeFiles/zelmicspi_core.dir/commands/typed.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/commands/typed.cpp.o.d"
  "/work/main/frame/buffer.cpp" "CMakeFiles/zelmicspi_core.dir/frame/buffer.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/frame/buffer.cpp.o.d"
  "/work/main/frame/state.cpp" "CMakeFiles/zelmicspi_core.dir/frame/state.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/frame/state.cpp.o.d"
  "/work/main/link/exports.cpp" "CMakeFiles/zelmicspi_core.dir/link/exports.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/link/exports.cpp.o.d"
  "/work/main/link/serial_link.cpp" "CMakeFiles/zelmicspi_core.dir/link/serial_link.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/link/serial_link.cpp.o.d"
  "/work/main/link/transceive.cpp" "CMakeFiles/zelmicspi_core.dir/link/transceive.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/link/transceive.cpp.o.d"
  "/work/main/link/usb_link.cpp" "CMakeFiles/zelmicspi_core.dir/link/usb_link.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/link/usb_link.cpp.o.d"
  "/work/main/platform/posix/clock.cpp" "CMakeFiles/zelmicspi_core.dir/platform/posix/clock.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/platform/posix/clock.cpp.o.d"
  "/work/main/platform/posix/files.cpp" "CMakeFiles/zelmicspi_core.dir/platform/posix/files.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/platform/posix/files.cpp.o.d"
  "/work/main/platform/posix/loader.cpp" "CMakeFiles/zelmicspi_core.dir/platform/posix/loader.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/platform/posix/loader.cpp.o.d"
  "/work/main/platform/posix/mutex.cpp" "CMakeFiles/zelmicspi_core.dir/platform/posix/mutex.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/platform/posix/mutex.cpp.o.d"
  "/work/main/platform/posix/utf.cpp" "CMakeFiles/zelmicspi_core.dir/platform/posix/utf.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/platform/posix/utf.cpp.o.d"
  "/work/main/trace/exports.cpp" "CMakeFiles/zelmicspi_core.dir/trace/exports.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/trace/exports.cpp.o.d"
  "/work/main/trace/line.cpp" "CMakeFiles/zelmicspi_core.dir/trace/line.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/trace/line.cpp.o.d"
  "/work/main/trace/trace.cpp" "CMakeFiles/zelmicspi_core.dir/trace/trace.cpp.o" "gcc" "CMakeFiles/zelmicspi_core.dir/trace/trace.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
