# Extra libraries of the archive and loader modules: liblzo2 for the load streams' blocks, and the
# engine shell's services that the loader calls (disc-error wait, reset check, loader yield). The shell
# stands above the base, so its library is linked by whoever links the base (a mutual static dependency
# that CMake resolves), while the base's own objects never call up beyond those few declared services.
find_library(TAVELIN_LZO2_LIBRARY NAMES lzo2 REQUIRED)
target_link_libraries(engine_base PUBLIC ${TAVELIN_LZO2_LIBRARY} platform_os)
target_link_libraries(engine_base INTERFACE engine_shell)
if(TARGET platform_dvd)
  target_link_libraries(engine_base PUBLIC platform_dvd)
endif()
target_link_libraries(engine_base PUBLIC platform_nand)
# The save banner takes its image and icon from TPL textures.
target_link_libraries(engine_base PUBLIC platform_gx)
