# Problems in vantrel.toml sit where they are: a TOML syntax error at its
# line and column, a package the workspace lacks at its `cargo` value. While
# the file is broken, hovers answer from the last good analysis.
workspace tests/fixtures/ls-xlang
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":1,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/vantrel.toml","languageId":"toml","version":1,"text":"[[package]]\ncargo = \"api\"\nts = \"@demo/api\"\n[app]\nsrc = [\"app/src/**/*.ts\" = 1]\n"}}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"invalid-config","message":"invalid vantrel.toml: TOML parse error at line 5, column 26\n  |\n5 | src = [\"app/src/**/*.ts\" = 1]\n  |                          ^\nError while parsing array: expected comma or closing ']', saw '='\n","range":{"end":{"character":25,"line":4},"start":{"character":25,"line":4}},"severity":1,"source":"vantrel"}],"uri":"${ROOT_URI}/vantrel.toml"}}
-> {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"},"position":{"line":34,"character":15}}}
<- {"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)"},"range":{"end":{"character":21,"line":34},"start":{"character":13,"line":34}}}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/vantrel.toml","version":2},"contentChanges":[{"text":"[[package]]\ncargo = \"web\"\nts = \"@demo/api\"\n"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"unknown-package","message":"package `web` is not a member of this workspace","range":{"end":{"character":13,"line":1},"start":{"character":8,"line":1}},"severity":1,"source":"vantrel"}],"uri":"${ROOT_URI}/vantrel.toml"}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
