Content-Length: 5

{bad}Content-Length: zz

Content-Length: 3

[1]Content-Length: 45

{"jsonrpc": "2.0", "id": 7, "method": "nope"}Content-Length: 49

{"jsonrpc": "2.0", "id": 8, "method": "shutdown"}Content-Length: 36

{"jsonrpc": "2.0", "method": "exit"}