file(REMOVE_RECURSE
  "libzelmicspi.pdb"
  "libzelmicspi.so"
  "libzelmicspi.so.1"
  "libzelmicspi.so.1.0.0"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zelmicspi.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
