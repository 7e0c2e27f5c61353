# A length that is not a number loses the framing: the server says why on
# standard error and ends with status 1, after answering what came before.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> raw Content-Length: -3\r\n\r\n{}
status 1
stderr vantrel-ls: Content-Length `-3` is not a non-negative decimal number; closing the connection
