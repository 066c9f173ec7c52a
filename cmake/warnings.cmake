# tarvik_warnings: the warning flags every target of the project compiles with, as an
# interface target; tarvik_link_warnings() links it into each target of the tree.
add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE
  -Wall -Wextra -pedantic -Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
# g++ 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot
# happen (GCC bug 105651); the check is sound again from g++ 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tarvik_warnings INTERFACE -Wno-restrict)
endif()
if(TARVIK_WERROR)
  target_compile_options(tarvik_warnings INTERFACE -Werror)
endif()

# Links tarvik_warnings into every target that compiles code in `directory` and below,
# so a target added later cannot miss it.
function(tarvik_link_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE tarvik_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    tarvik_link_warnings(${subdirectory})
  endforeach()
endfunction()
