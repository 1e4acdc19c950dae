file(REMOVE_RECURSE
  "CMakeFiles/quenvo_frame.dir/common/serial_frame.cpp.o"
  "CMakeFiles/quenvo_frame.dir/common/serial_frame.cpp.o.d"
  "libquenvo_frame.a"
  "libquenvo_frame.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quenvo_frame.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
