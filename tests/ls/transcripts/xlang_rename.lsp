# Rename in degraded mode. The app's file is open (version 7), the Rust files
# are not (version null); documents come in path order and nothing inside the
# generated directory is edited. A handler renamed from Rust or from its app
# call renames the declaration, both router mounts and every app call; a type
# is refused, since only rust-analyzer finds its every Rust use; a field renames
# its Rust name only while no TypeScript plugin is connected to find its
# property uses (standard error says so); an error variant renames its error
# class in the app.
# Refused: a name that is no identifier, and an app-side endpoint name whose
# Rust spelling does not come back to it. Prepare-rename answers the name
# under the cursor, and null away from any item.
workspace tests/fixtures/ls-xlang
stderr vantrel-ls: semantic TypeScript property lookup unavailable: no TypeScript plugin connected
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","languageId":"typescript","version":7,"text":"import { getUser } from \"@demo/api\";\nimport type { User } from \"@demo/api\";\n\nexport const load = () => [\"é\", getUser({ id: 1 })];\nexport const again = (): User | undefined => (getUser({ id: 2 }), undefined);\nimport { NotFound } from \"@demo/api\";\nexport const missing = (e: unknown) => e instanceof NotFound;\n"}}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15},"newName":"fetch_user"}}
<- {"id":1,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"fetchUser","range":{"end":{"character":16,"line":0},"start":{"character":9,"line":0}}},{"newText":"fetchUser","range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}}},{"newText":"fetchUser","range":{"end":{"character":53,"line":4},"start":{"character":46,"line":4}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":7}},{"edits":[{"newText":"fetch_user","range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}},{"newText":"fetch_user","range":{"end":{"character":35,"line":40},"start":{"character":27,"line":40}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":null}},{"edits":[{"newText":"fetch_user","range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35},"newName":"fetchUser"}}
<- {"id":2,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"fetchUser","range":{"end":{"character":16,"line":0},"start":{"character":9,"line":0}}},{"newText":"fetchUser","range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}}},{"newText":"fetchUser","range":{"end":{"character":53,"line":4},"start":{"character":46,"line":4}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":7}},{"edits":[{"newText":"fetch_user","range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}},{"newText":"fetch_user","range":{"end":{"character":35,"line":40},"start":{"character":27,"line":40}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":null}},{"edits":[{"newText":"fetch_user","range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":2,"character":12},"newName":"Member2"}}
<- {"error":{"code":-32602,"message":"cannot rename `User` without rust-analyzer: only rust-analyzer finds every use of a type in Rust code, and renaming some of them would leave the workspace unbuildable"},"id":3,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":5,"character":10},"newName":"name"}}
<- {"id":4,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"name","range":{"end":{"character":20,"line":5},"start":{"character":8,"line":5}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":27,"character":6},"newName":"Missing"}}
<- {"id":5,"jsonrpc":"2.0","result":{"documentChanges":[{"edits":[{"newText":"Missing","range":{"end":{"character":17,"line":5},"start":{"character":9,"line":5}}},{"newText":"Missing","range":{"end":{"character":60,"line":6},"start":{"character":52,"line":6}}}],"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":7}},{"edits":[{"newText":"Missing","range":{"end":{"character":12,"line":27},"start":{"character":4,"line":27}}}],"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":null}}]}}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15},"newName":"2fast"}}
<- {"error":{"code":-32602,"message":"`2fast` is not a valid identifier"},"id":6,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":7,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35},"newName":"fetch_User"}}
<- {"error":{"code":-32602,"message":"ambiguous casing: `fetch_User` does not round-trip through `fetch_user`"},"id":7,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":8,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0},"newName":"x"}}
<- {"id":8,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":9,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35}}}
<- {"id":9,"jsonrpc":"2.0","result":{"placeholder":"getUser","range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}}}}
-> {"jsonrpc":"2.0","id":10,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":13,"character":13}}}
<- {"id":10,"jsonrpc":"2.0","result":{"placeholder":"Member","range":{"end":{"character":18,"line":13},"start":{"character":12,"line":13}}}}
-> {"jsonrpc":"2.0","id":11,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"id":11,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":12,"method":"textDocument/rename","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15},"newName":"fetch-user"}}
<- {"error":{"code":-32602,"message":"`fetch-user` is not a valid identifier"},"id":12,"jsonrpc":"2.0"}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
