# With rust-analyzer (the stand-in) running, its answers are merged with the
# server's own. Definition from a Rust field or handler adds the generated
# TypeScript declarations to rust-analyzer's (null) answer; from the app,
# where rust-analyzer knows nothing, the Rust declaration stands; references
# from the app add the Rust declaration and router mount to rust-analyzer's
# answer. A one-word field of a camelCase struct renamed in Rust (by
# rust-analyzer's edit) renames the app's property to the camel-cased name.
workspace tests/fixtures/ls-rename
env VANTREL_RUST_ANALYZER=${SOURCE}/tests/ls/ra_standin.mjs
env STANDIN_RENAME={"changes":{"${ROOT_URI}/crates/api/src/lib.rs":[{"range":{"start":{"line":3,"character":8},"end":{"line":3,"character":12}},"newText":"full_name"}]}}
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"referencesProvider":true},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
plugin
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":3,"character":9}}}
<- {"id":1,"jsonrpc":"2.0","result":[{"range":{"end":{"character":15,"line":4},"start":{"character":11,"line":4}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},{"range":{"end":{"character":6,"line":10},"start":{"character":2,"line":10}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"}]}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":12,"character":15}}}
<- {"id":2,"jsonrpc":"2.0","result":[{"range":{"end":{"character":22,"line":17},"start":{"character":13,"line":17}},"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/endpoints/authors.ts"}]}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/definition","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":4,"character":28}}}
<- {"id":3,"jsonrpc":"2.0","result":[{"range":{"end":{"character":23,"line":12},"start":{"character":13,"line":12}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"}]}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/references","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":4,"character":28},"context":{"includeDeclaration":true}}}
<- {"id":4,"jsonrpc":"2.0","result":[{"range":{"end":{"character":1,"line":0},"start":{"character":0,"line":0}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":23,"line":12},"start":{"character":13,"line":12}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"},{"range":{"end":{"character":37,"line":18},"start":{"character":27,"line":18}},"uri":"${ROOT_URI}/crates/api/src/lib.rs"},{"range":{"end":{"character":18,"line":0},"start":{"character":9,"line":0}},"uri":"${ROOT_URI}/app/src/main.ts"},{"range":{"end":{"character":35,"line":4},"start":{"character":26,"line":4}},"uri":"${ROOT_URI}/app/src/main.ts"}]}
plugin-answer [{"file":"${ROOT}/app/src/main.ts","start":131,"length":4}]
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":3,"character":9},"newName":"full_name"}}
<- {"id":5,"jsonrpc":"2.0","result":{"changes":{"${ROOT_URI}/app/src/main.ts":[{"newText":"fullName","range":{"end":{"character":54,"line":3},"start":{"character":50,"line":3}}}],"${ROOT_URI}/crates/api/src/lib.rs":[{"newText":"full_name","range":{"end":{"character":12,"line":3},"start":{"character":8,"line":3}}}]}}}
await
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
