# cmake -DINPUT=file -DOUTPUT=file -P to_crlf.cmake
# Copies a text file with every line ended by a carriage return and a line feed.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
