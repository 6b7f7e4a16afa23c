# Refreshes the desktop's caches of MIME types, applications and icons in
# the data folder Kavrel was installed into, after `cmake --install` and
# after `uninstall`, so that the desktop sees the change at once. With
# DESTDIR set (a package being made) the caches are the packager's and
# nothing is run. A tool that is not there is passed over.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(STATUS "DESTDIR is set: the MIME, desktop and icon caches are left to the packager")
  return()
endif()
if(DEFINED UNINSTALLED_FILES)
  # After uninstall: the data folder the removed desktop entry lay in.
  set(datafolder)
  foreach(file IN LISTS UNINSTALLED_FILES)
    if(file MATCHES "^(.*)/applications/kavrel\\.desktop$")
      set(datafolder "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT datafolder)
    return()
  endif()
else()
  set(datafolder "${CMAKE_INSTALL_PREFIX}/${kavrel_datadir}")
endif()

foreach(step IN ITEMS "update-mime-database;mime" "update-desktop-database;-q;applications"
                      "gtk-update-icon-cache;-q;-t;-f;icons/hicolor")
  list(POP_FRONT step tool)
  list(POP_BACK step folder)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool} OR NOT IS_DIRECTORY "${datafolder}/${folder}")
    continue()
  endif()
  message(STATUS "Refreshing: ${datafolder}/${folder}")
  execute_process(COMMAND ${found_${tool}} ${step} "${datafolder}/${folder}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "${tool} ${datafolder}/${folder} failed: ${result}")
  endif()
endforeach()
