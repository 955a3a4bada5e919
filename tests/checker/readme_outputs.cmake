# cmake -DREADME=... -DGOLDEN_FILES="a;b" -P readme_outputs.cmake
# README.md shows each golden output whole, as a block indented by four blanks.
file(READ ${README} readme)
foreach(golden ${GOLDEN_FILES})
  file(READ ${golden} content)
  string(REGEX REPLACE "([^\n]+)" "    \\1" block "${content}")
  string(FIND "${readme}" "${block}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show ${golden} as it is")
  endif()
endforeach()
