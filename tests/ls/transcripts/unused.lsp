# The unused-endpoint lint follows the app's unsaved buffers: once the app
# stops calling a handler, its #[api] attribute carries the warning (as from
# `check --unused`), and calling it again clears it.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","languageId":"typescript","version":1,"text":"import { getBook } from \"@demo/api\";\n\nexport const load = () => getBook({ id: 1 });\n"}}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":2},"contentChanges":[{"text":"export const load = () => null;\n"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[{"range":{"start":{"line":5,"character":0},"end":{"line":5,"character":26}},"severity":2,"code":"unused-endpoint","source":"vantrel","message":"endpoint `get_book` (GET /books/{id}) has no TypeScript usage; remove it or mark it #[api(..., allow_unused)]"}]}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/app/src/main.ts","version":3},"contentChanges":[{"text":"import { getBook } from \"@demo/api\";\n\nexport const load = () => getBook({ id: 1 });\n"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[]}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
