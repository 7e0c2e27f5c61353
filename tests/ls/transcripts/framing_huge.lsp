# A length beyond 64 MiB is refused before anything is allocated for it.
-> raw Content-Length: 1000000000000\r\n\r\n{}
status 1
stderr vantrel-ls: Content-Length 1000000000000 exceeds the limit of 67108864 bytes; closing the connection
