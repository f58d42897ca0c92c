# One interface target carries the warning flags; every Orvane target links it.
add_library(orvane_warnings INTERFACE)
add_library(Orvane::warnings ALIAS orvane_warnings)
target_compile_options(orvane_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>
  $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wshadow=local>
)

# CI builds with warnings as errors (a build without warnings stays one); a developer's
# build only shows them, as a new compiler may warn of more.
option(ORVANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(ORVANE_WARNINGS_AS_ERRORS)
  target_compile_options(orvane_warnings INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Werror>)
endif()
