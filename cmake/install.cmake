# `cmake --install` lays out what a user of one architecture needs, as in the release archive:
#   x86/kvale.dll or x64/kvale.dll   the module for a 32-bit or a 64-bit host (component module)
#   kvale-check.exe                  the configuration checker (component checker)
#   kvale.md, example/kvale.rc       the reference and an example configuration (component docs)
#   example/layout.svg               the reference's picture of the example (component docs;
#                                    scripts/package.sh draws it anew with the checker)
#   example/kvale-wallpaper.png,     the example's wallpapers, of the project's own making
#   example/kvale-wallpaper-2.png    (docs/example/make-wallpaper.sh; component docs)
# scripts/package.sh installs both architectures' modules and the 32-bit checker into one tree.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KVALE_ARCH_FOLDER x64)
else()
  set(KVALE_ARCH_FOLDER x86)
endif()
# The files alone: no import library of the module, which no host links against.
install(FILES $<TARGET_FILE:kvale> DESTINATION ${KVALE_ARCH_FOLDER} COMPONENT module)
if(TARGET kvale-check)
  install(FILES $<TARGET_FILE:kvale-check> DESTINATION . COMPONENT checker)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/kvale.md DESTINATION . COMPONENT docs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/example/kvale.rc ${CMAKE_SOURCE_DIR}/docs/example/layout.svg
    ${CMAKE_SOURCE_DIR}/docs/example/kvale-wallpaper.png
    ${CMAKE_SOURCE_DIR}/docs/example/kvale-wallpaper-2.png
    DESTINATION example COMPONENT docs)
