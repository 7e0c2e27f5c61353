-- Neovim as the language server's client, set up by the README's block
-- ($README_SETUP): open a handler of the bookshop, make an unsaved edit that
-- breaks its #[api] attribute, undo it, then ask for the hover on the
-- handler's name and the definition of a field of its response type, and
-- open other files to see which ones the server is attached to; write every
-- publishDiagnostics that arrived and the answers to $NVIM_LSP_OUT as JSON.
-- Environment: README_SETUP, WORKSPACE (a copy of examples/bookshop), and
-- `vantrel` on PATH.
local root = os.getenv("WORKSPACE")
local out = os.getenv("NVIM_LSP_OUT")
local file = root .. "/crates/bookshop-api/src/health.rs"
local received = {}
local answers = {}

local function finish(status)
  local f = assert(io.open(out, "w"))
  f:write(vim.fn.json_encode({ status = status, received = received, answers = answers }))
  f:close()
  vim.cmd("qa!")
end

local function last_for(uri)
  local last = nil
  for _, params in ipairs(received) do
    if params.uri == uri then last = params end
  end
  return last
end

-- Diagnostics are recorded on their way to Neovim's own handler.
local publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(err, result, ctx, config)
  table.insert(received, result)
  return publish(err, result, ctx, config)
end
-- An editor's configuration has filetype detection on; -u NONE leaves it off.
vim.cmd("filetype on")
dofile(os.getenv("README_SETUP"))

-- The vantrel client attached to the buffer, once it has initialized.
local function vantrel_of(buf)
  for _, client in pairs(vim.lsp.buf_get_clients(buf)) do
    if client.name == "vantrel" then return client end
  end
end

vim.cmd("edit " .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
local uri = vim.uri_from_bufnr(buf)
-- The waits only bound a broken run; they are not what the test measures.
if not vim.wait(30000, function() return vantrel_of(buf) ~= nil end, 20) then return finish("no initialized client") end
local client = vantrel_of(buf)

local row = nil
for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
  if line:find("#[api(get", 1, true) == 1 then row = i - 1 break end
end
if not row then return finish("no #[api(get line") end
vim.api.nvim_buf_set_text(buf, row, 6, row, 9, { "fetch" })
local broken = vim.wait(30000, function()
  local last = last_for(uri)
  return last ~= nil and #last.diagnostics > 0
end, 20)
if not broken then return finish("no diagnostic after the edit") end

vim.cmd("undo")
local cleared = vim.wait(30000, function()
  local last = last_for(uri)
  return last ~= nil and #last.diagnostics == 0
end, 20)
if not cleared then return finish("the diagnostic was not cleared") end

-- The cursor positions: the handler's name after `pub async fn `, and the
-- field `uptime_seconds` of its response type.
local function find_row(prefix)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if line:find(prefix, 1, true) == 1 then return i - 1 end
  end
end
local function ask(method, row, character)
  local params = { textDocument = { uri = uri }, position = { line = row, character = character } }
  local response = client.request_sync(method, params, 30000, buf)
  if response == nil or response.err ~= nil then return nil end
  return response.result
end
local handler_row = find_row("pub async fn health")
local field_row = find_row("    pub uptime_seconds")
if not handler_row or not field_row then return finish("no handler or field line") end
answers.hover = ask("textDocument/hover", handler_row, 15)
answers.definition = ask("textDocument/definition", field_row, 10)

-- The README's block attaches in the FileType event, so once a file is
-- open its attachment is settled.
answers.attached = {}
for _, name in ipairs({ "vantrel.toml", "app/src/main.ts", ".cargo/config.toml" }) do
  vim.cmd("edit " .. vim.fn.fnameescape(root .. "/" .. name))
  local other = vim.api.nvim_get_current_buf()
  table.insert(answers.attached, { name, vim.bo[other].filetype, vantrel_of(other) ~= nil })
end
vim.lsp.stop_client(client.id)
finish("ok")
