# A vantrel.toml being typed in the editor is analysed as it stands, but
# package directories are written only for the saved configuration: no
# directory for each prefix of a package name typed (`@demo/s`, `@demo/st`).
# (Whether the saved package's is written here depends on whether the first
# rebuild ends before the edits supersede it, so it is not checked.)
workspace tests/fixtures/ls-rename
-> {"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"${ROOT_URI}","capabilities":{}}}
<- {"id":0,"jsonrpc":"2.0","result":{"capabilities":{"definitionProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":1},"serverInfo":{"name":"vantrel-ls","version":"0.0.11"}}}
-> {"jsonrpc":"2.0","method":"initialized","params":{}}
-> {"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"${ROOT_URI}/vantrel.toml","languageId":"toml","version":1,"text":"[[package]]\ncargo = \"api\"\nts = \"@demo/s\"\n"}}}
-> {"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"${ROOT_URI}/vantrel.toml","version":2},"contentChanges":[{"text":"[[package]]\ncargo = \"api\"\nts = \"@demo/st\"\n"}]}}
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"${ROOT_URI}/crates/api/src/lib.rs"},"position":{"line":3,"character":9}}}
<- {"id":1,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"**name**\n\nWire name: `name`"},"range":{"end":{"character":12,"line":3},"start":{"character":8,"line":3}}}}
-> {"jsonrpc":"2.0","id":"bye","method":"shutdown"}
<- {"jsonrpc":"2.0","id":"bye","result":null}
-> {"jsonrpc":"2.0","method":"exit"}
status 0
absent target/vantrel/packages/@demo/s
absent target/vantrel/packages/@demo/st
