# Read by cpack before it writes a package (CPACK_PROJECT_CONFIG_FILE): unless the environment
# already gives SOURCE_DATE_EPOCH, it is the time of the last commit, so that every timestamp
# in the package, files and folders alike, is that time and two packages of one commit are the
# same bytes. Outside a git checkout the timestamps are those of the files.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(kastrel_git git)
    if(kastrel_git)
        execute_process(
            COMMAND ${kastrel_git} -C ${CPACK_KASTREL_SOURCE_DIR} log -1 --format=%ct
            OUTPUT_VARIABLE commit_time
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_status
            ERROR_QUIET)
        if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
            set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
        endif()
    endif()
endif()
