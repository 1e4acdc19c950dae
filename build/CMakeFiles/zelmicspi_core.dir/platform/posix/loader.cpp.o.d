CMakeFiles/zelmicspi_core.dir/platform/posix/loader.cpp.o: \
 /work/main/platform/posix/loader.cpp /usr/include/stdc-predef.h \
 /work/main/frame/lifecycle.h
