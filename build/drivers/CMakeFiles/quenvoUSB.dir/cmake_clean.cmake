file(REMOVE_RECURSE
  "CMakeFiles/quenvoUSB.dir/common/placeholder_quenvoUSB.cpp.o"
  "CMakeFiles/quenvoUSB.dir/common/placeholder_quenvoUSB.cpp.o.d"
  "libquenvoUSB.pdb"
  "libquenvoUSB.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quenvoUSB.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
