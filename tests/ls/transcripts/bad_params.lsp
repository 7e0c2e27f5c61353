# Requests whose params do not read are answered -32602 and the session goes
# on; notifications with unreadable params or non-file URIs change nothing.
# The exit comes without a shutdown, so the status is 1.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/a.rs"}}}
<- {"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"invalid params: [json.exception.out_of_range.403] key 'position' not found"}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/a.rs"},"position":{"line":-1,"character":0},"newName":"x"}}
<- {"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"invalid params: [json.exception.out_of_range.406] number out of range"}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:1","languageId":"rust","version":1,"text":"x"}}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{}}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/a.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":4,"result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 1
