# Without rust-analyzer a type cannot be renamed: only rust-analyzer finds
# its every use in Rust code, and renaming its declaration and the app alone
# would leave the workspace unbuildable. prepareRename says so before the
# editor asks for a new name, and rename refuses too; a field is still
# renamed.
workspace tests/fixtures/ls-rename
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":2,"character":13}}}
<- {"error":{"code":-32803,"message":"cannot rename `Author` without rust-analyzer: only rust-analyzer finds every use of a type in Rust code, and renaming some of them would leave the workspace unbuildable"},"id":1,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":1,"character":15}}}
<- {"error":{"code":-32803,"message":"cannot rename `Author` without rust-analyzer: only rust-analyzer finds every use of a type in Rust code, and renaming some of them would leave the workspace unbuildable"},"id":2,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":2,"character":13},"newName":"Writer"}}
<- {"error":{"code":-32602,"message":"cannot rename `Author` without rust-analyzer: only rust-analyzer finds every use of a type in Rust code, and renaming some of them would leave the workspace unbuildable"},"id":3,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":3,"character":9}}}
<- {"id":4,"jsonrpc":"2.0","result":{"placeholder":"name","range":{"end":{"character":12,"line":3},"start":{"character":8,"line":3}}}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
