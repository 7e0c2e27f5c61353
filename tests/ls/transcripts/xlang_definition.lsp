# Definition in degraded mode crosses the languages: a Rust handler or field
# goes to every generated declaration of it (a field has two: the interface
# property and the schema key); an app usage, a generated mark and a router
# mount go to the Rust name; a position on no item gives null.
workspace tests/fixtures/ls-xlang
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":1,"jsonrpc":"2.0","result":[{"range":{"end":{"character":20,"line":19},"start":{"character":13,"line":19}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/endpoints/users.ts"}]}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":5,"character":10}}}
<- {"id":2,"jsonrpc":"2.0","result":[{"range":{"end":{"character":22,"line":30},"start":{"character":11,"line":30}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},{"range":{"end":{"character":13,"line":34},"start":{"character":2,"line":34}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"}]}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35}}}
<- {"id":3,"jsonrpc":"2.0","result":{"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"}}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":28,"character":18}}}
<- {"id":4,"jsonrpc":"2.0","result":{"range":{"end":{"character":15,"line":2},"start":{"character":11,"line":2}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"}}
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":30,"character":14}}}
<- {"id":5,"jsonrpc":"2.0","result":{"range":{"end":{"character":20,"line":5},"start":{"character":8,"line":5}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"}}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":4,"character":40}}}
<- {"id":6,"jsonrpc":"2.0","result":[{"range":{"end":{"character":20,"line":19},"start":{"character":13,"line":19}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/endpoints/users.ts"}]}
-> {"jsonrpc":"2.0","id":7,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"id":7,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
