# Frames that arrive whole but are not usable messages are answered and the
# session goes on: not JSON, not an object (-32700 with a null id), an object
# without a method or a result (-32600 with its id).
-> raw Content-Length: 8\r\n\r\nnot json
<- {"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: the message is not JSON"}}
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> raw Content-Length: 5\r\n\r\n[1,2]
<- {"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: the message is not a JSON object"}}
-> raw content-length:   25\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{"jsonrpc":"2.0","id":17}
<- {"jsonrpc":"2.0","id":17,"error":{"code":-32600,"message":"Invalid Request: a request without a method"}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/a.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":2,"result":null}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
