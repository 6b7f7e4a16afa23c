# After an uninstall: the module's own folder goes too once nothing is left
# in it.
foreach(file IN LISTS UNINSTALLED_FILES)
  if(file MATCHES "/kavrel/shkvrext\\.so$")
    get_filename_component(folder "${file}" DIRECTORY)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*")
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND left STREQUAL "")
      message(STATUS "Removing: ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
