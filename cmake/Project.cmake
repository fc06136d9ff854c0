# Compile and link settings shared by every target of the project.

add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
add_compile_options(
    -finput-charset=UTF-8
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>)
# One self-contained .exe: without the MinGW runtime DLLs beside it a program
# exits silently under Wine and on users' machines.
add_link_options(-static -static-libgcc -static-libstdc++)

# zp_add_library(name sources...): a subsystem's static library; its folder's
# parent is on the include path so that headers read "foundation/String.h".
function(zp_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# zp_add_test(name sources... [LIBS libs...]): one GoogleTest program per
# subsystem, registered as one test; test data sits beside the sources.
function(zp_add_test name)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${T_LIBS} zp_test_main zp::gmock zp::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
endfunction()
