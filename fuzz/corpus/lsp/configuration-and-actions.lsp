Content-Length: 175

{"jsonrpc": "2.0", "method": "workspace/didChangeConfiguration", "params": {"settings": {"kastrel": {"codePage": "932", "strict": true, "lints": {"typed-semicolon": false}}}}}Content-Length: 235

{"jsonrpc": "2.0", "id": 4, "method": "textDocument/codeAction", "params": {"textDocument": {"uri": "file:///m.txt"}, "range": {"start": {"line": 0, "character": 0}, "end": {"line": 9, "character": 0}}, "context": {"diagnostics": []}}}Content-Length: 122

{"jsonrpc": "2.0", "id": 5, "method": "textDocument/documentSymbol", "params": {"textDocument": {"uri": "file:///m.txt"}}}Content-Length: 120

{"jsonrpc": "2.0", "id": 6, "method": "textDocument/foldingRange", "params": {"textDocument": {"uri": "file:///m.txt"}}}