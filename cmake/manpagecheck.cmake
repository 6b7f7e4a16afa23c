# Renders every page of PAGES with groff as man does, with every warning
# on; any warning, a failed run or a missing groff fails.
foreach(page IN LISTS PAGES)
  foreach(device ps utf8)
    execute_process(COMMAND groff -ww -man -z -T${device} "${page}"
                    RESULT_VARIABLE result ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "groff -ww -man -z -T${device} ${page}: ${result}\n${warnings}")
    endif()
  endforeach()
  message(STATUS "${page}: no warnings")
endforeach()
