# An exit before initialize ends the server at once, with status 1 since it
# was never shut down; the request before it still got its answer.
-> {"jsonrpc":"2.0","id":1,"method":"shutdown"}
<- {"jsonrpc":"2.0","id":1,"error":{"code":-32002,"message":"server not initialized: `shutdown` before `initialize`"}}
-> {"jsonrpc":"2.0","method":"exit"}
status 1
