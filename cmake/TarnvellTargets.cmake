# Each folder is one library whose sources are the .cpp files it holds, so that
# adding a file never means editing a shared list. Platform code is picked by
# backend folder.

# tnv_library(NAME DIR [DEPS ...]): library from DIR/*.cpp (main.cpp excluded).
function(tnv_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tnv_program(NAME DIR [DEPS ...]): executable from DIR/main.cpp when it exists.
function(tnv_program name dir)
  if(EXISTS "${dir}/main.cpp")
    add_executable(${name} "${dir}/main.cpp")
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()
