# How every build of the project compiles, the desktop's and the page's: C++20 without compiler
# extensions, with the warnings below, and with ZORVEL_WERROR every warning an error. Include it
# before any target is made.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(ZORVEL_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(ZORVEL_WERROR)
  add_compile_options(-Werror)
endif()
