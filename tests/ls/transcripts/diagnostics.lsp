# The tool's diagnostics follow the unsaved buffer: an edit that breaks a
# handler publishes the error with its code and range (UTF-16 columns), the
# undo clears it, and closing the document falls back to the file on disk.
-> {"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1,"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","languageId":"rust","version":1,"text":"#[derive(Api)]\npub struct Book {\n    pub title: String,\n}\n\n#[api(get, \"/books/{id}\")]\npub async fn get_book(id: Path<u32>) -> Json<Book> {\n    todo!()\n}\n"}}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":2},"contentChanges":[{"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":9}},"text":"fetch"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[{"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":11}},"severity":1,"code":"invalid-api-item","source":"vantrel","message":"unsupported #[api] method `fetch`; expected one of get, post, put, patch, delete, sse"}]}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":3},"contentChanges":[{"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":11}},"text":"get"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[]}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","version":4},"contentChanges":[{"text":"#[derive(Api)]\npub struct Book {\n    pub title: String,\n}\n\n#[api(get, \"/books/{id}\")]\npub async fn get_book(id: Path<u32>, Path(x): Path<u32>) -> Json<Book> {\n    todo!()\n}\n"}]}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[{"range":{"start":{"line":6,"character":37},"end":{"line":6,"character":55}},"severity":1,"code":"invalid-api-item","source":"vantrel","message":"#[api] endpoint parameters must use simple identifiers with Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors"}]}}
-> {"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs"}}}
<- {"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"${ROOT_URI}/crates/api/src/handlers.rs","diagnostics":[]}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
