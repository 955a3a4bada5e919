# The same sources give the same bytes, whatever folder they are built in and whenever: no link
# time stamp in the PE header, and the source and build folders mapped to fixed names in whatever
# a compiler keeps of a path (__FILE__ in assertions, debug information). The later, longer
# mapping wins for files in the build tree.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
