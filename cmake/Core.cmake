# The game's rules: no graphical dependency. One target per folder, each linking only those below:
# files <- field <- flow <- ai; field <- editor; flow <- record (the game record). zorvel_core is the
# whole core for those above it. The desktop build and the page's both take them from here.
foreach(area files field flow ai editor record)
  add_subdirectory(${ZORVEL_ROOT}/${area} ${area})
endforeach()
add_library(zorvel_core INTERFACE)
target_link_libraries(zorvel_core INTERFACE zorvel_ai zorvel_editor zorvel_record)
