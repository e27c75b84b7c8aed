# Strict warnings for our own targets only (third-party headers come in as SYSTEM).
option(VOLTWISE_WERROR "Treat warnings in our own code as errors" ON)

function(voltwise_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wimplicit-fallthrough)
  if(VOLTWISE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
