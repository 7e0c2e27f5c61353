# Renaming a field without rust-analyzer, with the TypeScript plugin finding
# the app's property uses. The struct is `rename_all = "camelCase"`: a field
# renamed in Rust takes the wire name the rule makes of its new name, one
# word (`name`) as well as two (`birth_year`), and a field with its own
# `rename` keeps its wire name, so the app is left alone. Renamed on the
# wire (from the generated file), the Rust name is the one the rule turns
# back into the new wire name; the own `rename` string is rewritten instead.
# A wire name no Rust name becomes under the rule is refused. The same holds
# for renames the plugin reports as landed in the app: the Rust file is
# edited on disk.
workspace tests/fixtures/ls-rename
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
plugin
plugin-answer [{"file":"${ROOT}/app/src/main.ts","start":131,"length":4}]
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":3,"character":9},"newName":"full_name"}}
<- {"id":1,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"fullName","range":{"end":{"character":54,"line":3},"start":{"character":50,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":null}},{"edits":[{"newText":"full_name","range":{"end":{"character":12,"line":3},"start":{"character":8,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
plugin-answer [{"file":"${ROOT}/app/src/main.ts","start":147,"length":9}]
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":4,"character":9},"newName":"year_of_birth"}}
<- {"id":2,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"yearOfBirth","range":{"end":{"character":75,"line":3},"start":{"character":66,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":null}},{"edits":[{"newText":"year_of_birth","range":{"end":{"character":18,"line":4},"start":{"character":8,"line":4}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":7,"character":9},"newName":"pen"}}
<- {"id":3,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"pen","range":{"end":{"character":13,"line":7},"start":{"character":8,"line":7}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
plugin-answer [{"file":"${ROOT}/app/src/main.ts","start":131,"length":4}]
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":4,"character":12},"newName":"fullName"}}
<- {"id":4,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"fullName","range":{"end":{"character":54,"line":3},"start":{"character":50,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":null}},{"edits":[{"newText":"full_name","range":{"end":{"character":12,"line":3},"start":{"character":8,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
plugin-answer [{"file":"${ROOT}/app/src/main.ts","start":171,"length":7}]
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":7,"character":12},"newName":"writerName"}}
<- {"id":5,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"writerName","range":{"end":{"character":97,"line":3},"start":{"character":90,"line":3}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":null}},{"edits":[{"newText":"writerName","range":{"end":{"character":29,"line":6},"start":{"character":22,"line":6}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":4,"character":12},"newName":"full_name"}}
<- {"error":{"code":-32602,"message":"ambiguous casing: no Rust name becomes `full_name` under rename_all = \"camelCase\""},"id":6,"jsonrpc":"2.0"}
await
plugin-send {"method":"renameLanded","symbol":"field:356aae3a6772151a","newName":"fullName","files":["${ROOT}/app/src/main.ts"]}
plugin-send {"method":"renameLanded","symbol":"field:040f1c2ae263238a","newName":"yearOfBirth","files":["${ROOT}/app/src/main.ts"]}
plugin-send {"method":"renameLanded","symbol":"field:b5969d6d8b169323","newName":"writerName","files":["${ROOT}/app/src/main.ts"]}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
file crates/api/src/lib.rs     pub full_name: String,
file crates/api/src/lib.rs     pub year_of_birth: u32,
file crates/api/src/lib.rs     #[serde(rename = "writerName")]
file crates/api/src/lib.rs     pub alias: String,
