# KASTREL_HARDENING: compile and link with the flags Debian builds its packages with, as
# dpkg-buildflags gives them with every hardening feature on (stack protector, fortified
# functions, read-only relocations bound at start). They join the warnings target, so every
# target of the project gets them. Run from the source folder, the file prefix map turns the
# build's paths into relative ones.
find_program(KASTREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KASTREL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "KASTREL_HARDENING needs dpkg-buildflags (Debian's package dpkg-dev)")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${KASTREL_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
    endif()
    message(STATUS "Hardening ${kind}: ${flags}")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL LDFLAGS)
        target_link_options(project_options INTERFACE ${flags})
    else()
        target_compile_options(project_options INTERFACE ${flags})
    endif()
endforeach()
