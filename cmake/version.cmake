# The release version, kept in one place: the file VERSION at the top of the source tree. It
# becomes kvale_version.h in the build tree, which the version answer and the DLL's version
# resource both include. The file is a configure dependency, so a new version reconfigures.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION KVALE_VERSION LIMIT_COUNT 1)
string(STRIP "${KVALE_VERSION}" KVALE_VERSION)
if(NOT KVALE_VERSION MATCHES "^[0-9]+(\\.[0-9]+)(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "VERSION holds \"${KVALE_VERSION}\"; expected two to four numbers, like 0.70")
endif()
# The four numbers of a Windows version resource; missing ones are 0. A part of the text such as
# "70" stays 70 (0.70 is version 0, 70), as the resource has no fractions.
string(REPLACE "." ";" text_parts "${KVALE_VERSION}")
set(KVALE_VERSION_PARTS)
foreach(part ${text_parts})
  math(EXPR number "${part}")  # decimal, without the leading zeros a resource compiler reads as octal
  if(number GREATER 65535)
    message(FATAL_ERROR "VERSION holds \"${KVALE_VERSION}\"; each number must stay below 65536")
  endif()
  list(APPEND KVALE_VERSION_PARTS ${number})
endforeach()
list(LENGTH KVALE_VERSION_PARTS parts)
while(parts LESS 4)
  list(APPEND KVALE_VERSION_PARTS 0)
  math(EXPR parts "${parts} + 1")
endwhile()
string(REPLACE ";" "," KVALE_VERSION_NUMBERS "${KVALE_VERSION_PARTS}")
set(KVALE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/kvale_version.h.in ${KVALE_GENERATED_DIR}/kvale_version.h
               @ONLY)
include_directories(${KVALE_GENERATED_DIR})
