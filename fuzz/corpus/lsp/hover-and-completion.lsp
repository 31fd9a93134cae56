Content-Length: 155

{"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {"textDocument": {"uri": "file:///m.txt"}, "position": {"line": 0, "character": 19}}}Content-Length: 160

{"jsonrpc": "2.0", "id": 2, "method": "textDocument/completion", "params": {"textDocument": {"uri": "file:///m.txt"}, "position": {"line": 0, "character": 17}}}