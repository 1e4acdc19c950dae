file(REMOVE_RECURSE
  "CMakeFiles/quenvoSerial.dir/common/placeholder_quenvoSerial.cpp.o"
  "CMakeFiles/quenvoSerial.dir/common/placeholder_quenvoSerial.cpp.o.d"
  "libquenvoSerial.pdb"
  "libquenvoSerial.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quenvoSerial.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
