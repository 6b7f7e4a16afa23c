# The `uninstall` target. It removes the files that install_manifest.txt
# lists (what the last `cmake --install` of this build folder put in place;
# below DESTDIR when that is set, as it was for the install), then runs, in
# the order they were registered, the steps a folder of the project
# registers with
#
#   kavrel_after_uninstall(<script>)
#
# Each step is a CMake script, included after the files are gone; it sees
# UNINSTALLED_FILES (the paths just removed, DESTDIR included),
# INSTALL_PREFIX (the prefix this build folder was configured with) and the
# environment ($ENV{DESTDIR}).
function(kavrel_after_uninstall script)
  set_property(GLOBAL APPEND PROPERTY kavrel_uninstall_steps ${script})
endfunction()

# Defined once the whole project is read, so that steps registered anywhere
# are in it.
function(kavrel_define_uninstall)
  get_property(steps GLOBAL PROPERTY kavrel_uninstall_steps)
  set(stepsfile ${CMAKE_BINARY_DIR}/uninstallsteps.cmake)
  file(WRITE ${stepsfile} "set(INSTALL_PREFIX \"${CMAKE_INSTALL_PREFIX}\")\nset(UNINSTALL_STEPS \"${steps}\")\n")
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -DSTEPS=${stepsfile}
            -P ${PROJECT_SOURCE_DIR}/cmake/removeinstalled.cmake
    COMMENT "Removing what was installed" VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kavrel_define_uninstall)
