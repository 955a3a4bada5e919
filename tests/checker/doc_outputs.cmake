# cmake -DDOC=... -DGOLDEN_FILES="a;b" -P doc_outputs.cmake
# The document DOC (docs/testing.md) shows each golden output whole, as a block indented by four
# blanks.
file(READ ${DOC} doc)
foreach(golden ${GOLDEN_FILES})
  file(READ ${golden} content)
  string(REGEX REPLACE "([^\n]+)" "    \\1" block "${content}")
  string(FIND "${doc}" "${block}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${DOC} does not show ${golden} as it is")
  endif()
endforeach()
