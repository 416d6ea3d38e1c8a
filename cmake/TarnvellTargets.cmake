# Each folder is one library whose sources are the .cpp files it holds, so that
# adding a file never means editing a shared list. Platform code is picked by
# backend folder.

# tnv_library(NAME DIR [DEPS ...]): library from DIR/*.cpp (main.cpp excluded),
# and from the stage folders DIR/*/*.cpp of a library that names them with
# STAGES (the engine's walk, plan, copy, ... folders).
function(tnv_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "STAGES")
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(stage IN LISTS arg_STAGES)
    file(GLOB stage_sources CONFIGURE_DEPENDS "${dir}/${stage}/*.cpp")
    list(APPEND sources ${stage_sources})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# tnv_program(NAME DIR [DEPS ...]): executable from DIR/main.cpp when it exists.
function(tnv_program name dir)
  if(EXISTS "${dir}/main.cpp")
    add_executable(${name} "${dir}/main.cpp")
    target_link_libraries(${name} PRIVATE ${ARGN})
    # The line every program prints for --version, from the project's version.
    target_compile_definitions(${name} PRIVATE "TNV_VERSION_LINE=\"${name} (Tarnvell) ${PROJECT_VERSION}\"")
  endif()
endfunction()
