-- Neovim as the language server's client: open a handler of the bookshop,
-- make an unsaved edit that breaks its #[api] attribute, undo it, then ask
-- for the hover on the handler's name and the definition of a field of its
-- response type; write every publishDiagnostics that arrived and the two
-- answers to $NVIM_LSP_OUT as JSON.
-- Environment: VANTREL (the binary), WORKSPACE (a copy of examples/bookshop).
local vantrel = os.getenv("VANTREL")
local root = os.getenv("WORKSPACE")
local out = os.getenv("NVIM_LSP_OUT")
local file = root .. "/crates/bookshop-api/src/health.rs"
local received = {}
local answers = {}
local initialized = false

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

local client_id = vim.lsp.start_client({
  cmd = { vantrel, "lsp" },
  cmd_env = { VANTREL_RUST_ANALYZER = "off" },
  root_dir = root,
  flags = { debounce_text_changes = 0 },
  on_init = function() initialized = true end,
  handlers = {
    ["textDocument/publishDiagnostics"] = function(_, result)
      table.insert(received, result)
    end,
  },
})

vim.cmd("edit " .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
local uri = vim.uri_from_bufnr(buf)
vim.lsp.buf_attach_client(buf, client_id)
-- The waits only bound a broken run; they are not what the test measures.
if not vim.wait(30000, function() return initialized end, 20) then return finish("no initialize answer") end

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
local client = vim.lsp.get_client_by_id(client_id)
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
vim.lsp.stop_client(client_id)
finish("ok")
