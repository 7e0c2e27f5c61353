# Degraded handshake: the capabilities, serverInfo and UTF-16 columns when the
# editor offers both encodings; the watcher registration with its four globs;
# -32601 for an unsupported method; null answers for the announced requests
# on a position that is no contract item;
# shutdown and exit end with status 0.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{"general":{"positionEncodings":["utf-8","utf-16"]},"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true}}}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
<- {"jsonrpc":"2.0","id":"vantrel:register-watchers","method":"client/registerCapability","params":{"registrations":[{"id":"vantrel-watched-files","method":"workspace/didChangeWatchedFiles","registerOptions":{"watchers":[{"globPattern":"**/*.rs"},{"globPattern":"**/Cargo.toml"},{"globPattern":"**/vantrel.toml"},{"globPattern":"**/*.ts"}]}}]}}
-> {"jsonrpc":"2.0","id":"vantrel:register-watchers","result":null}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/completion","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"unsupported method `textDocument/completion`"}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":3,"result":null}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":4,"result":null}
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0},"context":{"includeDeclaration":true}}}
<- {"jsonrpc":"2.0","id":5,"result":null}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"jsonrpc":"2.0","id":6,"result":null}
-> {"jsonrpc":"2.0","id":7,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0},"newName":"Volume"}}
<- {"jsonrpc":"2.0","id":7,"result":null}
-> {"jsonrpc":"2.0","id":8,"method":"shutdown"}
<- {"jsonrpc":"2.0","id":8,"result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
