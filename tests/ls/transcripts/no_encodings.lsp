# No position encodings offered: UTF-16.
-> {"jsonrpc":"2.0","id":"init","method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":"init","result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
status 0
