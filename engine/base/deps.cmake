# Extra libraries of the base modules: liblzo2 for the load streams' blocks, and the platform libraries
# the archive, the loader, the input and the save manager stand on. The base calls nothing above it:
# the shell's services (disc-error wait, console requests, loader yield, handle mark, the banner's
# language) come through the hook tables that the shell fills at its init.
find_library(TAVELIN_LZO2_LIBRARY NAMES lzo2 REQUIRED)
target_link_libraries(engine_base PUBLIC platform_os platform_dvd platform_pad
                                  PRIVATE ${TAVELIN_LZO2_LIBRARY} platform_nand platform_gx)
