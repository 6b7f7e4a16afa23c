# No global of ours in the static libraries LIBRARIES changes after start-up:
# state lives in the objects the programs make and hand down. Two listings
# of each library's symbols, both by binutils (NM, OBJDUMP):
# - nm: no object of ours in zero-initialised data (b or B): a global that
#   starts empty is one that something fills later;
# - objdump: no object of ours in initialised writable data either (.data,
#   .data.rel, .data.rel.local, .tdata; .data.rel.ro is read-only once the
#   program is loaded).
# Allowed, as the compiler makes them: guard variables of function-local
# statics, std::__ioinit, the unwinder's DW.ref.* and the sanitizers'
# instrumentation. Not ours: what the headers of Qt (every name of theirs
# begins with Q) and of the standard library define in our objects, such as
# the meta-type ids a debug build keeps. Allowed by name: our const objects
# that are built before main and never written after (the dialog program's
# window and menu templates, whose texts and lists are not constant
# expressions).
foreach(tool NM OBJDUMP)
  if(NOT ${tool})
    message(FATAL_ERROR "no ${tool} to list the libraries' symbols with")
  endif()
endforeach()

set(compilermade
    "^(guard variable for |std::__ioinit$|DW\\.ref\\.|__odr_asan|___asan_gen_|\\.L|__asan_|__ubsan_|__tsan_|__sancov)")
set(theirs "^(Q|std::|__gnu_cxx::)")
set(builtbeforemain
    "(anonymous namespace)::mainwindow" "(anonymous namespace)::progresswindow"
    "(anonymous namespace)::infowindow" "(anonymous namespace)::passphraseprompt"
    "(anonymous namespace)::overwriteprompt" "(anonymous namespace)::aboutbox"
    "(anonymous namespace)::entrymenu")

function(ours name result)
  set(${result} TRUE PARENT_SCOPE)
  if(name MATCHES "${compilermade}" OR name MATCHES "${theirs}")
    set(${result} FALSE PARENT_SCOPE)
  endif()
  list(FIND builtbeforemain "${name}" found)
  if(NOT found EQUAL -1)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The symbols `tool` (with its options after `library`) lists of `library`,
# one list element a line: what would join or split elements goes.
function(symbolsof library result tool)
  execute_process(COMMAND ${tool} ${ARGN} ${library} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${tool} could not list ${library}")
  endif()
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(offending)
foreach(library ${LIBRARIES})
  get_filename_component(shown ${library} NAME)
  # nm: address, type, name.
  symbolsof(${library} lines ${NM} -C --defined-only)
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-f]+ [bB] (.+)$")
      ours("${CMAKE_MATCH_1}" mine)
      if(mine)
        list(APPEND offending "${shown}: zero-initialised ${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  # objdump: address, seven flag columns (O: an object), section, size, name.
  symbolsof(${library} lines ${OBJDUMP} -t -C)
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-f]+ ......O ([^\t ]+)\t[0-9a-f]+ (.+)$")
      set(section "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^\\.hidden " "" name "${CMAKE_MATCH_2}")
      if(section MATCHES "^\\.(data|tdata)" AND NOT section MATCHES "^\\.data\\.rel\\.ro")
        ours("${name}" mine)
        if(mine)
          list(APPEND offending "${shown}: writable ${name} (${section})")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(offending)
  list(JOIN offending "\n  " shown)
  message(FATAL_ERROR "globals of ours that can change after start-up:\n  ${shown}")
endif()
