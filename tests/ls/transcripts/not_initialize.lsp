# Before a usable initialize, a request is answered -32002 and a
# notification or a stray answer is dropped; an initialize whose params do
# not read, or that names no file: root, is answered -32602 and the server
# waits for one it can use.
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}}
<- {"jsonrpc":"2.0","id":1,"error":{"code":-32002,"message":"server not initialized: `textDocument/hover` before `initialize`"}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}}
-> {"jsonrpc":"2.0","id":"x","result":null}
-> {"jsonrpc":"2.0","id":2,"method":"initialize","params":[]}
<- {"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"invalid initialize params: [json.exception.type_error.302] initialize params must be an object"}}
-> {"jsonrpc":"2.0","id":3,"method":"initialize","params":{"rootUri":"untitled:1","capabilities":{}}}
<- {"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"invalid initialize params: no `file:` workspace root (rootUri)"}}
-> {"jsonrpc":"2.0","id":4,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":4,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":5,"method":"shutdown"}
<- {"jsonrpc":"2.0","id":5,"result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
