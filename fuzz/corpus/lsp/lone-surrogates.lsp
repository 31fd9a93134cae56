Content-Length: 161

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///s.txt","version":1,"text":"{Fn+F1}=\ud800x\udc00\\ud800\ud83d\ude00"}}}