# References in degraded mode: the Rust declaration, both router mounts
# (each narrowed to the handler name), then every app usage once, in index
# order; the same answer from an app usage; a type's declaration and its
# TypeScript uses; null on no item.
workspace tests/fixtures/ls-xlang
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":1,"jsonrpc":"2.0","result":[{"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"},{"range":{"end":{"character":35,"line":40},"start":{"character":27,"line":40}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":16,"line":0},"start":{"character":9,"line":0}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":53,"line":4},"start":{"character":46,"line":4}},"uri":"${ROOT_URI}/app/src/main.ts"}]}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35}}}
<- {"id":2,"jsonrpc":"2.0","result":[{"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"},{"range":{"end":{"character":35,"line":40},"start":{"character":27,"line":40}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":16,"line":0},"start":{"character":9,"line":0}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":53,"line":4},"start":{"character":46,"line":4}},"uri":"${ROOT_URI}/app/src/main.ts"}]}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":2,"character":12}}}
<- {"id":3,"jsonrpc":"2.0","result":[{"range":{"end":{"character":15,"line":2},"start":{"character":11,"line":2}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":18,"line":1},"start":{"character":14,"line":1}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":29,"line":4},"start":{"character":25,"line":4}},"uri":"${ROOT_URI}/app/src/main.ts"}]}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"id":4,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
