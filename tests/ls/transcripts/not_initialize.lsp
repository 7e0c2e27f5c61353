# The first message must be initialize.
-> {"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}}
status 1
stderr error: expected an initialize request first, got `textDocument/hover`
