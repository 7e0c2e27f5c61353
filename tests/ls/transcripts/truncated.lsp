# Input that ends inside a body: the message is lost, the server says so.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> raw Content-Length: 100\r\n\r\n{"jsonrpc":
status 1
stderr vantrel-ls: input ended after 11 of the 100 body bytes the header announced; closing the connection
