# How both programs link, chosen by KASTREL_LINK and applied here to both:
#   static          every library inside the program, the C library too: the least start-up
#                   work, and nothing to install beside the program.
#   static-runtime  the C++ runtime (libstdc++ and libgcc) inside, the C library shared: most of
#                   the start-up saving, and what a Debian package may ship.
#   dynamic         every library shared.
# auto is static on Linux and on Windows (MinGW), and dynamic elsewhere: Apple's linker makes
# no fully static programs, and other systems are left their own choice. The sanitizers need
# their shared runtimes, so with KASTREL_SANITIZE auto is dynamic and nothing else is allowed.
set(choices auto static static-runtime dynamic)
set_property(CACHE KASTREL_LINK PROPERTY STRINGS ${choices})
if(NOT KASTREL_LINK IN_LIST choices)
    message(FATAL_ERROR "KASTREL_LINK is '${KASTREL_LINK}': use one of ${choices}")
endif()

set(KASTREL_LINK_USED ${KASTREL_LINK})
if(KASTREL_LINK STREQUAL auto)
    if(KASTREL_SANITIZE OR APPLE)
        set(KASTREL_LINK_USED dynamic)
    elseif(CMAKE_SYSTEM_NAME STREQUAL Linux OR MINGW)
        set(KASTREL_LINK_USED static)
    else()
        set(KASTREL_LINK_USED dynamic)
    endif()
elseif(KASTREL_SANITIZE AND NOT KASTREL_LINK STREQUAL dynamic)
    message(FATAL_ERROR "KASTREL_LINK=${KASTREL_LINK} with KASTREL_SANITIZE: the sanitizers link "
                        "only dynamically (use auto or dynamic)")
elseif(APPLE AND KASTREL_LINK STREQUAL static)
    message(FATAL_ERROR "KASTREL_LINK=static: Apple's linker makes no fully static programs "
                        "(use auto or dynamic)")
endif()
message(STATUS "kastrel and mirvane link ${KASTREL_LINK_USED}")

set(programs kastrel mirvane)
if(TARGET kastrel-lsp)
    list(APPEND programs kastrel-lsp)
endif()
foreach(program ${programs})
    # On Windows the programs start at wmain, which takes the arguments in UTF-16, so that any
    # file name works whatever the system's code page.
    if(WIN32)
        target_link_options(${program} PRIVATE -municode)
    endif()
    if(KASTREL_LINK_USED STREQUAL static)
        target_link_options(${program} PRIVATE -static)
    elseif(KASTREL_LINK_USED STREQUAL static-runtime)
        target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endforeach()

# Release builds optimise across files where the compiler can: the small steps of the
# translation and the key lookups are then inlined into their loops.
include(CheckIPOSupported)
check_ipo_supported(RESULT KASTREL_IPO_SUPPORTED LANGUAGES CXX)
if(KASTREL_IPO_SUPPORTED AND NOT KASTREL_SANITIZE AND NOT KASTREL_FUZZ AND NOT EMSCRIPTEN)
    set_property(TARGET common kastrel_core mirvane_core kastrel mirvane
                 PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
endif()
