# Warnings, sanitizers and the helpers every module uses to declare its targets.

set(NORV_WARNINGS -Wall -Wextra -Wpedantic -Wimplicit-fallthrough -Wno-missing-field-initializers)
# GCC warns of locals that shadow locals; clang has no such narrower form of -Wshadow.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND NORV_WARNINGS -Wshadow=local)
endif()
if(NORV_WERROR)
  list(APPEND NORV_WARNINGS -Werror)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${NORV_WARNINGS}>")

# Fuzzing builds (clang): every library the fuzz targets link is instrumented for coverage, so
# that libFuzzer sees the readers' branches and not only the harness's; the targets themselves
# link the fuzzer (fuzz/CMakeLists.txt). Code may relax checks that stop mutated inputs early.
option(NORV_LIBFUZZER "Instrument everything for libFuzzer and link the fuzz targets with it (clang only)" OFF)
if(NORV_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NORV_LIBFUZZER needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# Debug information is kept compressed in objects and in what they link into: a sanitizer build
# of every test is then about a third smaller on disk, for no measurable compile time.
add_compile_options(-gz)
add_link_options(-gz)

# Links with lld where the compiler can use it (tools/packages.txt brings it): it links the
# suite's hundreds of programs in about half the time the default linker takes.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" NORV_HAVE_LLD)
if(NORV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(NORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Keep sanitizer builds quick to run: the pixel kernels are exercised over many sizes.
  string(REPLACE "-O2" "-O1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-O2" "-O1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
endif()

# Shared libraries must resolve every symbol when they are linked. Under clang's sanitizers they
# cannot: clang links the sanitizer runtime into programs only, and a library's calls into it are
# resolved from the program when the library is loaded.
set(NORV_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (NORV_SANITIZE OR NORV_TSAN))
  set(NORV_NO_UNDEFINED)
endif()

if(NORV_TSAN)
  if(NORV_SANITIZE)
    message(FATAL_ERROR "NORV_TSAN cannot be combined with NORV_SANITIZE")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# An in-process COM server: `name`.so in the program folder, exporting only the four server
# entry points (hidden visibility plus a version script).
function(norv_add_server name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/server_exports.map)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/server_exports.map ${NORV_NO_UNDEFINED})
  # The COM server framework and the control framework bring the entry points themselves, which
  # nothing in the server references: link the whole of them.
  set(libs ${ARG_LIBS})
  foreach(framework IN ITEMS foundation_comutils norv_olecontrol)
    if(framework IN_LIST libs)
      list(REMOVE_ITEM libs ${framework})
      list(APPEND libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,${framework}>")
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE platform ${libs})
endfunction()

# A program of the suite, in the program folder.
function(norv_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE platform ${ARG_LIBS})
endfunction()

# A module's private include roots, for the white-box code that lives outside the module folder
# (fuzz targets, benchmarks, test drivers). Its name marks it as test support, so the configure
# step refuses product code that links it, and the module's own targets expose only include/.
function(norv_add_internals module)
  add_library(norv_test_${module}_internals INTERFACE)
  target_include_directories(norv_test_${module}_internals INTERFACE ${ARGN})
endfunction()

# The compiler cache takes a file compiled with a precompiled header only when told that the
# header's own macros and time stamps may be ignored (its contents are hashed instead).
function(norv_cache_precompiled_header_users target)
  if(NORV_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${NORV_CCACHE}")
  endif()
endfunction()

# A GoogleTest binary; every test runs with its own fresh NORV_ROOT (see norv_test_main).
function(norv_add_test name)
  if(NOT NORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests NORV_TEST_DRIVER ON)
  target_link_libraries(${name} PRIVATE platform norv_test_main GTest::gtest GTest::gmock
                        ${ARG_LIBS})
  # The source and program folders come from norv::test::source_dir() and bin_dir(), not from a
  # definition on every test's command line: an absolute path there would make the compiler cache
  # miss every test file in any other checkout of the tree.
  # Compiled as the precompiled headers are, also where the test builds sources of a module.
  norv_compile_unoptimised(${name})
  target_precompile_headers(${name} REUSE_FROM norv_test_pch)
  norv_cache_precompiled_header_users(${name})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Attaches the resource bundle compiled from `rc_file` (syntax: tools/rc/norv_rc.cpp) to a program
# or library: string tables, dialogs, cursors, icons, bitmaps and the version block. Files the
# text refers to go after it, so that changing them rebuilds the bundle.
function(norv_add_resources target rc_file)
  get_filename_component(rc_path ${rc_file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND norv_rc ${rc_path} ${output}
    DEPENDS norv_rc ${rc_path} ${ARGN}
    COMMENT "Compiling the resources of ${target}")
  target_sources(${target} PRIVATE ${output})
endfunction()

# An outside program that tests run: when tests are built, a missing one stops the configure
# step with the Debian package to install, rather than leaving its tests out quietly.
# The versioned name (libname.so.N) a library found at `library_file` is loaded by at run time,
# for a library opened on first use rather than linked.
function(norv_versioned_library_name var library_file)
  file(REAL_PATH ${library_file} real_file)
  get_filename_component(file_name ${real_file} NAME)
  string(REGEX REPLACE "^(.*\\.so\\.[0-9]+).*$" "\\1" versioned ${file_name})
  if(NOT versioned MATCHES "\\.so\\.[0-9]+$")
    message(FATAL_ERROR "no versioned name for the library ${library_file}")
  endif()
  set(${var} ${versioned} PARENT_SCOPE)
endfunction()

function(norv_find_test_program var program package)
  # The X checks run through the wrapper that first waits until their server answers, which it
  # asks with xdotool.
  set(found ${var})
  if(program STREQUAL "xvfb-run")
    norv_find_test_program(NORV_XDOTOOL_FOR_XVFB xdotool xdotool)
    set(found NORV_XVFB_RUN_PROGRAM)
  endif()
  find_program(${found} ${program})
  if(NORV_TESTS AND NOT ${found})
    message(FATAL_ERROR "${program} not found: install the Debian package ${package} (tools/packages.txt)")
  endif()
  if(program STREQUAL "xvfb-run" AND ${found} AND NORV_XDOTOOL_FOR_XVFB)
    set(${var} bash ${PROJECT_SOURCE_DIR}/tools/xvfb-run-ready.sh PARENT_SCOPE)
  endif()
endfunction()

# An X check: a test driver run on a fresh X server (Xvfb through xvfb-run, behind the wrapper
# that waits until the server answers). Every X check is registered here, so that they all share
# the screen, the lock that keeps servers of parallel tests from taking one display number, and
# the environment of a program on an X screen.
#   norv_add_x_check(<test> [SCREEN <more Xvfb arguments>] [TIMEOUT <seconds, 120>]
#                    [ENVIRONMENT <name=value>...] [BARE_ENVIRONMENT] [LOCKS <more resource locks>...]
#                    [PROPERTIES <property value>...]
#                    COMMAND <driver> <arguments>...)
# The environment is the SDL display, no audio device and no leak report at exit (X and SDL keep
# their connection to the end of the process; that is not a leak of ours), then ENVIRONMENT;
# BARE_ENVIRONMENT leaves out that first part for a driver that sets up the programs it starts
# itself. Nothing is registered where xvfb-run is missing.
function(norv_add_x_check test)
  cmake_parse_arguments(PARSE_ARGV 1 x "BARE_ENVIRONMENT" "SCREEN;TIMEOUT" "ENVIRONMENT;LOCKS;PROPERTIES;COMMAND")
  if(NOT x_COMMAND)
    message(FATAL_ERROR "norv_add_x_check(${test}): no COMMAND")
  endif()
  norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
  if(NOT NORV_XVFB_RUN)
    return()
  endif()
  set(screen "-screen 0 1024x768x24")
  if(x_SCREEN)
    string(APPEND screen " ${x_SCREEN}")
  endif()
  if(NOT x_TIMEOUT)
    set(x_TIMEOUT 120)
  endif()
  set(environment)
  if(NOT x_BARE_ENVIRONMENT)
    set(environment NORV_DISPLAY=sdl NORV_AUDIO=null ASAN_OPTIONS=detect_leaks=0)
  endif()
  list(APPEND environment ${x_ENVIRONMENT})
  set(locks xvfb ${x_LOCKS})
  add_test(NAME ${test} COMMAND ${NORV_XVFB_RUN} -a -s "${screen}" ${x_COMMAND})
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${locks}" TIMEOUT ${x_TIMEOUT} ${x_PROPERTIES})
  if(environment)
    set_property(TEST ${test} PROPERTY ENVIRONMENT ${environment})
  endif()
endfunction()

# Test-only code stays out of the product: no program or server outside the tests, benchmarks,
# fuzz targets and test drivers (NORV_TEST_DRIVER) links the test-support libraries.
function(norv_check_no_test_support_in_product folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(driver ${target} NORV_TEST_DRIVER)
    if(type STREQUAL "INTERFACE_LIBRARY" OR driver OR target MATCHES "^(norv_test_|bench_|fuzz_)")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(source_dir MATCHES "/(tests|testing|bench|fuzz)(/|$)")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "norv_test_")
        message(FATAL_ERROR "${target} is product code and links the test-support library ${lib}")
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    norv_check_no_test_support_in_product(${child})
  endforeach()
endfunction()

# In the sanitizer builds, test code (the test programs, and every other target whose sources all
# sit in a tests/ folder: the X checks and their helper programs and servers) is compiled without
# optimisation. Those builds spend most of their compile time generating the tests' own code, which
# only calls into the libraries; the libraries keep their optimisation, so the kernels the tests
# sweep run as fast as before.
function(norv_compile_unoptimised target)
  if(NORV_SANITIZE OR NORV_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

function(norv_compile_tests_unoptimised folder)
  if(NOT NORV_SANITIZE AND NOT NORV_TSAN)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(test_code TRUE)
    set(any FALSE)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(c|cc|cpp)$" OR source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      if(source MATCHES "^${CMAKE_BINARY_DIR}/")
        continue()  # generated (resources): follows the target's own sources
      endif()
      set(any TRUE)
      if(NOT source MATCHES "/tests/")
        set(test_code FALSE)
        break()
      endif()
    endforeach()
    get_target_property(test_program ${target} NORV_TEST_DRIVER)
    if(any AND test_code AND NOT test_program)
      norv_compile_unoptimised(${target})
    endif()
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    norv_compile_tests_unoptimised(${child})
  endforeach()
endfunction()

# A panel file compiled at build time from its description by pnlmake, through the library's
# own panel and save. PANEL is the file's path in the program folder (or an absolute path). The
# description is copied into a working folder of its own; a PICTURES script, when given, runs
# first with that folder as its first argument (and ARGS after it) to draw the description's
# pictures there, so that picture names in the description are relative to that folder.
#   norv_add_panel(PANEL Config/Main.pnl DESCRIPTION main.json [PICTURES draw.sh [ARGS ...]]
#                  [DEPENDS files...])
function(norv_add_panel)
  cmake_parse_arguments(ARG "" "PANEL;DESCRIPTION;PICTURES" "ARGS;DEPENDS" ${ARGN})
  if(IS_ABSOLUTE ${ARG_PANEL})
    set(output ${ARG_PANEL})
  else()
    set(output ${NORV_BIN_DIR}/${ARG_PANEL})
  endif()
  get_filename_component(description ${ARG_DESCRIPTION} ABSOLUTE)
  get_filename_component(description_name ${description} NAME)
  get_filename_component(stem ${output} NAME_WE)
  get_filename_component(output_folder ${output} DIRECTORY)
  string(MAKE_C_IDENTIFIER "${ARG_PANEL}" target)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/panels/${target})
  set(draw)
  set(depends pnlmake pixvert2 ${description} ${ARG_DEPENDS})
  if(ARG_PICTURES)
    get_filename_component(script ${ARG_PICTURES} ABSOLUTE)
    set(draw COMMAND bash ${script} ${work} ${ARG_ARGS})
    list(APPEND depends ${script})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work} ${work}/root ${output_folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${description} ${work}/${description_name}
    ${draw}
    COMMAND ${CMAKE_COMMAND} -E env NORV_ROOT=${work}/root NORV_DISPLAY=headless NORV_AUDIO=null
            $<TARGET_FILE:pnlmake> ${work}/${description_name} ${output}
    DEPENDS ${depends}
    COMMENT "Compiling the panel ${ARG_PANEL}"
    VERBATIM)
  add_custom_target(panel_${target} ALL DEPENDS ${output})
  set_property(GLOBAL APPEND PROPERTY NORV_PANEL_FILES ${output})
  set_property(GLOBAL APPEND PROPERTY NORV_PANEL_TARGETS panel_${target})
endfunction()

# After every module: the list of the panel files the build makes (tests/panel_files.txt, one a
# line), and `test` waits for them all.
function(norv_list_panel_files test)
  get_property(files GLOBAL PROPERTY NORV_PANEL_FILES)
  get_property(targets GLOBAL PROPERTY NORV_PANEL_TARGETS)
  list(JOIN files "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/panel_files.txt CONTENT "${lines}\n")
  if(TARGET ${test} AND targets)
    add_dependencies(${test} ${targets})
  endif()
endfunction()

# Whether `target` links the layer, directly or through the libraries it links (answer in `out`).
function(norv_links_layer target out)
  get_property(known GLOBAL PROPERTY NORV_LINKS_LAYER_${target} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY NORV_LINKS_LAYER_${target})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY NORV_LINKS_LAYER_${target} FALSE)
  set(answer FALSE)
  get_target_property(type ${target} TYPE)
  set(libs "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND libs ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND libs ${interface})
  endif()
  foreach(lib IN LISTS libs)
    string(REGEX REPLACE "^\\$<[A-Z_]+:([A-Z_]+,)?([^>]+)>$" "\\2" lib "${lib}")
    if(lib STREQUAL "platform")
      set(answer TRUE)
      break()
    endif()
    if(TARGET ${lib} AND NOT lib MATCHES "::")
      norv_links_layer(${lib} linked)
      if(linked)
        set(answer TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY NORV_LINKS_LAYER_${target} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# The layer opens its modules at run time (platform/core/layer_module.h), so nothing links them:
# every program and library that links the layer depends on them, and building it builds them.
function(norv_add_layer_module_dependencies folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(module ${target} NORV_LAYER_MODULE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" OR target STREQUAL "platform" OR module)
      continue()
    endif()
    norv_links_layer(${target} linked)
    if(linked)
      add_dependencies(${target} platform_modules)
    endif()
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    norv_add_layer_module_dependencies(${child})
  endforeach()
endfunction()
