# Hover in degraded mode on the cross-language fixture: every contract text
# template (endpoint with its errors and usage count, type, error, struct,
# enum-variant and error-variant fields, enum and error variants, path and
# query parameters), from the Rust name, the last byte of the name, a router
# mount narrowed to the handler name, an app usage and a generated mark; a
# position on no item and an app position off any usage give null.
workspace tests/fixtures/ls-xlang
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":1,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":21}}}
<- {"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}}}
-> {"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":4,"character":40}}}
<- {"id":3,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":45,"line":4},"start":{"character":37,"line":4}}}}
-> {"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":35}}}
<- {"id":4,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":39,"line":3},"start":{"character":32,"line":3}}}}
-> {"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":2,"character":13}}}
<- {"id":5,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**User**\n\n`api::handlers::User`\n\nA registered user.\n\nTypeScript: `User` — 2 usage(s)"},"range":{"end":{"character":15,"line":2},"start":{"character":11,"line":2}}}}
-> {"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":24,"character":10}}}
<- {"id":6,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**UserError**\n\n`api::handlers::UserError`\n\nVariants: NotFound (404), Forbidden (403)\n\nTypeScript: `UserError` — 0 usage(s)"},"range":{"end":{"character":18,"line":24},"start":{"character":9,"line":24}}}}
-> {"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":5,"character":8}}}
<- {"id":7,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**display_name**\n\nWire name: `displayName`\n\nThe name shown to others."},"range":{"end":{"character":20,"line":5},"start":{"character":8,"line":5}}}}
-> {"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":14,"character":14}}}
<- {"id":8,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**until**\n\nWire name: `until`"},"range":{"end":{"character":17,"line":14},"start":{"character":12,"line":14}}}}
-> {"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":29,"character":17}}}
<- {"id":9,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**reason**\n\nWire name: `reason`"},"range":{"end":{"character":22,"line":29},"start":{"character":16,"line":29}}}}
-> {"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":12,"character":4}}}
<- {"id":10,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**Admin**\n\nTag: `Admin`"},"range":{"end":{"character":9,"line":12},"start":{"character":4,"line":12}}}}
-> {"jsonrpc":"2.0","id":11,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":27,"character":5}}}
<- {"id":11,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**NotFound**\n\nTag: `NotFound` — HTTP 404\n\nNo such user."},"range":{"end":{"character":12,"line":27},"start":{"character":4,"line":27}}}}
-> {"jsonrpc":"2.0","id":12,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":22}}}
<- {"id":12,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**id**\n\nPath parameter of `get_user` (GET /users/{id})"},"range":{"end":{"character":24,"line":34},"start":{"character":22,"line":34}}}}
-> {"jsonrpc":"2.0","id":13,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":19,"character":9}}}
<- {"id":13,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**verbose**\n\nQuery parameter of `get_user` (GET /users/{id})"},"range":{"end":{"character":15,"line":19},"start":{"character":8,"line":19}}}}
-> {"jsonrpc":"2.0","id":14,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/target/vantrel/packages/%40demo/api/schemas.ts"},"position":{"line":28,"character":18}}}
<- {"id":14,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**User**\n\n`api::handlers::User`\n\nA registered user.\n\nTypeScript: `User` — 2 usage(s)"},"range":{"end":{"character":21,"line":28},"start":{"character":17,"line":28}}}}
-> {"jsonrpc":"2.0","id":15,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":0,"character":0}}}
<- {"id":15,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":16,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts"},"position":{"line":3,"character":10}}}
<- {"id":16,"jsonrpc":"2.0","result":null}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
