# cmake -DCOMMAND=tool;arg... -DINPUT=file -DOUTPUT=file -P run_to_file.cmake
# Runs the command on the input and writes its standard output into the output file; a failed
# command removes the output, so a build never keeps half a file.
execute_process(COMMAND ${COMMAND} ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${COMMAND} ${INPUT} failed: ${status}")
endif()
