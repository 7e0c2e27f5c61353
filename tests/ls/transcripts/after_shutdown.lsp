# After shutdown every request but exit is answered -32600 (a second
# shutdown too) and notifications change nothing; exit then ends with 0.
-> {"jsonrpc":"2.0","id":4,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":4,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":5,"method":"shutdown"}
<- {"jsonrpc":"2.0","id":5,"result":null}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/a.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"Invalid Request: `textDocument/hover` after shutdown"}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/vantrel.toml","languageId":"toml","version":1,"text":"broken ["}}}
-> {"jsonrpc":"2.0","id":7,"method":"shutdown"}
<- {"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid Request: `shutdown` after shutdown"}}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
