# An editor that offers only UTF-8 gets UTF-8 columns; without dynamic
# watcher registration no registration is sent. Workspace folders win over
# rootUri.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file:///nowhere","workspaceFolders":[{"uri":"${ROOT_URI}","name":"w"}],"capabilities":{"general":{"positionEncodings":["utf-8"]}}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-8","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
