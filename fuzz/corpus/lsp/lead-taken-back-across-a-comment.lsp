{SQIF20}=1TFIתתתתתתתתתתתתתתתתתתת
;תתConte: 45

{"jsonrpc"תתתתתתתתת{																																																	SHIFT: "2.0", "id": 7,+UP}2תתת