# Strict warnings for our own targets only (third-party headers come in as SYSTEM).
option(VOLTWISE_WERROR "Treat warnings in our own code as errors" ON)

function(voltwise_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wimplicit-fallthrough)
  # GCC 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot happen
  # (GCC bug 105329); the warning is off for that compiler only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VOLTWISE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
