# With UTF-8 columns a name after a non-ASCII character is addressed in
# bytes: the Rust enum variant and the app call that follow "é" (compare
# xlang_utf16.lsp).
workspace tests/fixtures/ls-xlang
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{"general":{"positionEncodings":["utf-8"]}}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-8","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":13,"character":13}}}
<- {"id":1,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**Member**\n\nTag: `Member`"},"range":{"end":{"character":19,"line":13},"start":{"character":13,"line":13}}}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":13,"character":19}}}
<- {"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**Member**\n\nTag: `Member`"},"range":{"end":{"character":19,"line":13},"start":{"character":13,"line":13}}}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":13,"character":12}}}
<- {"id":3,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":36}}}
<- {"id":4,"jsonrpc":"2.0","result":{"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"}}
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":5,"jsonrpc":"2.0","result":[{"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"},{"range":{"end":{"character":35,"line":40},"start":{"character":27,"line":40}},"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},{"range":{"end":{"character":16,"line":0},"start":{"character":9,"line":0}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":40,"line":3},"start":{"character":33,"line":3}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":53,"line":4},"start":{"character":46,"line":4}},"uri":"${ROOT_URI}/app/src/main.ts"}]}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
